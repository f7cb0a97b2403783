// text_columns.cpp - the columns of the characters of a text in the
// monospaced grid.
#include "render/text_columns.h"

#include "render/glyphs.h"

i32 character_columns(u32 code) { return glyph_is_wide(code) ? 2 : 1; }

i32 text_column_of(Str text, i64 offset) {
    i32 column = 0;
    if (!text.data) return 0;
    // Counts each character whose first byte lies before the offset, so an offset inside a
    // multi-byte character takes in that whole character.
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
        // A wide character at column 4 covers 4 and 5: asked for column 5, 4 + 2 > 5 gives its
        // start, while 6 moves past it.
        if (at + w > column) return p;
        at += w;
        p += n;
    }
    return text.len;
}
