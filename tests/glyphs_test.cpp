// The glyphs beyond ASCII and the columns of UTF-8 text: the embedded Unifont
// data against the font file itself, how a glyph is drawn (outline, place in
// the row, two cells when wide), and the characters and columns of valid and
// invalid byte sequences.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "render/font.h"
#include "render/glyphs.h"
#include "render/text_columns.h"
#include "tests/golden_support.h"
#include "tests/unifont_file.h"
#include "ui/elements.h"

namespace {

const u32 BG = 0xff373737;

Str S(const char* text) { return Str{(i64)strlen(text), text}; }
Str S(const std::string& text) { return Str{(i64)text.size(), text.data()}; }

struct Canvas {
    std::vector<u32> store;
    Bitmap bitmap;
    Canvas(i32 w, i32 h) : store((size_t)w * h, BG) {
        memset(&bitmap, 0, sizeof bitmap);
        bitmap.width = w;
        bitmap.height = h;
        bitmap.pixels = store.data();
    }
    Rect all() const { return Rect{0, 0, bitmap.width, bitmap.height}; }
    u32 at(i32 x, i32 y) const { return store[(size_t)y * bitmap.width + x]; }
};

std::vector<u32> expected_glyph(const std::vector<u8>& rows, bool outlined, i32 x, i32 y, i32 w, i32 h) {
    std::vector<u32> out((size_t)w * h, BG);
    expected_glyph_into(out, rows, outlined, x, y, w, h);
    return out;
}

std::string utf8(u32 code) {
    std::string s;
    if (code < 0x80) s += (char)code;
    else if (code < 0x800) s += (char)(0xC0 | code >> 6), s += (char)(0x80 | (code & 0x3F));
    else {
        s += (char)(0xE0 | code >> 12);
        s += (char)(0x80 | ((code >> 6) & 0x3F));
        s += (char)(0x80 | (code & 0x3F));
    }
    return s;
}

class Glyphs : public ::testing::Test {
protected:
    void SetUp() override {
        load_embedded_assets();
        app_state_reset();
    }
};

TEST(GlyphData, EveryGlyphOfTheFontFileIsEmbeddedBitForBit) {
    const auto& file = unifont_file();
    if (file.empty()) GTEST_SKIP() << "cannot read " << TARNWICK_UNIFONT_HEX;
    i64 bytes = 0, kept = 0;
    for (u32 code = 0; code <= 0xFFFF; code++) {
        bool wide = false;
        const u8* rows = glyph_rows(code, &wide);
        auto it = file.find(code);
        // ASCII and the control characters are the program's own; the
        // surrogates and the private use area have no characters to show.
        bool want = it != file.end() && code >= 0xA0 && !(code >= 0xD800 && code <= 0xF8FF);
        ASSERT_EQ(rows != nullptr, want) << std::hex << code;
        EXPECT_EQ(glyph_is_wide(code), want && it->second.size() == 32) << std::hex << code;
        if (!want) continue;
        ASSERT_EQ(wide, it->second.size() == 32) << std::hex << code;
        ASSERT_EQ(memcmp(rows, it->second.data(), it->second.size()), 0) << std::hex << code;
        bytes += (i64)it->second.size();
        kept++;
    }
    EXPECT_GT(kept, 50000);
    // At most one bit a pixel (packed, about half) and two bits a code point for the index.
    EXPECT_LE(glyph_data_size(), bytes + 2 * 8192 + 257 * 4);
    bool wide = false;
    EXPECT_EQ(glyph_rows(0x10000, &wide), nullptr);
    EXPECT_EQ(glyph_rows(UTF8_INVALID, &wide), nullptr);
}

// Painting threads ask for glyphs of blocks nobody has drawn yet all at once:
// each block is unpacked once and every thread gets the font file's rows.
struct BlockRace {
    const std::map<u32, std::vector<u8>>* file;
    int wrong[16];
};

void ask_for_blocks(void* context, i32 task) {
    BlockRace* race = (BlockRace*)context;
    // Yi syllables and radicals, U+A000..U+A4FF, which no other test draws;
    // every task walks them from a different start.
    for (u32 k = 0; k < 0x500; k++) {
        u32 code = 0xA000 + (k + (u32)task * 0x51) % 0x500;
        bool wide = false;
        const u8* rows = glyph_rows(code, &wide);
        auto it = race->file->find(code);
        bool ok =
            it == race->file->end() ? rows == nullptr : rows && memcmp(rows, it->second.data(), it->second.size()) == 0;
        if (!ok) race->wrong[task]++;
    }
}

TEST(GlyphData, ThreadsUnpackingTheSameBlocksAtOnceAllGetTheRows) {
    const auto& file = unifont_file();
    if (file.empty()) GTEST_SKIP() << "cannot read " << TARNWICK_UNIFONT_HEX;
    BlockRace race = {&file, {}};
    os_parallel_run(16, ask_for_blocks, &race);
    for (int t = 0; t < 16; t++) EXPECT_EQ(race.wrong[t], 0) << "task " << t;
}

// Each character drawn alone by the name editor is its Unifont glyph with the
// outline at its column, in a box of 18 rows that starts at the row's top
// and is raised by its empty top rows, up to the 3 that put Unifont's
// baseline on the editor font's; no glyph reaches out of its row.
TEST_F(Glyphs, TheEditorDrawsUnifontGlyphsOutlinedInTheirCells) {
    const auto& file = unifont_file();
    if (file.empty()) GTEST_SKIP() << "cannot read " << TARNWICK_UNIFONT_HEX;
    const struct {
        u32 code;
        i32 box_width;
    } cases[] = {
        {0x3A9, 10},   // Ω
        {0x5D0, 10},   // א
        {0x416, 10},   // Ж
        {0x65E5, 18},  // 日, wide
        {0x3042, 18},  // あ, wide
        {0xFF21, 18},  // Ａ, full-width
        {0x301, 10},   // a combining acute accent: alone in a cell of its own, after a space over it
    };
    const i32 W = 80, H = 30, x = 4, top = 6, dx = 5;
    for (const auto& c : cases) {
        for (i32 column : {0, 3}) {
            std::string text = std::string((size_t)column, ' ') + utf8(c.code);
            Canvas got(W, H);
            draw_text_field(&got.bitmap, S(text), nullptr, -1, -1, got.all(), x, top, dx, 3, 0);
            // A mark after a character stays in Unifont's place for it, over that character.
            const bool rides = column > 0 && character_rides_on_previous(c.code);
            const i32 raised = rides ? 0 : empty_top_rows(file.at(c.code), 3);
            const i32 cell = rides ? column - 1 : column;
            std::vector<u32> want = expected_glyph(file.at(c.code), true, x + dx + cell * 9, top - raised, W, H);
            ASSERT_EQ(got.store, want) << std::hex << c.code << " column " << column;
            // The box has the documented width and exactly the row's height.
            i32 x0 = W, x1 = -1, y0 = H, y1 = -1;
            for (i32 py = 0; py < H; py++)
                for (i32 px = 0; px < W; px++)
                    if (got.at(px, py) != BG)
                        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
            EXPECT_LE(x1 - x0 + 1, c.box_width) << std::hex << c.code;
            EXPECT_GE(y0, top);
            EXPECT_LT(y1, top + ROW_HEIGHT);
        }
        // Raised all the way, the glyph's baseline (under its 14th row) is the
        // bottom of the editor font's "x".
        if (empty_top_rows(file.at(c.code), 3) == 3) {
            Canvas x_alone(W, H);
            draw_text_field(&x_alone.bitmap, S("x"), nullptr, -1, -1, x_alone.all(), x, top, dx, 3, 0);
            i32 x_bottom = -1;
            for (i32 py = 0; py < H; py++)
                for (i32 px = 0; px < W; px++)
                    if (x_alone.at(px, py) == 0xffffffffu) x_bottom = std::max(x_bottom, py);
            EXPECT_EQ(top - 3 + 1 + 13, x_bottom) << std::hex << c.code;
        }
        // The old-name column draws the same pixels through draw_text.
        Canvas field(W, H), left(W, H);
        draw_text_field(&field.bitmap, S(utf8(c.code)), nullptr, -1, -1, field.all(), x, top, dx, 3, 0);
        draw_text(&left.bitmap, left.all(), &editor_font, x + dx, top + 3, 1.0f, 1, S(utf8(c.code)));
        EXPECT_EQ(field.store, left.store) << std::hex << c.code;
    }
}

// The Latin letters that are no letter with a mark (ø, ł, æ, ß, Đ, Ŧ, ...)
// are the fonts' own art too, in both fonts, one column each: their white
// pixels are those of their cell.
TEST_F(Glyphs, LatinLettersWithoutAMarkAreTheFontsOwn) {
    const struct {
        const char* letter;
        i32 cell;
    } cases[] = {{"\xC3\xB8", 144}, {"\xC5\x82", 146}, {"\xC3\xA6", 155}, {"\xC3\x9F", 158},
                 {"\xC4\x90", 147}, {"\xC5\xA6", 152}, {"\xC4\xB1", 141}};
    const i32 W = 40, H = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(text_columns(S(c.letter)), 1);
        for (const Font* font : {&editor_font, &ui_font}) {
            Canvas got(W, H);
            draw_text(&got.bitmap, got.all(), font, 4, 6, 1.0f, 0, S(c.letter));
            const Glyph& g = font->glyphs[c.cell];
            i32 drawn = 0, art = 0;
            for (u32 p : got.store) drawn += p == 0xffffffffu;
            for (i32 y = g.y; y < g.y + g.h; y++)
                for (i32 x = g.x; x < g.x + g.w; x++)
                    art += font->atlas.pixels[y * font->atlas.width + x] == 0xffffffffu;
            EXPECT_GT(art, 0);
            EXPECT_EQ(drawn, art);
        }
    }
}

