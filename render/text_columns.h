// text_columns.h - the characters of a UTF-8 name and the columns of the
// monospaced grid they take. Every column computation (carets, selections,
// hit testing, the column guide, scrolling) goes through these functions.
//
// A character is a valid UTF-8 sequence. Bytes that are not one stay
// contained: the longest start of a sequence that could still have been valid
// (a sequence cut short) is one character, and so is each byte that cannot
// begin a sequence (a stray continuation byte, C0, C1, F5..FF, the lead of an
// overlong form, of a surrogate or of a code above U+10FFFF). Each such
// character is drawn as one box, and the bytes after it as themselves.
//
// A character takes two columns when its glyph is wide (CJK, full-width
// forms), otherwise one.
#pragma once

#include "os/os.h"

enum : u32 { UTF8_INVALID = 0xFFFFFFFFu };

// Byte length (1 to 4) of the character at data[at], at < len, and its code
// point in *code, or UTF8_INVALID for invalid bytes.
i32 utf8_next(const char* data, i64 len, i64 at, u32* code);
// Start of the character that ends at byte offset at (at a character
// boundary); 0 when at is 0 or less.
i64 utf8_previous(const char* data, i64 len, i64 at);

i32 character_columns(u32 code);  // 2 for a wide glyph, else 1
// Columns of the characters that begin before byte offset `offset`.
i32 text_column_of(Str text, i64 offset);
i32 text_columns(Str text);  // the width of the whole text
// Byte offset of the character boundary at `column`: a column inside a wide
// character gives that character's start, a column past the end the length.
i64 text_offset_of_column(Str text, i32 column);
