// utf8.h - the characters of UTF-8 text, invalid bytes included.
//
// A character is a valid UTF-8 sequence. Bytes that are not one stay
// contained: the longest start of a sequence that could still have been valid
// (a sequence cut short) is one character, and so is each byte that cannot
// begin a sequence (a stray continuation byte, C0, C1, F5..FF, the lead of an
// overlong form, of a surrogate or of a code above U+10FFFF). The program
// draws each such character as one box, and the bytes after it as themselves.
#pragma once

#include "base/types.h"

enum : u32 { UTF8_INVALID = 0xFFFFFFFFu };

// Byte length (1 to 4) of the character at data[at], at < len, and its code
// point in *code, or UTF8_INVALID for invalid bytes.
i32 utf8_next(const char* data, i64 len, i64 at, u32* code);
// Start of the character that ends at byte offset at (at a character
// boundary); 0 when at is 0 or less.
i64 utf8_previous(const char* data, i64 len, i64 at);

// Writes the UTF-8 form of a code up to 0x1FFFFF (1 to 4 bytes) to out and
// returns the number of bytes.
inline i32 utf8_encode(u32 code, char* out) {
    i32 n = 0;
    if (code <= 0x7F) {
        out[n++] = (char)code;
    } else if (code <= 0x7FF) {
        out[n++] = (char)(0xC0 | (code >> 6));
        out[n++] = (char)(0x80 | (code & 0x3F));
    } else if (code <= 0xFFFF) {
        out[n++] = (char)(0xE0 | (code >> 12));
        out[n++] = (char)(0x80 | ((code >> 6) & 0x3F));
        out[n++] = (char)(0x80 | (code & 0x3F));
    } else {
        out[n++] = (char)(0xF0 | ((code >> 18) & 0x07));
        out[n++] = (char)(0x80 | ((code >> 12) & 0x3F));
        out[n++] = (char)(0x80 | ((code >> 6) & 0x3F));
        out[n++] = (char)(0x80 | (code & 0x3F));
    }
    return n;
}