// A mark Unifont draws 16 pixels wide (Devanagari's vowel signs) is drawn
// whole over the wide letter before it, as Unifont places it.
TEST_F(Glyphs, WideMarksAreDrawnWholeOverTheirLetter) {
    const auto& file = unifont_file();
    if (file.empty()) GTEST_SKIP() << "cannot read " << TARNWICK_UNIFONT_HEX;
    const u32 letter = 0x915, mark = 0x941;  // क and the vowel sign u under it
    ASSERT_EQ(file.at(mark).size(), 32u);
    const i32 W = 80, H = 30, x = 4, top = 6, dx = 5;
    Canvas got(W, H);
    draw_text_field(&got.bitmap, S(utf8(letter) + utf8(mark)), nullptr, -1, -1, got.all(), x, top, dx, 3, 0);
    std::vector<u32> want =
        expected_glyph(file.at(letter), true, x + dx, top - empty_top_rows(file.at(letter), 3), W, H);
    expected_glyph_into(want, file.at(mark), true, x + dx, top, W, H);
    EXPECT_EQ(got.store, want);
    EXPECT_EQ(text_columns(S(utf8(letter) + utf8(mark))), 2);
}

// An accented Latin letter that decomposes into an ASCII letter and marks is
// drawn as the font's letter with the font's own marks over (or under) it,
// as the letter followed by its combining marks is, in one column; in both
// fonts. The mark keeps off the letter: the letter's own rows (below its
// outline's) are the plain letter's; an i under a mark has no dot.
TEST_F(Glyphs, AccentedLatinLettersAreTheFontsLettersWithMarks) {
    const auto& file = unifont_file();
    if (file.empty()) GTEST_SKIP() << "cannot read " << TARNWICK_UNIFONT_HEX;
    const struct {
        const char* composed;
        const char* decomposed;
        char letter;  // the plain letter whose rows the drawing keeps; 0: not compared
        i32 mark_cell;
    } cases[] = {
        {"\xC3\xA9", "e\xCC\x81", 'e', 129},      // é
        {"\xC3\x9C", "U\xCC\x88", 'U', 135},      // Ü
        {"\xC4\x8D", "c\xCC\x8C", 'c', 138},      // č
        {"\xC3\xA7", "c\xCC\xA7", 'c', 139},      // ç, under the letter
        {"\xC4\x85", "a\xCC\xA8", 'a', 140},      // ą
        {"\xC3\xAD", "i\xCC\x81", 0, 129},        // í, on a dotless i
        {"\xC7\x95", "U\xCC\x88\xCC\x84", 0, 0},  // Ǖ lies beyond Latin Extended-A: from Unifont
    };
    const i32 W = 60, H = 30, x = 4, top = 6, dx = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.composed);
        Canvas composed(W, H), decomposed(W, H), letter(W, H);
        draw_text_field(&composed.bitmap, S(std::string(c.composed) + "x"), nullptr, -1, -1, composed.all(), x, top, dx,
                        3, 0);
        draw_text_field(&decomposed.bitmap, S(std::string(c.decomposed) + "x"), nullptr, -1, -1, decomposed.all(), x,
                        top, dx, 3, 0);
        const bool latin = (u8)c.composed[0] < 0xC6;  // U+0000..U+017F
        EXPECT_EQ(composed.store == decomposed.store, latin);
        EXPECT_EQ(text_columns(S(c.composed)), 1);
        EXPECT_EQ(text_columns(S(c.decomposed)), 1);
        if (c.letter) {
            draw_text_field(&letter.bitmap, S(std::string(1, c.letter) + "x"), nullptr, -1, -1, letter.all(), x, top,
                            dx, 3, 0);
            const Glyph& g = editor_font.glyphs[(u8)c.letter];
            const i32 letter_top = top + 3 + g.y_offset;
            i32 changed = 0, white = 0;
            for (i32 py = 0; py < H; py++)
                for (i32 px = 0; px < W; px++) {
                    const bool same = composed.at(px, py) == letter.at(px, py);
                    if (py > letter_top && py < letter_top + g.h - 1) {
                        EXPECT_TRUE(same) << px << "," << py;
                    }
                    changed += !same;
                    white += !same && composed.at(px, py) == 0xffffffffu;
                }
            // The mark's strokes are the font's art for it.
            const Glyph& m = editor_font.glyphs[c.mark_cell];
            i32 art_white = 0;
            for (i32 ay = m.y; ay < m.y + m.h; ay++)
                for (i32 ax = m.x; ax < m.x + m.w; ax++)
                    art_white += editor_font.atlas.pixels[ay * editor_font.atlas.width + ax] == 0xffffffffu;
            EXPECT_GT(changed, 0);
            EXPECT_EQ(white, art_white);
        }
        if (latin) {
            Canvas plain_composed(W, H), plain_decomposed(W, H);
            draw_text(&plain_composed.bitmap, plain_composed.all(), &ui_font, x, top, 1.0f, 0, S(c.composed));
            draw_text(&plain_decomposed.bitmap, plain_decomposed.all(), &ui_font, x, top, 1.0f, 0, S(c.decomposed));
            EXPECT_EQ(plain_composed.store, plain_decomposed.store);
        }
    }
    // Two marks over one letter: the second over the first.
    Canvas one(W, H), two(W, H);
    draw_text_field(&one.bitmap, S("e\xCC\x82"), nullptr, -1, -1, one.all(), x, top, dx, 3, 0);
    draw_text_field(&two.bitmap, S("e\xCC\x82\xCC\x81"), nullptr, -1, -1, two.all(), x, top, dx, 3, 0);
    i32 first_changed_row = H;
    for (i32 py = 0; py < H; py++)
        for (i32 px = 0; px < W; px++)
            if (one.at(px, py) != two.at(px, py)) first_changed_row = std::min(first_changed_row, py);
    i32 circumflex_top = H;
    for (i32 py = 0; py < H; py++)
        for (i32 px = 0; px < W; px++)
            if (one.at(px, py) != BG) circumflex_top = std::min(circumflex_top, py);
    EXPECT_LT(first_changed_row, circumflex_top + 1);
}

