// utf8.h - the UTF-8 rules of the program, written once: how many bytes a
// caret step covers, decoding one sequence, encoding one code point.
//
// Names are shown and edited as the bytes they are, valid UTF-8 or not, so
// the step rule accepts any byte; decoding is strict.
#pragma once

#include "base/types.h"

// Bytes of the sequence that byte c leads, as carets and the mouse count
// characters: 1 for ASCII and for a continuation byte (a stray one is a
// character of its own), else the number of leading one bits (2 to 8).
inline i32 utf8_sequence_length(u8 c) {
    if (c < 0xC0) return 1;
    i32 ones = 0;
    while (ones < 8 && (c & (0x80 >> ones))) ones++;
    return ones;
}

// Decodes the sequence of 1 to 4 bytes at s (len bytes are readable) into
// *code. Returns its length, or 0 when s holds no whole sequence: a
// continuation byte or a lead of 0xF8 or above first, a missing continuation
// byte, or the end of the bytes inside the sequence. Overlong forms are not
// refused.
inline i32 utf8_decode(const char* s, i64 len, u32* code) {
    if (len <= 0) return 0;
    const u8 c = (u8)s[0];
    const i32 extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || extra >= len) return 0;
    u32 v = extra == 0 ? c : (u32)(c & (0x3F >> extra));
    for (i32 k = 1; k <= extra; k++) {
        const u8 b = (u8)s[k];
        if ((b & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b & 0x3F);
    }
    *code = v;
    return extra + 1;
}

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
