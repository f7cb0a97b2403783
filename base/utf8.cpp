// utf8.cpp - walking UTF-8 text forward and back, one character at a time.
#include "base/utf8.h"

static bool is_continuation(u8 b) { return (b & 0xC0) == 0x80; }

i32 utf8_next(const char* data, i64 len, i64 at, u32* code) {
    const u8* p = (const u8*)data + at;
    const i64 left = len - at;
    u8 b = p[0];
    if (b < 0x80) {
        *code = b;
        return 1;
    }
    // The lead byte gives the length and the range of the second byte; the
    // ranges leave out overlong forms, surrogates and codes past U+10FFFF.
    i32 n;
    u8 lo = 0x80, hi = 0xBF;
    u32 value;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        value = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        value = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        value = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        *code = UTF8_INVALID;
        return 1;
    }
    for (i32 k = 1; k < n; k++) {
        u8 c = k < left ? p[k] : 0;
        bool fits = k == 1 ? (c >= lo && c <= hi) : is_continuation(c);
        if (!fits) {
            // Cut short: the bytes so far are one invalid character.
            *code = UTF8_INVALID;
            return k;
        }
        value = value << 6 | (c & 0x3F);
    }
    *code = value;
    return n;
}

i64 utf8_previous(const char* data, i64 len, i64 at) {
    if (at <= 0) return 0;
    if (at > len) return at - 1;
    // Every byte that is not a continuation byte begins a character, and no
    // character is longer than 4 bytes: decode forward from the nearest such
    // byte (or the start of the text) within 4 bytes back.
    i64 start = at - 1;
    while (start > 0 && at - start < 4 && is_continuation((u8)data[start])) start--;
    if (is_continuation((u8)data[start]) && start > 0) return at - 1;
    i64 p = start, last = start;
    while (p < at) {
        u32 code;
        last = p;
        p += utf8_next(data, len, p, &code);
    }
    return last;
}