// The plain interface font draws them plain white (no outline), centred on
// its 12-pixel line and raised as in the editor, and moves on by the glyph's width.
TEST_F(Glyphs, TheInterfaceFontDrawsThemPlainAndProportional) {
    const auto& file = unifont_file();
    if (file.empty()) GTEST_SKIP() << "cannot read " << TARNWICK_UNIFONT_HEX;
    const i32 W = 80, H = 30, x = 7, y = 8;
    for (u32 code : {0x3A9u, 0x416u, 0x65E5u}) {
        Canvas got(W, H);
        draw_text(&got.bitmap, got.all(), &ui_font, x, y, 1.0f, 0, S(utf8(code)));
        const i32 raised = empty_top_rows(file.at(code), 3);
        EXPECT_EQ(got.store, expected_glyph(file.at(code), false, x, y - 2 - raised, W, H)) << std::hex << code;
        // What follows starts after the glyph and the font's spacing.
        Canvas pair(W, H), apart(W, H);
        draw_text(&pair.bitmap, pair.all(), &ui_font, x, y, 1.0f, 0, S(utf8(code) + "Z"));
        draw_text(&apart.bitmap, apart.all(), &ui_font, x, y, 1.0f, 0, S(utf8(code)));
        const i32 advance = (file.at(code).size() == 32 ? 16 : 8) + ui_font.spacing;
        draw_text(&apart.bitmap, apart.all(), &ui_font, x + advance, y, 1.0f, 0, S("Z"));
        EXPECT_EQ(pair.store, apart.store) << std::hex << code;
        i32 w = 0, h = 0;
        measure_text(S(utf8(code) + "Z"), &w, &h);
        i32 zw = 0;
        measure_text(S("Z"), &zw, &h);
        EXPECT_EQ(w, advance + zw);
    }
}

