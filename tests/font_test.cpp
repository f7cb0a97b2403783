// PNG decoding, the font records built from the embedded atlases, text drawing
// and measuring, and the editable line with its selections and carets.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "rename/transforms.h"
#include "render/bitmap.h"
#include "render/embedded_images.h"
#include "render/font.h"
#include "render/png_write.h"
#include "tests/golden_support.h"
#include "tests/test_support.h"
#include "ui/ui_state.h"

namespace {

const u32 BG = 0xff373737;

struct Canvas {
    std::vector<u32> store;
    Bitmap bitmap;
    explicit Canvas(i32 w = 200, i32 h = 40, u32 fill = BG) : store((size_t)w * h, fill) {
        memset(&bitmap, 0, sizeof bitmap);
        bitmap.width = w;
        bitmap.height = h;
        bitmap.pixels = store.data();
    }
    Rect all() const { return Rect{0, 0, bitmap.width, bitmap.height}; }
    u32 at(i32 x, i32 y) const { return store[(size_t)y * bitmap.width + x]; }
    // Bounding box of the pixels that differ from the fill.
    Rect changed(u32 fill = BG) const {
        i32 x0 = bitmap.width, y0 = bitmap.height, x1 = -1, y1 = -1;
        for (i32 y = 0; y < bitmap.height; y++)
            for (i32 x = 0; x < bitmap.width; x++)
                if (at(x, y) != fill) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        if (x1 < 0) return Rect{0, 0, 0, 0};
        return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
};

Str S(const char* text, i64 len = -1) { return Str{len < 0 ? (i64)strlen(text) : len, text}; }

void expect_rect(Rect r, Rect want) {
    EXPECT_TRUE(r.x == want.x && r.y == want.y && r.w == want.w && r.h == want.h)
        << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "), want (" << want.x << ", " << want.y << ", "
        << want.w << ", " << want.h << ")";
}

// A PNG file's bytes for a bitmap given in blue, green, red, alpha order.
std::string png_bytes(i32 w, i32 h, const std::vector<u32>& pixels) {
    TempDir dir;
    Bitmap b;
    memset(&b, 0, sizeof b);
    b.width = w;
    b.height = h;
    b.pixels = const_cast<u32*>(pixels.data());
    std::string path = dir.file("image.png");
    EXPECT_EQ(bitmap_write_png(&b, path.c_str()), 0);
    return read_file(path);
}

class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        load_embedded_assets();
        app_state_reset();
    }
};

TEST(ImageFromPng, RejectsWhatIsNotAPng) {
    Bitmap out;
    memset(&out, 0, sizeof out);
    const char junk[] = "not a png file at all";
    EXPECT_EQ(image_from_png(&out, Str{8, "\x89PNG\r\n\x1a\n"}), PNG_TOO_SHORT);
    EXPECT_EQ(image_from_png(&out, Str{20, nullptr}), PNG_NO_DATA);
    EXPECT_EQ(image_from_png(&out, S(junk)), PNG_ERROR);
    // The right signature followed by garbage fails in the decoder.
    std::string broken = std::string("\x89PNG\r\n\x1a\n", 8) + "garbage garbage garbage";
    EXPECT_EQ(image_from_png(&out, Str{(i64)broken.size(), broken.data()}), PNG_ERROR);
    EXPECT_EQ(out.pixels, nullptr);
}

TEST(ImageFromPng, ChunkLengthsMustFitTheFileBeforeIend) {
    std::string png = png_bytes(2, 1, {0xff102030, 0xff405060});
    // Chunks: IHDR at 8, then the others; find IDAT and IEND by their types.
    size_t idat = png.find("IDAT") - 4, iend = png.find("IEND") - 4;
    ASSERT_LT(idat, iend);
    Bitmap out;
    memset(&out, 0, sizeof out);
    // IDAT claims 1 GiB: refused before the decoder sizes a buffer by it.
    std::string lying = png;
    lying[idat] = 0x40;
    EXPECT_EQ(image_from_png(&out, Str{(i64)lying.size(), lying.data()}), PNG_ERROR);
    EXPECT_EQ(out.pixels, nullptr);
    // IEND's own length is never used, and bytes after it are ignored.
    std::string tail = png + "trailing bytes";
    tail[iend] = 0x7f;
    ASSERT_EQ(image_from_png(&out, Str{(i64)tail.size(), tail.data()}), PNG_OK);
    EXPECT_EQ(out.width, 2);
    os_free(out.pixels);
}

