// text_columns.h - the columns of the monospaced grid the characters of a
// name take. Every column computation (carets, selections, hit testing, the
// column guide, scrolling) goes through these functions.
//
// Characters are those of base/utf8.h: an invalid byte or a sequence cut
// short is one character, drawn as one box. A character takes two columns
// when its glyph is wide (CJK, full-width forms), otherwise one; a combining
// mark that has a glyph takes none after another character: it is drawn over
// that character, and a column boundary falls after it ("e" + U+0301 is one
// column, and a click after it puts the caret after the accent).
#pragma once

#include "base/types.h"
#include "base/utf8.h"

i32 character_columns(u32 code);  // 2 for a wide glyph, else 1 (a mark alone included)
// A nonspacing mark with a glyph: after another character it takes no column.
bool character_rides_on_previous(u32 code);
// Columns of the characters that begin before byte offset `offset`.
i32 text_column_of(Str text, i64 offset);
i32 text_columns(Str text);  // the width of the whole text
// Byte offset of the character boundary at `column`: a column inside a wide
// character gives that character's start, a column past the end the length.
i64 text_offset_of_column(Str text, i32 column);