// A wide glyph takes two columns: what follows it, carets and selections
// included, sits one column further right than after a narrow one.
TEST_F(Glyphs, WideGlyphsTakeTwoColumnsOfTheGrid) {
    const i32 W = 120, H = 30, x = 2, top = 4, dx = 5;
    std::vector<Selection> items = {{3, 3}, {3, 4}};
    SelectionList after_wide = {2, 2, items.data()};
    Canvas got(W, H), want(W, H);
    // "日Z": Z at column 2; the caret after 日 (byte 3) at column 2, the range over Z.
    draw_text_field(&got.bitmap, S("\xE6\x97\xA5Z"), &after_wide, -1, -1, got.all(), x, top, dx, 3, 0);
    draw_text_field(&want.bitmap, S("\xE6\x97\xA5"), nullptr, -1, -1, want.all(), x, top, dx, 3, 0);
    draw_text_field(&want.bitmap, S("Z"), nullptr, -1, -1, want.all(), x + 18, top, dx, 3, 0);
    draw_selection(&want.bitmap, want.all(), x + dx, top, 2, 2);
    draw_selection(&want.bitmap, want.all(), x + dx, top, 2, 3);
    EXPECT_EQ(got.store, want.store);

    // A block selection dragged into the middle of a wide glyph shows it
    // starting at the glyph's start, as the release will make it.
    Canvas pending(W, H), at_start(W, H);
    draw_text_field(&pending.bitmap,
                    S("a\xE6\x97\xA5"
                      "b"),
                    nullptr, 2, 4, pending.all(), x, top, dx, 3, 0);
    draw_text_field(&at_start.bitmap,
                    S("a\xE6\x97\xA5"
                      "b"),
                    nullptr, -1, -1, at_start.all(), x, top, dx, 3, 0);
    draw_selection(&at_start.bitmap, at_start.all(), x + dx, top, 1, 4);
    EXPECT_EQ(pending.store, at_start.store);
}