TEST(ImageFromPng, DecodesPixelsInFileOrderAndSetsTheFlags) {
    struct Case {
        std::vector<u32> pixels;
        u8 flags;
    };
    const Case cases[] = {
        {{0xff102030, 0xffffffff, 0xff000000}, 0},
        {{0xff102030, 0x00000000, 0xffffffff}, BITMAP_TRANSPARENT},
        {{0x00000000, 0x80ffffff, 0xffffffff}, BITMAP_TRANSPARENT | BITMAP_TRANSLUCENT},
    };
    for (const Case& c : cases) {
        std::string png = png_bytes(3, 1, c.pixels);
        Bitmap out;
        memset(&out, 0, sizeof out);
        ASSERT_EQ(image_from_png(&out, Str{(i64)png.size(), png.data()}), PNG_OK);
        EXPECT_EQ(out.width, 3);
        EXPECT_EQ(out.height, 1);
        EXPECT_EQ(out.capacity, 16);
        EXPECT_EQ(out.flags, c.flags);
        // The decoder's red, green, blue, alpha bytes are kept: red and blue
        // trade places against the buffer order the file was written from.
        for (int i = 0; i < 3; i++) {
            u32 p = c.pixels[i];
            u32 swapped = (p & 0xff00ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
            if ((p >> 24) == 0) swapped = out.pixels[i] & 0xffffffu;  // colour of invisible pixels is free
            EXPECT_EQ(out.pixels[i], swapped) << i;
        }
        os_free(out.pixels);
    }
}

TEST_F(Fonts, EmbeddedImagesGiveTheDocumentedMetrics) {
    EXPECT_EQ(icon_sheet.width, 113);
    EXPECT_EQ(icon_sheet.height, 23);
    EXPECT_EQ(icon_sheet.flags, BITMAP_TRANSPARENT);

    ASSERT_NE(ui_font.glyphs, nullptr);
    ASSERT_NE(editor_font.glyphs, nullptr);
    EXPECT_EQ(ui_font.max_width, 9);
    EXPECT_EQ(ui_font.line_height, 12);
    EXPECT_EQ(ui_font.spacing, 1);
    EXPECT_EQ(editor_font.max_width, 10);
    EXPECT_EQ(editor_font.line_height, 12);
    EXPECT_EQ(editor_font.spacing, -1);
    EXPECT_EQ(ui_font.atlas.flags, BITMAP_TRANSPARENT);

    // Capital A: cell 65 is column 1, row 4 of the grid.
    const Glyph& a = ui_font.glyphs['A'];
    EXPECT_EQ(a.x, 12 + 1);
    EXPECT_EQ(a.y, 48 + 1);
    EXPECT_EQ(a.w, 7);
    EXPECT_EQ(a.h, 8);
    EXPECT_EQ(a.y_offset, 1);
    const Glyph& ea = editor_font.glyphs['A'];
    EXPECT_EQ(ea.x, 12);
    EXPECT_EQ(ea.y, 48);
    EXPECT_EQ(ea.w, 8);
    EXPECT_EQ(ea.h, 10);
    EXPECT_EQ(ea.y_offset, 0);
    // The empty space cell keeps its corner and gets width 4.
    for (const Font* f : {&ui_font, &editor_font}) {
        const Glyph& sp = f->glyphs[' '];
        EXPECT_EQ(sp.x, 0);
        EXPECT_EQ(sp.y, 24);
        EXPECT_EQ(sp.w, 4);
        EXPECT_EQ(sp.h, 0);
        EXPECT_EQ(sp.y_offset, 0);
    }
    // Cells outside ASCII hold the missing-glyph box.
    const Glyph& box = ui_font.glyphs[200];
    EXPECT_EQ(box.x, (200 % 16) * 12 + 1);
    EXPECT_EQ(box.w, 7);
    EXPECT_EQ(box.h, 8);
}

TEST_F(Fonts, SpacingIsRoundedHalfAwayFromZero) {
    const struct {
        f32 p;
        i32 spacing;
    } cases[] = {{1.0f, 1}, {-1.0f, -1}, {0.5f, 1}, {-0.5f, -1}, {1.4f, 1}, {2.5f, 3}, {0.0f, 0}};
    for (const auto& c : cases) {
        Font f = font_from_png(Str{plain_font_png_size, (const char*)plain_font_png}, c.p);
        EXPECT_EQ(f.spacing, c.spacing) << c.p;
        os_free(f.glyphs);
        os_free(f.atlas.pixels);
    }
}

TEST_F(Fonts, AnUndecodableAtlasGivesAnEmptyFontThatDrawsNothing) {
    Font f = font_from_png(S("this is no image"), 1.0f);
    EXPECT_EQ(f.glyphs, nullptr);
    EXPECT_EQ(f.atlas.pixels, nullptr);
    EXPECT_EQ(f.max_width, 0);
    EXPECT_EQ(f.line_height, 0);
    EXPECT_EQ(f.spacing, 0);

    Canvas c;
    draw_text(&c.bitmap, c.all(), &f, 2, 2, 1.0f, 0, S("Hello"));
    draw_text(&c.bitmap, c.all(), &f, 2, 2, 1.0f, 1, S("\xC3\xA9\x80"));
    EXPECT_EQ(c.changed().w, 0);

    // Measuring with such a font reads no glyph table.
    Font saved = ui_font;
    ui_font = f;
    i32 w = -1, h = -1;
    measure_text(S("ab\ncd"), &w, &h);
    ui_font = saved;
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 24);
}

