// glyphs.cpp - finding a code point's glyph in the embedded Unifont data.
//
// The data has no table per glyph: a bit per code point says whether the font
// has it and one whether it is wide, and each block of 256 code points starts
// at a known place in the rows. A glyph's rows follow the glyphs before it in
// its block, one 16-byte unit for each narrow glyph and two for each wide one,
// which two population counts of the bit tables give.
#include "render/glyphs.h"

// Written by tools/gen_glyphs.py into the build folder.
extern const u64 unifont_present[1024];
extern const u64 unifont_wide[1024];
extern const u32 unifont_page[257];
extern const u8* const unifont_rows;
extern const u32 unifont_rows_size;

static i32 bit_count(u64 v) { return __builtin_popcountll(v); }

const u8* glyph_rows(u32 code, bool* wide) {
    if (code > 0xFFFF) return nullptr;
    const u32 word = code >> 6;
    const u64 bit = 1ull << (code & 63);
    if (!(unifont_present[word] & bit)) return nullptr;
    u32 units = unifont_page[code >> 8];
    for (u32 w = word & ~3u; w < word; w++) units += bit_count(unifont_present[w]) + bit_count(unifont_wide[w]);
    units += bit_count(unifont_present[word] & (bit - 1)) + bit_count(unifont_wide[word] & (bit - 1));
    *wide = (unifont_wide[word] & bit) != 0;
    return unifont_rows + (u64)units * 16;
}

bool glyph_is_wide(u32 code) {
    return code <= 0xFFFF && (unifont_wide[code >> 6] >> (code & 63) & 1);
}

i64 glyph_data_size() {
    return (i64)sizeof unifont_present + (i64)sizeof unifont_wide + (i64)sizeof unifont_page + unifont_rows_size;
}