// Characters of a byte string: where each begins, as the forward walk finds them.
std::vector<i64> boundaries(const std::string& s) {
    std::vector<i64> out;
    for (i64 p = 0; p < (i64)s.size();) {
        out.push_back(p);
        u32 code;
        i32 n = utf8_next(s.data(), (i64)s.size(), p, &code);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 4);
        p += n;
    }
    out.push_back((i64)s.size());
    return out;
}

TEST(TextColumns, CharactersOfValidAndInvalidBytes) {
    const struct {
        std::string bytes;
        std::vector<i64> starts;  // every character boundary, the length last
        std::vector<u32> codes;
    } cases[] = {
        {"abc", {0, 1, 2, 3}, {'a', 'b', 'c'}},
        {"\xC3\xA9t\xC3\xA9", {0, 2, 3, 5}, {0xE9, 't', 0xE9}},
        {"caf\xE9latin1",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {'c', 'a', 'f', UTF8_INVALID, 'l', 'a', 't', 'i', 'n', '1'}},
        {"\xE6\x97\xA5\xE6\x9C\xAC", {0, 3, 6}, {0x65E5, 0x672C}},
        {"\xF0\x9F\x98\x80", {0, 4}, {0x1F600}},
        {"\xF4\x8F\xBF\xBF", {0, 4}, {0x10FFFF}},
        {"\xEF\xBF\xBD", {0, 3}, {0xFFFD}},
        {"\x80\xBF", {0, 1, 2}, {UTF8_INVALID, UTF8_INVALID}},
        {"\xE2\x82"
         "a",
         {0, 2, 3},
         {UTF8_INVALID, 'a'}},  // cut short: one character
        {"\xF0\x9F\x98"
         "a",
         {0, 3, 4},
         {UTF8_INVALID, 'a'}},
        {"\xE2\x82", {0, 2}, {UTF8_INVALID}},  // cut short by the end
        {"\xE2\x82\xE2\x82\xAC", {0, 2, 5}, {UTF8_INVALID, 0x20AC}},
        {"\xC0\xAF", {0, 1, 2}, {UTF8_INVALID, UTF8_INVALID}},  // overlong
        {"\xC1\xBF", {0, 1, 2}, {UTF8_INVALID, UTF8_INVALID}},
        {"\xE0\x80\xAF", {0, 1, 2, 3}, {UTF8_INVALID, UTF8_INVALID, UTF8_INVALID}},
        {"\xE0\x9F\xBF", {0, 1, 2, 3}, {UTF8_INVALID, UTF8_INVALID, UTF8_INVALID}},
        {"\xF0\x8F\xBF\xBF", {0, 1, 2, 3, 4}, {UTF8_INVALID, UTF8_INVALID, UTF8_INVALID, UTF8_INVALID}},
        {"\xED\xA0\x80", {0, 1, 2, 3}, {UTF8_INVALID, UTF8_INVALID, UTF8_INVALID}},  // surrogate
        {"\xED\x9F\xBF", {0, 3}, {0xD7FF}},
        {"\xF4\x90\x80\x80", {0, 1, 2, 3, 4}, {UTF8_INVALID, UTF8_INVALID, UTF8_INVALID, UTF8_INVALID}},
        {"\xF5\xF8\xFE\xFF", {0, 1, 2, 3, 4}, {UTF8_INVALID, UTF8_INVALID, UTF8_INVALID, UTF8_INVALID}},
        {"a\xC3", {0, 1, 2}, {'a', UTF8_INVALID}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(boundaries(c.bytes), c.starts) << c.bytes;
        std::vector<u32> codes;
        for (size_t k = 0; k + 1 < c.starts.size(); k++) {
            u32 code = 0;
            utf8_next(c.bytes.data(), (i64)c.bytes.size(), c.starts[k], &code);
            codes.push_back(code);
        }
        EXPECT_EQ(codes, c.codes) << c.bytes;
        // Walking back from each boundary lands on the one before.
        for (size_t k = 1; k < c.starts.size(); k++)
            EXPECT_EQ(utf8_previous(c.bytes.data(), (i64)c.bytes.size(), c.starts[k]), c.starts[k - 1])
                << c.bytes << " from " << c.starts[k];
        EXPECT_EQ(utf8_previous(c.bytes.data(), (i64)c.bytes.size(), 0), 0);
    }
}

// Backward steps agree with the forward walk on any bytes, the kinds of bytes
// weighted so that long runs of continuation bytes and cut sequences occur.
TEST(TextColumns, StepsBackAgreeWithTheForwardWalkOnAnyBytes) {
    std::mt19937 rng(14);
    const u8 kinds[] = {'a',  '.',  0x80, 0x9F, 0xA0, 0xBF, 0xC2, 0xC3, 0xDF,
                        0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xC0, 0xFF};
    for (int round = 0; round < 3000; round++) {
        std::string s;
        i32 n = (i32)(rng() % 12);
        for (i32 k = 0; k < n; k++) s += (char)kinds[rng() % sizeof kinds];
        std::vector<i64> b = boundaries(s);
        for (size_t k = 1; k < b.size(); k++)
            ASSERT_EQ(utf8_previous(s.data(), (i64)s.size(), b[k]), b[k - 1]) << round;
        // Each character is a valid sequence or one invalid piece of it.
        for (size_t k = 0; k + 1 < b.size(); k++) {
            u32 code;
            i32 len = utf8_next(s.data(), (i64)s.size(), b[k], &code);
            if (code != UTF8_INVALID) {
                ASSERT_LE(code, 0x10FFFFu);
                ASSERT_FALSE(code >= 0xD800 && code <= 0xDFFF);
                i32 shortest = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
                ASSERT_EQ(len, shortest);
            }
        }
    }
}

TEST(TextColumns, ColumnsAndTheBoundaryAtAColumn) {
    const struct {
        std::string text;
        i32 columns;
        std::vector<i64> at_column;  // text_offset_of_column for columns 0, 1, 2, ...
    } cases[] = {
        {"", 0, {0, 0}},
        {"abc", 3, {0, 1, 2, 3, 3}},
        {"\xC3\xA9t\xC3\xA9", 3, {0, 2, 3, 5, 5}},
        {"a\xE6\x97\xA5"
         "b",
         4,
         {0, 1, 1, 4, 5, 5}},                                 // 日 takes columns 1 and 2
        {"\xE6\x97\xA5\xE6\x9C\xAC", 4, {0, 0, 3, 3, 6, 6}},  // 日本
        {"\xEF\xBC\xA1"
         "1",
         3,
         {0, 0, 3, 4}},  // full-width Ａ
        {"caf\xE9latin1", 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}},
        {"\xE2\x82"
         "a",
         2,
         {0, 2, 3, 3}},
        {"e\xCC\x81", 1, {0, 3, 3}},  // a combining mark rides on its letter
        {"\xCC\x81"
         "e",
         2,
         {0, 2, 3}},                              // with no letter before it, it has its own cell
        {"e\xCC\xA3\xCC\x82x", 2, {0, 5, 6, 6}},  // two marks on one letter
        {"\xF0\x9F\x98\x80"
         "a",
         2,
         {0, 4, 5}},  // no glyph: one box, one column
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_columns(S(c.text)), c.columns) << c.text;
        for (size_t col = 0; col < c.at_column.size(); col++)
            EXPECT_EQ(text_offset_of_column(S(c.text), (i32)col), c.at_column[col]) << c.text << " column " << col;
        EXPECT_EQ(text_offset_of_column(S(c.text), -3), 0);
        // The column of each boundary, and back again.
        for (i64 b : boundaries(c.text)) {
            // A boundary between a letter and its mark is no column's: its column leads past the marks.
            u32 next = 0;
            if (b > 0 && b < (i64)c.text.size()) utf8_next(c.text.data(), (i64)c.text.size(), b, &next);
            if (b > 0 && character_rides_on_previous(next)) continue;
            i32 col = text_column_of(S(c.text), b);
            EXPECT_EQ(text_offset_of_column(S(c.text), col), b) << c.text << " at " << b;
        }
    }
    EXPECT_EQ(text_column_of(S("a\xE6\x97\xA5"
                               "b"),
                             2),
              3);  // inside 日: counts it
    EXPECT_EQ(text_column_of(S("ab"), 9), 2);
    EXPECT_EQ(text_column_of(Str{0, nullptr}, 3), 0);
    EXPECT_EQ(text_offset_of_column(Str{0, nullptr}, 3), 0);
}

}  // namespace