TEST_F(Fonts, MeasureText) {
    const struct {
        const char* text;
        i32 w, h;
    } cases[] = {
        {"", 0, 12},
        {"Search", 41, 12},
        {"a b", 19, 12},
        {"ab\ncde", 21, 24},
        {"cde\nab", 21, 24},
        {"\xCE\xA9", 9, 12},          // a narrow Unifont glyph (Ω): 8 + 1
        {"\xC3\x9F", 7, 12},          // ß, the font's own: 6 + 1
        {"\xE6\x97\xA5", 17, 12},     // a wide one: 16 + 1
        {"\x80\xF8", 16, 12},         // two invalid bytes, two missing-glyph boxes of 7 + 1
        {"\xF0\x9F\x98\x80", 8, 12},  // beyond the glyphs Unifont has: one box
        {"a\n", 7, 24},
    };
    for (const auto& c : cases) {
        i32 w = -1, h = -1;
        measure_text(S(c.text), &w, &h);
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
    }
    // An accented Latin letter is as wide as its letter, and so is the letter
    // followed by a combining mark.
    for (const char* same : {"\xC3\xA9", "e\xCC\x81", "e\xCC\xA3\xCC\x82"}) {
        i32 w = -1, h = -1, we = -1;
        measure_text(S(same), &w, &h);
        measure_text(S("e"), &we, &h);
        EXPECT_EQ(w, we) << same;
    }
}

TEST_F(Fonts, ProportionalTextStartsEachGlyphAtThePen) {
    Canvas c;
    draw_text(&c.bitmap, c.all(), &ui_font, 10, 20, 1.0f, 0, S("A"));
    expect_rect(c.changed(), Rect{10, 21, 7, 8});
    // "a b": b starts 6 + 1 + 4 + 1 = 12 pixels after a.
    Canvas ab, b;
    draw_text(&ab.bitmap, ab.all(), &ui_font, 10, 5, 1.0f, 0, S("a b"));
    draw_text(&b.bitmap, b.all(), &ui_font, 10, 5, 1.0f, 0, S("a"));
    draw_text(&b.bitmap, b.all(), &ui_font, 22, 5, 1.0f, 0, S("b"));
    EXPECT_EQ(ab.store, b.store);
}

TEST_F(Fonts, MonospacedTextCentresGlyphsInNinePixelCells) {
    Canvas i, at;
    draw_text(&i.bitmap, i.all(), &editor_font, 10, 5, 1.0f, 1, S("i"));
    EXPECT_EQ(i.changed().x, 13);
    draw_text(&at.bitmap, at.all(), &editor_font, 10, 5, 1.0f, 1, S("@"));
    EXPECT_EQ(at.changed().x, 10);
    Canvas ii, two;
    draw_text(&ii.bitmap, ii.all(), &editor_font, 10, 5, 1.0f, 1, S("ii"));
    draw_text(&two.bitmap, two.all(), &editor_font, 10, 5, 1.0f, 1, S("i"));
    draw_text(&two.bitmap, two.all(), &editor_font, 19, 5, 1.0f, 1, S("i"));
    EXPECT_EQ(ii.store, two.store);
}

