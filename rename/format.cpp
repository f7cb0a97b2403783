// format.cpp - the one place the stb_sprintf implementation is compiled.
#define STB_SPRINTF_IMPLEMENTATION
// The formatter otherwise copies its digit pairs with unaligned 16/32-bit stores,
// which is undefined behaviour (and traps on strict-alignment targets).
#define STB_SPRINTF_NOUNALIGNED
#include <stb_sprintf.h>

#include <string.h>

#include "rename/format.h"

#include "base/tuning.h"
#include "base/utf8.h"

i32 format_bounded_v(char* buf, i32 capacity, const char* format, va_list args) {
    if (capacity < 1) return 0;
    // stbsp_vsnprintf answers with the length the whole text would have; report
    // what was actually stored.
    i32 wanted = stbsp_vsnprintf(buf, capacity, format, args);
    if (wanted < 0) return 0;
    return wanted < capacity ? wanted : capacity - 1;
}

i32 format_bounded(char* buf, i32 capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    i32 n = format_bounded_v(buf, capacity, format, args);
    va_end(args);
    return n;
}

i32 path_join(char* buf, Str directory, Str name) {
    if (directory.len < 0 || name.len < 0) return -1;
    if (directory.len + name.len > OS_PATH_CAPACITY - 1) return -1;
    if (directory.len) memcpy(buf, directory.data, (size_t)directory.len);
    if (name.len) memcpy(buf + directory.len, name.data, (size_t)name.len);
    buf[directory.len + name.len] = 0;
    return (i32)(directory.len + name.len);
}

i32 format_escaped(char* buf, i32 capacity, Str text) {
    if (capacity < 1) return 0;
    static const char hex[] = "0123456789abcdef";
    i32 n = 0;
    for (i64 at = 0; at < text.len;) {
        u32 code;
        i32 len = utf8_next(text.data, text.len, at, &code);
        char escape[4 * 4];
        i32 k = 0;
        if (code == '\\') escape[k++] = '\\', escape[k++] = '\\';
        else if (code == '\n') escape[k++] = '\\', escape[k++] = 'n';
        else if (code == '\t') escape[k++] = '\\', escape[k++] = 't';
        else if (code == UTF8_INVALID || code < 0x20 || (code >= 0x7F && code <= 0x9F))
            for (i32 b = 0; b < len; b++) {
                const u8 byte = (u8)text.data[at + b];
                escape[k++] = '\\', escape[k++] = 'x', escape[k++] = hex[byte >> 4], escape[k++] = hex[byte & 15];
            }
        else
            for (i32 b = 0; b < len; b++) escape[k++] = text.data[at + b];
        if (n + k > capacity - 1) break;
        memcpy(buf + n, escape, (size_t)k);
        n += k;
        at += len;
    }
    buf[n] = 0;
    return n;
}

// The table for the reflected polynomial 0x82F63B78, made by the compiler:
// eight tables, so that eight bytes take one step (slicing by 8).
struct CrcTables {
    u32 t[8][256];
};
static constexpr CrcTables make_crc_tables() {
    CrcTables c = {};
    for (u32 i = 0; i < 256; i++) {
        u32 v = i;
        for (i32 k = 0; k < 8; k++) v = v & 1 ? (v >> 1) ^ 0x82F63B78u : v >> 1;
        c.t[0][i] = v;
    }
    for (u32 i = 0; i < 256; i++)
        for (i32 k = 1; k < 8; k++) c.t[k][i] = (c.t[k - 1][i] >> 8) ^ c.t[0][c.t[k - 1][i] & 0xFF];
    return c;
}
static constexpr CrcTables crc_tables = make_crc_tables();

#if defined(__x86_64__)
// The processor's own CRC-32C instruction (SSE 4.2), eight bytes a step: a
// journal batch of 100,000 files is sealed three times faster than by table.
__attribute__((target("sse4.2"))) static u32 crc32c_by_instruction(u32 crc, const u8* p, i64 size) {
    u64 c = ~crc;
    for (; size >= 8; size -= 8, p += 8) {
        u64 v;
        memcpy(&v, p, 8);
        c = __builtin_ia32_crc32di(c, v);
    }
    u32 c32 = (u32)c;
    for (; size > 0; size--, p++) c32 = __builtin_ia32_crc32qi(c32, *p);
    return ~c32;
}
#endif

u32 crc32c(u32 crc, const void* bytes, i64 size) {
    const u8* p = (const u8*)bytes;
#if defined(__x86_64__)
    if (!tuning.crc_by_table && __builtin_cpu_supports("sse4.2")) return crc32c_by_instruction(crc, p, size);
#endif
    const auto& t = crc_tables.t;
    crc = ~crc;
    for (; size >= 8; size -= 8, p += 8) {
        u32 low, high;
        memcpy(&low, p, 4);
        memcpy(&high, p + 4, 4);
        low ^= crc;  // little-endian, as every target of the program is
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
              t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (; size > 0; size--, p++) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

i32 format_count(char* buf, i32 capacity, i64 value) {
    if (capacity < 1) return 0;
    char digits[32];
    i32 n = format_bounded(digits, sizeof digits, "%lld", (long long)value);
    i32 k = 0, start = digits[0] == '-' ? 1 : 0;
    for (i32 i = 0; i < n && k < capacity - 1; i++) {
        if (i > start && (n - i) % 3 == 0 && k < capacity - 1) buf[k++] = ',';
        if (k < capacity - 1) buf[k++] = digits[i];
    }
    buf[k] = 0;
    return k;
}
