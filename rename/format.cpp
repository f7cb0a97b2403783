// format.cpp - the one place the stb_sprintf implementation is compiled.
#define STB_SPRINTF_IMPLEMENTATION
// The formatter otherwise copies its digit pairs with unaligned 16/32-bit stores,
// which is undefined behaviour (and traps on strict-alignment targets).
#define STB_SPRINTF_NOUNALIGNED
#include <stb_sprintf.h>

#include <string.h>

#include "rename/format.h"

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