TEST_F(Fonts, InvalidBytesDrawOneBoxEachAndTheBytesAfterAsThemselves) {
    // Byte 0 is the missing-glyph box itself: each case draws as its second text.
    const struct {
        const char* text;
        const char* boxes;
    } cases[] = {
        {"caf\xE9latin1", "caf\1latin1"},  // a Latin-1 byte before ASCII
        {"\xE9t\xE9", "\1t\1"},
        {"\x80Z", "\1Z"},  // stray continuation byte
        {"\x80\x80Z", "\1\1Z"},
        {"\xF8Z", "\1Z"},  // never a lead byte
        {"\xFFZ", "\1Z"},
        {"\xC3Z", "\1Z"},      // cut short by ASCII
        {"\xE2\x82Z", "\1Z"},  // cut short: one box for both bytes
        {"\xF0\x9F\x98Z", "\1Z"},
        {"\xE2\x82\xE2\x82\xACZ", "\1\xE2\x82\xACZ"},  // cut short by the next sequence
        {"\xC0\xAFZ", "\1\1Z"},                        // overlong '/'
        {"\xE0\x80\xAFZ", "\1\1\1Z"},                  // overlong, three bytes
        {"\xED\xA0\x80Z", "\1\1\1Z"},                  // a surrogate
        {"\xF4\x90\x80\x80Z", "\1\1\1\1Z"},            // past U+10FFFF
        {"\xF0\x9F\x98\x80Z", "\1Z"},                  // valid, but no glyph in the font
        {"Z\xE2\x82", "Z\1"},                          // cut short by the end of the text
    };
    for (const auto& c : cases) {
        std::string want_text = c.boxes;
        for (char& ch : want_text)
            if (ch == 1) ch = 0;
        for (const Font* font : {&ui_font, &editor_font}) {
            for (u8 mono : {0, 1}) {
                Canvas got, want;
                draw_text(&got.bitmap, got.all(), font, 4, 14, 1.0f, mono, S(c.text));
                draw_text(&want.bitmap, want.all(), font, 4, 14, 1.0f, mono,
                          Str{(i64)want_text.size(), want_text.data()});
                EXPECT_EQ(got.store, want.store) << c.text << " mono " << int(mono);
            }
        }
        Canvas got, want;
        draw_text_field(&got.bitmap, S(c.text), nullptr, -1, -1, got.all(), 0, 11, 5, 3, 0);
        draw_text_field(&want.bitmap, Str{(i64)want_text.size(), want_text.data()}, nullptr, -1, -1, want.all(), 0, 11,
                        5, 3, 0);
        EXPECT_EQ(got.store, want.store) << c.text << " text field";
    }
}

TEST_F(Fonts, ALineFeedReturnsToTheStartTwelvePixelsLower) {
    Canvas got(100, 40), ref(100, 40);
    draw_text(&got.bitmap, got.all(), &ui_font, 7, 3, 1.0f, 0, S("Ab\nC"));
    draw_text(&ref.bitmap, ref.all(), &ui_font, 7, 3, 1.0f, 0, S("Ab"));
    draw_text(&ref.bitmap, ref.all(), &ui_font, 7, 15, 1.0f, 0, S("C"));
    EXPECT_EQ(got.store, ref.store);
}

TEST_F(Fonts, ClippedAndFadedText) {
    Canvas full;
    draw_text(&full.bitmap, full.all(), &ui_font, 10, 5, 1.0f, 0, S("W"));
    // A clip through the middle of a glyph keeps its left part.
    Canvas half;
    Rect clip = {0, 0, 13, 40};
    draw_text(&half.bitmap, clip, &ui_font, 10, 5, 1.0f, 0, S("W"));
    for (i32 y = 0; y < 40; y++)
        for (i32 x = 0; x < 200; x++) ASSERT_EQ(half.at(x, y), x < 13 ? full.at(x, y) : BG) << x << "," << y;
    EXPECT_GT(half.changed().w, 0);

    Canvas faded;
    draw_text(&faded.bitmap, faded.all(), &ui_font, 10, 5, 0.6f, 0, S("W"));
    i32 white = 0;
    for (size_t i = 0; i < full.store.size(); i++) {
        if (full.store[i] == 0xffffffff) {
            white++;
            EXPECT_EQ(faded.store[i], blend_over(0x99ffffff, BG));
        } else {
            EXPECT_EQ(faded.store[i], BG);
        }
    }
    EXPECT_GT(white, 0);
}

// The pixels of one row of a text field, built from the documented rectangles.
struct Row {
    std::vector<u32> px;
    Row() : px(200, BG) {}
    void blend(i32 x0, i32 w, u32 c) {
        for (i32 x = std::max(0, x0); x < x0 + w && x < 200; x++) px[x] = blend_over(c, px[x]);
    }
};

std::vector<u32> row_of(const Canvas& c, i32 y) {
    return std::vector<u32>(c.store.begin() + (size_t)y * c.bitmap.width,
                            c.store.begin() + (size_t)(y + 1) * c.bitmap.width);
}

SelectionList selections_of(std::vector<Selection>& items) {
    return SelectionList{(i32)items.size(), (i32)items.size(), items.data()};
}

