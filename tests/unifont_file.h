// unifont_file.h - GNU Unifont's unifont.hex read by the tests themselves,
// independently of the generator, and the pixels a glyph must give.
#pragma once

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "base/types.h"

const u32 UNIFONT_TEST_WHITE = 0xffffffff, UNIFONT_TEST_DARK = 0xff000000;

// The font file as the package ships it: code point to rows, read here
// independently of the generator.
inline const std::map<u32, std::vector<u8>>& unifont_file() {
    static std::map<u32, std::vector<u8>> glyphs;
    static bool read = false;
    if (read) return glyphs;
    read = true;
    FILE* f = fopen(TARNWICK_UNIFONT_HEX, "r");
    if (!f) return glyphs;
    char line[256];
    while (fgets(line, sizeof line, f)) {
        unsigned code = 0;
        char hex[200] = {};
        if (sscanf(line, "%x:%199s", &code, hex) != 2) continue;
        std::vector<u8> rows;
        for (size_t i = 0; i + 1 < strlen(hex); i += 2) {
            unsigned b = 0;
            sscanf(hex + i, "%2x", &b);
            rows.push_back((u8)b);
        }
        glyphs[code] = rows;
    }
    fclose(f);
    return glyphs;
}

// The pixels a glyph's rows give with its box's top-left at (x, y): strokes
// white, and when outlined every other pixel beside a stroke (left, right,
// above, below) dark, the box one pixel larger on every side.
inline void expected_glyph_into(std::vector<u32>& out, const std::vector<u8>& rows, bool outlined, i32 x, i32 y, i32 w,
                                i32 h) {
    const i32 gw = rows.size() == 32 ? 16 : 8;
    const i32 m = outlined ? 1 : 0;
    auto stroke = [&](i32 c, i32 r) {
        if (c < 0 || c >= gw || r < 0 || r >= 16) return false;
        u8 b = rows[(size_t)(r * (gw / 8) + c / 8)];
        return ((b >> (7 - c % 8)) & 1) != 0;
    };
    for (i32 r = -m; r < 16 + m; r++)
        for (i32 c = -m; c < gw + m; c++) {
            i32 px = x + m + c, py = y + m + r;
            if (px < 0 || py < 0 || px >= w || py >= h) continue;
            u32& p = out[(size_t)py * w + px];
            if (stroke(c, r)) p = UNIFONT_TEST_WHITE;
            else if (outlined && (stroke(c - 1, r) || stroke(c + 1, r) || stroke(c, r - 1) || stroke(c, r + 1)))
                p = UNIFONT_TEST_DARK;
        }
}

// Rows at the top of a Unifont glyph without ink, up to `most`: by so many
// the program raises the glyph towards the font's baseline.
inline i32 empty_top_rows(const std::vector<u8>& rows, i32 most) {
    const size_t stride = rows.size() / 16;
    i32 n = 0;
    for (; n < most; n++) {
        bool empty = true;
        for (size_t k = 0; k < stride; k++) empty = empty && rows[(size_t)n * stride + k] == 0;
        if (!empty) break;
    }
    return n;
}
