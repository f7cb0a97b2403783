// glyphs.cpp - finding a code point's glyph in the embedded Unifont data.
//
// A bit per code point says whether the font has it and one whether it is
// wide; the rows of each block of 256 code points are packed on their own
// (zlib) and unpacked the first time a glyph of the block is drawn, so a
// program that shows only Latin and Cyrillic names unpacks two blocks. A
// glyph's rows follow the glyphs before it in its block, one 16-byte unit for
// each narrow glyph and two for each wide one, which two population counts of
// the bit tables give. Painting threads may ask for the same block at once:
// one unpacks it, the others wait for it.
#include "render/glyphs.h"

#include "os/os.h"

// stb_image is compiled in stb_image_impl.cpp; its inflate is used here.
#define STBI_NO_STDIO
#include <stb_image.h>

// Written by tools/gen_glyphs.py into the build folder.
extern const u64 unifont_present[1024];
extern const u64 unifont_wide[1024];
extern const u32 unifont_page[257];
extern const u8* const unifont_packed;

enum : u8 { PAGE_PACKED = 0, PAGE_UNPACKING = 1, PAGE_READY = 2, PAGE_BROKEN = 3 };
static u8 page_state[256];
static u8* page_rows[256];

static i32 bit_count(u64 v) { return __builtin_popcountll(v); }

// 16-byte units of the glyphs of block `page` before code point bit `below`
// of its word `word` (all of the block for word = page * 4 + 4).
static u32 units_before(u32 page, u32 word, u64 below) {
    u32 units = 0;
    for (u32 w = page * 4; w < word; w++) units += bit_count(unifont_present[w]) + bit_count(unifont_wide[w]);
    if (word < page * 4 + 4) units += bit_count(unifont_present[word] & below) + bit_count(unifont_wide[word] & below);
    return units;
}

static u8* unpack_page(u32 page) {
    const i32 size = (i32)units_before(page, page * 4 + 4, 0) * 16;
    u8* rows = (u8*)os_alloc((u32)size);
    if (!rows) return nullptr;
    const u32 at = unifont_page[page];
    const i32 got = stbi_zlib_decode_buffer((char*)rows, size, (const char*)unifont_packed + at,
                                            (i32)(unifont_page[page + 1] - at));
    if (got != size) {
        os_free(rows);
        return nullptr;
    }
    return rows;
}

// The unpacked rows of a block, or null when they cannot be had.
static const u8* page_of(u32 page) {
    u8 state = __atomic_load_n(&page_state[page], __ATOMIC_ACQUIRE);
    if (state == PAGE_PACKED) {
        u8 expected = PAGE_PACKED;
        if (__atomic_compare_exchange_n(&page_state[page], &expected, PAGE_UNPACKING, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE)) {
            page_rows[page] = unpack_page(page);
            state = page_rows[page] ? PAGE_READY : PAGE_BROKEN;
            __atomic_store_n(&page_state[page], state, __ATOMIC_RELEASE);
        }
    }
    // Another thread unpacks it: a block takes some microseconds.
    while ((state = __atomic_load_n(&page_state[page], __ATOMIC_ACQUIRE)) == PAGE_UNPACKING) {}
    return state == PAGE_READY ? page_rows[page] : nullptr;
}

const u8* glyph_rows(u32 code, bool* wide) {
    if (code > 0xFFFF) return nullptr;
    const u32 word = code >> 6;
    const u64 bit = 1ull << (code & 63);
    if (!(unifont_present[word] & bit)) return nullptr;
    const u8* page = page_of(code >> 8);
    if (!page) return nullptr;
    *wide = (unifont_wide[word] & bit) != 0;
    return page + (u64)units_before(code >> 8, word, bit - 1) * 16;
}

bool glyph_is_wide(u32 code) { return code <= 0xFFFF && (unifont_wide[code >> 6] >> (code & 63) & 1); }

i64 glyph_data_size() {
    return (i64)sizeof unifont_present + (i64)sizeof unifont_wide + (i64)sizeof unifont_page + unifont_page[256];
}
