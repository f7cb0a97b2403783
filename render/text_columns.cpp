// text_columns.cpp - UTF-8 characters, invalid bytes kept to one character
// each, and their columns in the monospaced grid.
#include "render/text_columns.h"

#include "render/glyphs.h"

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

i32 character_columns(u32 code) { return glyph_is_wide(code) ? 2 : 1; }

i32 text_column_of(Str text, i64 offset) {
    i32 column = 0;
    if (!text.data) return 0;
    for (i64 p = 0; p < offset && p < text.len;) {
        u32 code;
        p += utf8_next(text.data, text.len, p, &code);
        column += character_columns(code);
    }
    return column;
}

i32 text_columns(Str text) { return text_column_of(text, text.len); }

i64 text_offset_of_column(Str text, i32 column) {
    if (!text.data) return 0;
    i32 at = 0;
    i64 p = 0;
    while (p < text.len) {
        u32 code;
        i32 n = utf8_next(text.data, text.len, p, &code);
        i32 w = character_columns(code);
        if (at + w > column) return p;
        at += w;
        p += n;
    }
    return text.len;
}
