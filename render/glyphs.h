// glyphs.h - the glyphs beyond ASCII: GNU Unifont's bitmaps of the Basic
// Multilingual Plane, embedded at build time by tools/gen_glyphs.py.
//
// A glyph is 16 rows of 8 pixels (narrow: one byte a row) or 16 pixels (wide:
// two bytes a row), one bit a pixel, the leftmost pixel in the highest bit.
#pragma once

#include "base/types.h"

enum { GLYPH_ROWS = 16 };

// The rows of the glyph of a code point, or null when the font has none (ASCII
// and the control characters have none: the program's own fonts draw them).
const u8* glyph_rows(u32 code, bool* wide);
bool glyph_is_wide(u32 code);
// Bytes the embedded glyph data takes in the program.
i64 glyph_data_size();
