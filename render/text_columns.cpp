// text_columns.cpp - the columns of the characters of a text in the
// monospaced grid.
#include "render/text_columns.h"

#include "base/unicode.h"
#include "render/glyphs.h"

i32 character_columns(u32 code) { return glyph_is_wide(code) ? 2 : 1; }

bool character_rides_on_previous(u32 code) {
    if (code == UTF8_INVALID || code < 0x300 || !unicode_is_nonspacing_mark(code)) return false;
    bool wide;
    return glyph_rows(code, &wide) != nullptr;
}

// The columns of the character at p: none for a mark after another character.
static i32 columns_at(i64 p, u32 code) {
    return p > 0 && character_rides_on_previous(code) ? 0 : character_columns(code);
}

i32 text_column_of(Str text, i64 offset) {
    i32 column = 0;
    if (!text.data) return 0;
    for (i64 p = 0; p < offset && p < text.len;) {
        u32 code;
        i32 n = utf8_next(text.data, text.len, p, &code);
        column += columns_at(p, code);
        p += n;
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
        i32 w = columns_at(p, code);
        if (at + w > column) return p;
        at += w;
        p += n;
    }
    return text.len;
}