TEST_F(Fonts, TextFieldDrawsCaretsAndRanges) {
    const i32 x = 20, y = 10, dx = 5, xs = x + dx;
    struct Case {
        std::vector<Selection> sel;
        Row row;
    };
    std::vector<Case> cases;
    {
        Case c{{{3, 3}}, Row()};
        c.row.blend(xs + 27 - 1, 2, 0xdcffffff);  // caret: one pixel left of the boundary
        cases.push_back(c);
    }
    {
        Case c{{{1, 4}}, Row()};  // caret at the right end
        c.row.blend(xs + 9, 27, 0x28ffffff);
        c.row.blend(xs + 9, 1, 0xc8ffffff);
        c.row.blend(xs + 9 + 27 - 1, 1, 0xc8ffffff);
        c.row.blend(xs + 34, 3, 0x96ffffff);
        cases.push_back(c);
    }
    {
        Case c{{{4, 1}}, Row()};  // caret at the left end
        c.row.blend(xs + 9, 27, 0x28ffffff);
        c.row.blend(xs + 9, 1, 0xc8ffffff);
        c.row.blend(xs + 9 + 27 - 1, 1, 0xc8ffffff);
        c.row.blend(xs + 8, 3, 0x96ffffff);
        cases.push_back(c);
    }
    for (Case& c : cases) {
        Canvas canvas;
        SelectionList list = selections_of(c.sel);
        // Spaces draw no pixels, so only the selections show.
        draw_text_field(&canvas.bitmap, S("      "), &list, -1, -1, canvas.all(), x, y, dx, 3, 1);
        EXPECT_EQ(row_of(canvas, y + 5), c.row.px) << c.sel[0].anchor << "," << c.sel[0].caret;
        // Every rectangle spans the 18 rows from the row origin.
        Rect changed = canvas.changed();
        EXPECT_EQ(changed.y, y);
        EXPECT_EQ(changed.h, 18);
    }
}

TEST_F(Fonts, TextFieldCountsColumnsInCharacters) {
    // "é" is two bytes; byte offset 3 is after "éa", column 2.
    std::vector<Selection> sel = {{3, 3}};
    SelectionList list = selections_of(sel);
    Canvas got, want;
    draw_text_field(&got.bitmap,
                    S("\xC3\xA9"
                      "ab"),
                    &list, -1, -1, got.all(), 0, 0, 10, 3, 1);
    draw_selection(&want.bitmap, want.all(), 10, 0, 2, 2);
    draw_text_field(&want.bitmap,
                    S("\xC3\xA9"
                      "ab"),
                    nullptr, -1, -1, want.all(), 0, 0, 10, 3, 1);
    EXPECT_EQ(got.store, want.store);
}

TEST_F(Fonts, PendingRangeStopsAtTheLockedExtension) {
    struct Case {
        const char* text;
        u8 lock;
        i32 pa, pc;
        i32 a, c;  // what is drawn
    } cases[] = {
        {"photo.jpg", 1, 2, 9, 2, 5},     {"photo.jpg", 0, 2, 9, 2, 9},
        {".bashrc", 1, 2, 12, 2, 7},  // no extension, as for the keys
        {".config.json", 1, 2, 12, 2, 7}, {"a.b.c", 1, 9, 0, 3, 0},
        {"abc", 1, 5, 5, 3, 3},
    };
    for (const Case& c : cases) {
        Canvas got, want;
        draw_text_field(&got.bitmap, S(c.text), nullptr, c.pa, c.pc, got.all(), 0, 0, 5, 3, c.lock);
        draw_text_field(&want.bitmap, S(c.text), nullptr, -1, -1, want.all(), 0, 0, 5, 3, c.lock);
        draw_selection(&want.bitmap, want.all(), 5, 0, c.a, c.c);
        EXPECT_EQ(got.store, want.store) << c.text << " lock " << int(c.lock);
    }
    // Half a pending range draws nothing.
    Canvas got, want;
    draw_text_field(&got.bitmap, S("abc"), nullptr, 1, -1, got.all(), 0, 0, 5, 3, 1);
    draw_text_field(&want.bitmap, S("abc"), nullptr, -1, -1, want.all(), 0, 0, 5, 3, 1);
    EXPECT_EQ(got.store, want.store);
}

TEST_F(Fonts, TextFieldDrawsEveryByteAsAGlyphAtFullOpacity) {
    // The line feed is glyph 10, a box like glyph 1, not a line break.
    Canvas got, want;
    draw_text_field(&got.bitmap, S("a\nb"), nullptr, -1, -1, got.all(), 4, 2, 5, 3, 1);
    draw_text(&want.bitmap, want.all(), &editor_font, 9, 5, 1.0f, 1,
              S("a\x01"
                "b"));
    EXPECT_EQ(got.store, want.store);
    EXPECT_GT(got.changed().w, 18);
}

}  // namespace
