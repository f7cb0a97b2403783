// The embedded fonts and icon sheet: every glyph box of both atlases, the outline
// rule, the PNG palettes and transparency chunks, and the icon rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "render/embedded_images.h"
#include "render/font.h"

namespace {

// Inked boxes (left/top/width/height inside the 12 x 12 cell) of the codes 32..126.
const char* const plain_boxes =
    "0/0/4/0 1/1/2/8 1/2/5/3 1/2/8/7 1/1/6/9 1/2/9/7 2/2/7/7 1/1/3/4 1/1/4/9 1/1/4/9 1/3/6/5 "
    "1/3/6/5 1/7/3/3 1/5/5/1 1/7/2/2 1/1/5/8 "
    "1/1/6/8 1/1/5/8 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/8 1/3/2/6 "
    "1/3/3/7 1/3/4/5 1/4/5/3 1/3/4/5 1/1/6/8 "
    "1/1/9/8 1/1/7/8 1/1/6/8 1/1/7/8 1/1/7/8 1/1/6/8 1/1/6/8 1/1/7/8 1/1/6/8 1/1/4/8 1/1/5/8 "
    "1/1/6/8 1/1/5/8 1/1/8/8 1/1/7/8 1/1/8/8 "
    "1/1/6/8 1/1/8/10 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/8 1/1/8/8 1/1/8/8 1/1/7/8 1/1/8/8 1/1/6/8 "
    "1/1/3/9 1/1/5/8 3/1/3/9 1/1/6/3 1/8/6/1 "
    "1/1/4/3 1/3/6/6 1/1/6/8 1/3/6/6 1/1/6/8 1/3/6/6 1/1/5/8 1/3/6/8 1/1/6/8 1/1/3/8 1/1/3/10 "
    "1/1/6/8 1/1/3/8 1/3/8/6 1/3/6/6 1/3/6/6 "
    "1/3/6/8 1/3/6/8 1/3/5/6 1/3/6/6 1/2/5/7 1/3/6/6 1/3/6/6 1/3/8/6 1/3/6/6 1/3/6/8 1/3/5/6 "
    "1/1/4/9 1/1/2/9 2/1/4/9 1/4/7/2";
// Same format and order as the table above: the first entry is code 32, so 'A' (65) is the 34th,
// 0/0/8/10. The space at the end of each string piece matters, because the compiler joins the
// pieces and two boxes would otherwise run together. An entry left out shifts all the codes after
// it.
const char* const outlined_boxes =
    "0/0/4/0 0/0/3/10 0/1/5/5 0/1/9/9 0/0/7/11 0/1/10/9 1/1/8/9 0/0/4/6 0/0/5/11 0/0/5/11 "
    "0/2/7/7 0/2/7/7 0/6/4/5 0/4/6/3 0/7/3/3 0/0/6/10 "
    "0/0/7/10 0/0/6/10 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/10 "
    "0/2/3/8 0/2/4/9 0/2/5/7 0/3/6/5 0/2/5/7 0/0/7/10 "
    "0/0/10/10 0/0/8/10 0/0/7/10 0/0/8/10 0/0/8/10 0/0/7/10 0/0/7/10 0/0/8/10 0/0/7/10 "
    "0/0/5/10 0/0/6/10 0/0/7/10 0/0/6/10 0/0/9/10 0/0/8/10 0/0/9/10 "
    "0/0/7/10 0/0/9/12 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/10 0/0/9/10 0/0/9/10 0/0/8/10 "
    "0/0/9/10 0/0/7/10 0/0/4/11 0/0/6/10 2/0/4/11 0/0/7/5 0/7/6/3 "
    "0/0/5/5 0/2/7/8 0/0/7/10 0/2/7/8 0/0/7/10 0/2/7/8 0/0/6/10 0/2/7/10 0/0/7/10 0/0/4/10 "
    "0/0/4/12 0/0/7/10 0/0/4/10 0/2/9/8 0/2/7/8 0/2/7/8 "
    "0/2/7/10 0/2/7/10 0/2/5/8 0/2/7/8 0/1/6/9 0/2/7/8 0/2/7/8 0/2/9/8 0/2/7/8 0/2/7/10 "
    "0/2/6/8 0/0/5/11 0/0/3/11 1/0/5/11 0/3/8/4";

// And of the cells 128..163: the marks over and under letters, the dotless i and j,
// the Latin letters that are no letter with a mark.
const char* const plain_art_boxes =
    "1/1/3/2 2/1/3/2 2/1/5/2 1/1/6/2 1/1/6/1 1/1/6/2 1/1/2/1 1/1/5/1 1/1/4/3 1/1/6/2 1/1/5/2 1/1/3/2 1/1/3/2 1/3/3/6 "
    "1/3/3/8 1/1/8/8 1/3/6/6 1/1/5/8 1/1/4/8 1/1/8/8 1/1/8/8 1/1/6/8 1/1/7/8 1/1/7/8 1/1/5/8 1/2/4/7 1/1/7/8 1/3/8/6 "
    "1/1/7/8 1/3/8/6 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/10 1/1/6/10 1/3/6/8";
// There are 36 entries, so the last one is code 163, the same bound the outline test uses for its
// loop.
const char* const outlined_art_boxes =
    "0/0/4/4 0/0/4/4 0/0/5/4 0/0/7/4 0/0/6/3 0/0/6/4 0/0/3/3 0/0/5/3 0/0/5/5 0/0/6/4 0/0/5/4 0/0/4/4 0/0/4/4 0/2/4/8 "
    "0/2/4/10 0/0/9/10 0/2/8/8 0/0/7/10 0/0/6/10 0/0/9/10 0/0/9/10 0/0/8/10 0/0/9/10 0/0/8/10 0/0/7/10 0/1/6/9 "
    "0/0/9/10 0/2/9/8 0/0/9/10 0/2/9/8 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/12 0/0/7/12 0/2/7/10";

// The position counts from the corner of the glyph's own cell, not from the corner of the atlas;
// expect_glyphs adds the cell's origin.
struct Box {
    i32 left, top, w, h;
};

// Free what a test decoded when it ends (the sanitizer build checks for leaks).
struct FreeBitmapAtEnd {
    // A pointer is kept, not a copy, so the guard can be set up before the decoder fills in the
    // bitmap and still sees the final pixels. An ASSERT that fails returns from the test, and the
    // destructor runs then as well.
    Bitmap* b;
    ~FreeBitmapAtEnd() {
        if (b->pixels) os_free(b->pixels);
    }
};
struct FreeFontAtEnd {
    Font* f;
    ~FreeFontAtEnd() {
        // The glyph array and the atlas pixels are two allocations and are freed separately.
        // Either may be null, as when the decoding failed.
        if (f->glyphs) os_free(f->glyphs);
        if (f->atlas.pixels) os_free(f->atlas.pixels);
    }
};

// 256 boxes: the printable ones and the art past them from the tables, the
// missing-glyph box elsewhere.
std::vector<Box> expected_boxes(const char* table, const char* art_table, Box missing) {
    // Start with the missing-glyph box everywhere, then overwrite the known codes. Left with it
    // are 0 to 31, 127 and 164 to 255.
    std::vector<Box> boxes(256, missing);
    for (auto [first, text] : {std::pair<int, const char*>{32, table}, {128, art_table}}) {
        std::istringstream in(text);
        std::string item;
        // The code counts up with each item read, so a box's place in the text alone decides which
        // glyph it describes.
        for (int code = first; in >> item; code++) {
            Box b{};
            // A result below 4 means a malformed entry. The fields that weren't read stay 0 from
            // the initializer.
            EXPECT_EQ(std::sscanf(item.c_str(), "%d/%d/%d/%d", &b.left, &b.top, &b.w, &b.h), 4);
            boxes[code] = b;
        }
    }
    return boxes;
}

// The size is passed along because PNG data contains zero bytes, so its end can't be found as with
// a C string. The result points into the array and owns nothing.
Str array_str(const unsigned char* data, i32 size) { return Str{size, (const char*)data}; }

// Pixels are stored row by row, and each is read as four bytes with red first and alpha last.
const u8* rgba(const Bitmap& b, i32 x, i32 y) { return (const u8*)&b.pixels[(size_t)y * b.width + x]; }
bool inked(const Bitmap& b, i32 x, i32 y) { return rgba(b, x, y)[3] != 0; }
// Alpha has to be 255 as well, otherwise a transparent pixel with zero colour would pass for the
// black of an outline.
bool is_grey(const Bitmap& b, i32 x, i32 y, int level) {
    const u8* p = rgba(b, x, y);
    return p[0] == level && p[1] == level && p[2] == level && p[3] == 255;
}

void expect_glyphs(const Font& font, const std::vector<Box>& boxes) {
    for (i32 g = 0; g < 256; g++) {
        const Glyph& gl = font.glyphs[g];
        const Box& b = boxes[g];
        // The atlas is a grid of 16 by 16 cells, each 12 pixels wide and high. 'A' is glyph 65,
        // thus column 1 and row 4, with its cell at 12,48. Its plain box 1/1/7/8 must then give x
        // 13, y 49, w 7, h 8 and y_offset 1.
        i32 cx = (g % 16) * 12, cy = (g / 16) * 12;
        SCOPED_TRACE("glyph " + std::to_string(g));
        EXPECT_EQ(gl.x, cx + b.left);
        EXPECT_EQ(gl.y, cy + b.top);
        EXPECT_EQ(gl.w, b.w);
        EXPECT_EQ(gl.h, b.h);
        // The glyph's box is cut down to its ink, so the distance from the top of the cell has to
        // be kept separately, or letters of different heights wouldn't line up.
        EXPECT_EQ(gl.y_offset, b.top);
    }
}

TEST(EmbeddedImages, PlainFontGlyphBoxesAndMetrics) {
    Font font = font_from_png(array_str(plain_font_png, plain_font_png_size), 1.0f);
    FreeFontAtEnd free_font{&font};
    ASSERT_NE(font.glyphs, nullptr);
    EXPECT_EQ(font.atlas.width, 192);
    EXPECT_EQ(font.atlas.height, 192);
    EXPECT_EQ(font.atlas.flags, BITMAP_TRANSPARENT);
    // The widest boxes in the tables are those of '%' and '@', 9 pixels each. The line height
    // below is the full cell, not the tallest ink.
    EXPECT_EQ(font.max_width, 9);
    EXPECT_EQ(font.line_height, 12);
    EXPECT_EQ(font.spacing, 1);
    expect_glyphs(font, expected_boxes(plain_boxes, plain_art_boxes, Box{1, 1, 7, 8}));
    // The space has no ink to measure, yet it needs a width, or words would run together.
    EXPECT_EQ(font.glyphs[32].w, 4);
    EXPECT_EQ(font.glyphs[32].h, 0);

    // Every drawable glyph is white; the swatch cells carry their colours in order.
    static const u8 swatch[13][3] = {{255, 0, 0},     {0, 255, 0},     {0, 0, 255},    {255, 255, 0}, {0, 255, 255},
                                     {255, 0, 255},   {0, 0, 0},       {10, 10, 10},   {50, 50, 50},  {100, 100, 100},
                                     {150, 150, 150}, {200, 200, 200}, {250, 250, 250}};
    static const u8 white[3] = {255, 255, 255};
    for (i32 g = 0; g < 256; g++) {
        i32 cx = (g % 16) * 12, cy = (g / 16) * 12;
        for (i32 y = cy; y < cy + 12; y++) {
            for (i32 x = cx; x < cx + 12; x++) {
                if (!inked(font.atlas, x, y)) continue;
                const u8* p = rgba(font.atlas, x, y);
                // Cells 240 to 252 match the 13 swatch rows, so glyph 246 must be swatch[6], the
                // black one. Cells 253 to 255 are held to white again.
                const u8* want = g >= 240 && g <= 252 ? swatch[g - 240] : white;
                // An ASSERT stops at the first wrong pixel; a wrong palette could otherwise report
                // thousands of them, as the atlas has 36864 pixels.
                ASSERT_TRUE(p[0] == want[0] && p[1] == want[1] && p[2] == want[2] && p[3] == 255)
                    << "glyph " << g << " at " << x << "," << y;
            }
        }
    }
}

TEST(EmbeddedImages, OutlinedFontGlyphBoxesAndOutline) {
    Font font = font_from_png(array_str(outlined_font_png, outlined_font_png_size), -1.0f);
    FreeFontAtEnd free_font{&font};
    ASSERT_NE(font.glyphs, nullptr);
    EXPECT_EQ(font.atlas.width, 192);
    EXPECT_EQ(font.atlas.height, 192);
    EXPECT_EQ(font.atlas.flags, BITMAP_TRANSPARENT);
    // One more than in the plain font: '%' and '@' are 10 pixels wide with their outline.
    EXPECT_EQ(font.max_width, 10);
    EXPECT_EQ(font.line_height, 12);
    EXPECT_EQ(font.spacing, -1);
    expect_glyphs(font, expected_boxes(outlined_boxes, outlined_art_boxes, Box{0, 0, 8, 10}));
    EXPECT_EQ(font.glyphs[32].w, 4);
    EXPECT_EQ(font.glyphs[32].h, 0);

    // In the drawable cells a pixel is black exactly when it is not a white stroke
    // and touches one side by side; nothing else is inked.
    for (i32 g = 0; g <= 163; g++) {
        i32 cx = (g % 16) * 12, cy = (g / 16) * 12;
        // Only strokes in the same cell count, so a neighbouring glyph can't call for an outline
        // here. The bounds are tested before the pixel is read, which also keeps x - 1 and y - 1
        // from leaving the atlas at its edge.
        auto white = [&](i32 x, i32 y) {
            return x >= cx && x < cx + 12 && y >= cy && y < cy + 12 && is_grey(font.atlas, x, y, 255);
        };
        for (i32 y = cy; y < cy + 12; y++) {
            for (i32 x = cx; x < cx + 12; x++) {
                if (white(x, y)) continue;
                // Diagonal neighbours are left out on purpose of the rule: next to a lone stroke
                // at 20,50 the pixel 19,50 must be black, while 19,49 must stay transparent.
                bool touches = white(x - 1, y) || white(x + 1, y) || white(x, y - 1) || white(x, y + 1);
                bool black = is_grey(font.atlas, x, y, 0);
                ASSERT_TRUE(touches ? black : !inked(font.atlas, x, y)) << "glyph " << g << " at " << x << "," << y;
            }
        }
    }
}

// ---- PNG layout -----------------------------------------------------------------

struct Chunk {
    std::string type;
    std::string data;
};

// The CRC-32 that PNG uses, worked out bit by bit: it starts with all bits set and is inverted at
// the end. The bytes are taken as unsigned char, since a negative char would spread its sign into
// the upper bits.
u32 crc32_of(const std::string& bytes) {
    u32 crc = 0xffffffffu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // 0u - (crc & 1) is a mask: all ones if the low bit is set, otherwise 0. The polynomial is
        // thus mixed in only when a set bit is shifted out.
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first, so 00 00 00 c0 is 192. Each char goes
// through u8 before it is widened, because c0 as a signed char would become ffffffc0. The caller
// makes sure that four bytes are there.
u32 be32(const std::string& s, size_t at) {
    return (u32)(u8)s[at] << 24 | (u32)(u8)s[at + 1] << 16 | (u32)(u8)s[at + 2] << 8 | (u8)s[at + 3];
}

// The chunks of a PNG file; fails the test on a bad signature, length or checksum.
std::vector<Chunk> png_chunks(const std::string& png) {
    std::vector<Chunk> chunks;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    size_t at = 8;
    // A chunk takes at least 12 bytes: four each for length, type and checksum. With its data it
    // takes 12 + len.
    while (at + 12 <= png.size()) {
        u32 len = be32(png, at);
        // A length that reaches past the end stops the walk before anything is cut out; at then
        // falls short of the size, and the check after the loop reports it.
        if (at + 12 + len > png.size()) break;
        Chunk c{png.substr(at + 4, 4), png.substr(at + 8, len)};
        // The checksum covers type and data but not the length field, hence the start at at + 4
        // and the 4 + len bytes. For an IEND chunk with no data that is just the four letters of
        // its name.
        EXPECT_EQ(be32(png, at + 8 + len), crc32_of(png.substr(at + 4, 4 + len))) << c.type;
        chunks.push_back(c);
        at += 12 + len;
    }
    EXPECT_EQ(at, png.size()) << "bytes after the last chunk";
    return chunks;
}

struct PngCase {
    const char* name;
    const unsigned char* data;
    i32 size;
    u32 width, height;
    std::vector<int> palette;  // r, g, b per entry
    int transparent;           // leading entries with alpha 0
};

TEST(EmbeddedImages, PngsAreFourBitIndexedWithTheirPalettes) {
    // Thirteen colours of three values each, in the order of the swatch cells 240 to 252.
    const std::vector<int> swatch = {255, 0,   0,   0,   255, 0,   0,   0,   255, 255, 255, 0,   0,
                                     255, 255, 255, 0,   255, 0,   0,   0,   10,  10,  10,  50,  50,
                                     50,  100, 100, 100, 150, 150, 150, 200, 200, 200, 250, 250, 250};
    // Entry 0 is the transparent background and entry 1 the white of the strokes. With the
    // swatches that makes 15 entries, which fit the 16 that four bits can address.
    std::vector<int> plain = {0, 0, 0, 255, 255, 255};
    plain.insert(plain.end(), swatch.begin(), swatch.end());
    // Background, black outline, white stroke. The swatch black at values 18 to 20 is skipped
    // because entry 1 already supplies that colour, so this palette has 15 entries as well.
    std::vector<int> outlined = {0, 0, 0, 0, 0, 0, 255, 255, 255};
    outlined.insert(outlined.end(), swatch.begin(), swatch.begin() + 18);  // without the black
    outlined.insert(outlined.end(), swatch.begin() + 21, swatch.end());
    // The icon sheet's palette begins with three blacks. The first two are transparent and the
    // third is opaque, and only tRNS tells them apart.
    const PngCase cases[] = {
        {"plain font", plain_font_png, plain_font_png_size, 192, 192, plain, 1},
        {"outlined font", outlined_font_png, outlined_font_png_size, 192, 192, outlined, 1},
        {"icon sheet",
         icon_sheet_png,
         icon_sheet_png_size,
         113,
         23,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 210, 210, 210, 255, 255, 255, 135, 135, 135},
         2},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Chunk> chunks = png_chunks(std::string((const char*)c.data, (size_t)c.size));
        // Five is the least such a file can have: IHDR, PLTE, tRNS, IDAT and IEND. The ASSERT also
        // keeps front() and back() from being used on an empty list.
        ASSERT_GE(chunks.size(), 5u);
        EXPECT_EQ(chunks.front().type, "IHDR");
        EXPECT_EQ(chunks.back().type, "IEND");
        const std::string& ihdr = chunks.front().data;
        ASSERT_EQ(ihdr.size(), 13u);
        EXPECT_EQ(be32(ihdr, 0), c.width);
        EXPECT_EQ(be32(ihdr, 4), c.height);
        // The length 5 is given because the literal holds zero bytes, at the first of which it
        // would otherwise end.
        EXPECT_EQ(ihdr.substr(8), std::string("\x04\x03\x00\x00\x00", 5));  // 4 bits, palette, no interlace

        const Chunk* plte = nullptr;
        const Chunk* trns = nullptr;
        for (const Chunk& ch : chunks) {
            if (ch.type == "PLTE") plte = &ch;
            if (ch.type == "tRNS") trns = &ch;
        }
        ASSERT_NE(plte, nullptr);
        ASSERT_NE(trns, nullptr);
        std::vector<int> palette(plte->data.begin(), plte->data.end());
        // Where char is signed, the byte ff arrives as -1; the mask turns it back into 255.
        for (int& v : palette) v &= 0xff;
        EXPECT_EQ(palette, c.palette);
        // Entries past the end of tRNS are opaque, so only the named ones may be
        // listed as 0 and any further entry must say 255.
        ASSERT_GE((int)trns->data.size(), c.transparent);
        for (size_t i = 0; i < trns->data.size(); i++)
            EXPECT_EQ((u8)trns->data[i], (int)i < c.transparent ? 0 : 255) << "entry " << i;
    }
}

TEST(EmbeddedImages, CommittedPngFilesMatchTheEmbeddedArrays) {
    const struct {
        const char* file;
        const unsigned char* data;
        i32 size;
    } files[] = {{"plain_font.png", plain_font_png, plain_font_png_size},
                 {"outlined_font.png", outlined_font_png, outlined_font_png_size},
                 {"icon_sheet.png", icon_sheet_png, icon_sheet_png_size}};
    for (const auto& f : files) {
        // Binary mode keeps line-end bytes as they are; the PNG signature itself contains some. A
        // file that can't be opened yields an empty string, so the comparison fails and names it.
        std::ifstream in(std::string(TARNWICK_SOURCE_DIR) + "/assets/" + f.file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, std::string((const char*)f.data, (size_t)f.size)) << f.file;
    }
}

// ---- icon sheet ---------------------------------------------------------------

TEST(EmbeddedImages, IconSheetHasInkExactlyInItsRectangles) {
    // Zeroed so that the guard finds a null pointer if the decoder fails before it sets the
    // pixels.
    Bitmap sheet{};
    FreeBitmapAtEnd free_sheet{&sheet};
    ASSERT_EQ(image_from_png(&sheet, array_str(icon_sheet_png, icon_sheet_png_size)), PNG_OK);
    // The loops below use 113 and 23 as fixed numbers, so a sheet of another size must end the
    // test here.
    ASSERT_EQ(sheet.width, 113);
    ASSERT_EQ(sheet.height, 23);
    EXPECT_EQ(sheet.flags, BITMAP_TRANSPARENT);

    struct Icon {
        const char* name;
        Rect rect;
        Rect ink;  // the tight box of its inked pixels
    };
    // An icon's rectangle is normally its ink box as well. The check mark is the exception and
    // spells out a tight box of its own.
    const Icon icons[] = {
        {"app", ICON_APP, ICON_APP},
        {"pin", ICON_PIN, ICON_PIN},
        {"minimize", ICON_MINIMIZE, ICON_MINIMIZE},
        {"windowize", ICON_WINDOWIZE, ICON_WINDOWIZE},
        {"maximize", ICON_MAXIMIZE, ICON_MAXIMIZE},
        {"fullscreen", ICON_FULLSCREEN, ICON_FULLSCREEN},
        {"close", ICON_CLOSE, ICON_CLOSE},
        {"delete row", ICON_DELETE_ROW, ICON_DELETE_ROW},
        {"unchecked", ICON_UNCHECKED, ICON_UNCHECKED},
        {"checked", ICON_CHECKED, Rect{45, 16, 9, 7}},
    };
    // Records the pixels that lie in some icon's rectangle, whether inked or not, so that the last
    // loop can find ink outside all of them.
    std::vector<bool> covered((size_t)113 * 23, false);
    bool app_colours[4] = {};  // black, grey 135, grey 210, white
    for (const Icon& icon : icons) {
        SCOPED_TRACE(icon.name);
        Rect r = icon.rect;
        // The start values lie outside the sheet on the wrong side, so the first inked pixel
        // replaces all four. A rectangle without ink keeps them and fails the checks below.
        i32 left = 1000, right = -1, top = 1000, bottom = -1;
        for (i32 y = r.y; y < r.y + r.h; y++) {
            for (i32 x = r.x; x < r.x + r.w; x++) {
                covered[(size_t)y * 113 + x] = true;
                if (!inked(sheet, x, y)) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                // The application icon is recognised by its position. It alone may use greys and
                // black; the other icons must be pure white.
                if (r.x == ICON_APP.x && r.y == ICON_APP.y) {
                    const int levels[4] = {0, 135, 210, 255};
                    bool known = false;
                    for (int k = 0; k < 4; k++) {
                        // Notes that the pixel has an allowed colour and also which of the four it
                        // was, so that the check after the loop can demand that each one occurs.
                        if (is_grey(sheet, x, y, levels[k])) app_colours[k] = known = true;
                    }
                    EXPECT_TRUE(known) << x << "," << y;
                } else {
                    EXPECT_TRUE(is_grey(sheet, x, y, 255)) << "white only, at " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(left, icon.ink.x);
        EXPECT_EQ(top, icon.ink.y);
        // Both ends are inclusive, hence the + 1: the check mark's ink from column 45 to 53 is 9
        // wide.
        EXPECT_EQ(right - left + 1, icon.ink.w);
        EXPECT_EQ(bottom - top + 1, icon.ink.h);
    }
    for (int k = 0; k < 4; k++) EXPECT_TRUE(app_colours[k]) << "application icon colour " << k;
    for (i32 y = 0; y < 23; y++)
        for (i32 x = 0; x < 113; x++)
            EXPECT_TRUE(covered[(size_t)y * 113 + x] || !inked(sheet, x, y)) << "stray ink at " << x << "," << y;
}

TEST(EmbeddedImages, IconPicturesHaveTheirShapes) {
    Bitmap sheet{};
    FreeBitmapAtEnd free_sheet{&sheet};
    ASSERT_EQ(image_from_png(&sheet, array_str(icon_sheet_png, icon_sheet_png_size)), PNG_OK);
    // A rectangle without area counts as filled, and as empty in the next helper too, so the sizes
    // worked out below must be positive for a check to mean something.
    auto filled = [&](Rect r) {
        for (i32 y = r.y; y < r.y + r.h; y++)
            for (i32 x = r.x; x < r.x + r.w; x++)
                if (!inked(sheet, x, y)) return false;
        return true;
    };
    auto empty = [&](Rect r) {
        for (i32 y = r.y; y < r.y + r.h; y++)
            for (i32 x = r.x; x < r.x + r.w; x++)
                if (inked(sheet, x, y)) return false;
        return true;
    };
    const Rect m = ICON_MAXIMIZE;
    EXPECT_TRUE(filled(ICON_MINIMIZE)) << "the bar";
    EXPECT_TRUE(filled(ICON_UNCHECKED)) << "the dash";
    EXPECT_TRUE(filled(Rect{m.x, m.y, m.w, 2}) && filled(Rect{m.x, m.y + m.h - 1, m.w, 1}) &&
                filled(Rect{m.x, m.y, 1, m.h}) && filled(Rect{m.x + m.w - 1, m.y, 1, m.h}))
        << "a frame with a two-pixel top";
    // The inside starts below the two-pixel top and ends above the one-pixel bottom, which takes 3
    // from the height. The two sides take 2 from the width.
    EXPECT_TRUE(empty(Rect{m.x + 1, m.y + 2, m.w - 2, m.h - 3})) << "an open frame";

    // Windowed: the front frame at the lower left, the back one peeking out above it.
    const Rect wz = ICON_WINDOWIZE;
    // Two-pixel samples at opposite corners are enough to pin the direction: ink at the lower left
    // and upper right, none at the upper left and lower right.
    EXPECT_TRUE(filled(Rect{wz.x, wz.y + wz.h - 1, 2, 1}) && filled(Rect{wz.x + wz.w - 2, wz.y, 2, 1}));
    EXPECT_TRUE(empty(Rect{wz.x, wz.y, 2, 2}) && empty(Rect{wz.x + wz.w - 2, wz.y + wz.h - 2, 2, 2}));

    // Fullscreen: a filled screen above a stand narrower than the screen.
    const Rect f = ICON_FULLSCREEN;
    EXPECT_TRUE(filled(Rect{f.x, f.y, f.w, 8}));
    // The bottom row is sampled only in columns 6 and 7 and in the two outermost pixels at each
    // end, so the stand's exact width is left open.
    EXPECT_TRUE(filled(Rect{f.x + 6, f.y + f.h - 1, 2, 1}));
    EXPECT_TRUE(empty(Rect{f.x, f.y + f.h - 1, 2, 1}) && empty(Rect{f.x + f.w - 2, f.y + f.h - 1, 2, 1}));

    // The crosses ink both diagonals and leave the middle of each edge free.
    for (Rect c : {ICON_CLOSE, ICON_DELETE_ROW}) {
        // One index runs along both width and height, so these icons have to be square. With i = 0
        // the two checks look at the top left and top right corners.
        for (i32 i = 0; i < c.w; i++) {
            EXPECT_TRUE(inked(sheet, c.x + i, c.y + i)) << c.x << " diagonal " << i;
            EXPECT_TRUE(inked(sheet, c.x + c.w - 1 - i, c.y + i)) << c.x << " diagonal " << i;
        }
        EXPECT_FALSE(inked(sheet, c.x + c.w / 2, c.y)) << c.x;
        EXPECT_FALSE(inked(sheet, c.x, c.y + c.h / 2)) << c.x;
    }

    // The check mark: its short arm down the left, its long arm up to the top right.
    const Rect k = ICON_CHECKED;
    // This spare column at the left is why the icon's rectangle and its ink box differ in the test
    // above.
    EXPECT_TRUE(empty(Rect{k.x, k.y, 1, k.h}));
    // The tip of the long arm sits right in the corner, so the rectangle has no spare room at the
    // top or on the right.
    EXPECT_TRUE(inked(sheet, k.x + k.w - 1, k.y));
    EXPECT_TRUE(empty(Rect{k.x, k.y, 4, 2})) << "nothing at the top left";
    EXPECT_TRUE(empty(Rect{k.x + k.w - 3, k.y + k.h - 2, 3, 2})) << "nothing at the bottom right";
}

}  // namespace
