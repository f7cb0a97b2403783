// Drawing primitives: clipping, the three copy modes, fading and the blend rule.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/bitmap.h"

namespace {

// Owns the pixels that the drawing code reaches through bitmap.pixels. A move keeps that pointer
// good because the vector hands over its buffer, but a copy would still point into the original's
// store.
struct TestBitmap {
    std::vector<u32> store;
    Bitmap bitmap;
    TestBitmap(i32 w, i32 h, u32 fill, u8 flags = 0) : store((size_t)w * h, fill) {
        bitmap.width = w;
        bitmap.height = h;
        bitmap.pixels = store.data();
        bitmap.capacity = bitmap_capacity(w, h);
        bitmap.flags = flags;
    }
    // Rows follow each other without padding, so in a bitmap 10 wide (3, 2) is element 23. x and y
    // must lie inside the bitmap.
    u32& at(i32 x, i32 y) { return store[(size_t)y * bitmap.width + x]; }
    Rect all() const { return Rect{0, 0, bitmap.width, bitmap.height}; }
};

// Every pixel: c inside r, the untouched fill elsewhere.
void expect_only_rect(TestBitmap& b, Rect r, u32 c, u32 fill) {
    for (i32 y = 0; y < b.bitmap.height; y++) {
        for (i32 x = 0; x < b.bitmap.width; x++) {
            // Right and bottom edges are exclusive: Rect{2, 3, 5, 4} covers columns 2..6 and rows
            // 3..6. An empty r matches no pixel, which is how the tests below ask for an unchanged
            // bitmap.
            bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
            ASSERT_EQ(b.at(x, y), inside ? c : fill) << "at " << x << "," << y;
        }
    }
}

TEST(BlendOver, MatchesTheReferenceColours) {
    struct Case {
        u32 src, dst, expected;
    };
    // In the first case alpha 0x32 is 50, and (50 x 255 + 205 x 85) / 255 = 118 = 0x76. The last
    // case has two half-transparent colours: the alpha becomes 128 + 127 x 128 / 255 = 191 (0xbf),
    // and each colour is weighted by its share of that alpha.
    const Case cases[] = {
        {0x32ffffff, 0xff555555, 0xff767676}, {0x28ffffff, 0xff373737, 0xff565656},
        {0xdcffffff, 0xff414141, 0xffe4e4e4}, {0x3cffffff, 0xff414141, 0xff6d6d6d},
        {0xc8ffffff, 0xff373737, 0xffd3d3d3}, {0x96ffffff, 0xff373737, 0xffacacac},
        {0x80ff0000, 0x800000ff, 0xbfaa0054},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blend_over(c.src, c.dst), c.expected) << std::hex << c.src << " over " << c.dst;
        // The blended fill reaches the same result through the same rule.
        TestBitmap b(1, 1, c.dst);
        draw_rect_blended(&b.bitmap, b.all(), b.all(), c.src);
        EXPECT_EQ(b.at(0, 0), c.expected);
    }
}

TEST(BlendOver, KeepsEachChannelInPlace) {
    // Pure blue over opaque black at alpha 128: only the blue byte moves.
    EXPECT_EQ(blend_over(0x800000ff, 0xff000000), 0xff000080u);
    // The same check for red: a swap of the red and blue bytes would pass with the greys above but
    // not here.
    EXPECT_EQ(blend_over(0x80ff0000, 0xff000000), 0xff800000u);
}

TEST(DrawRect, EmptyOrOutsideRectanglesChangeNothing) {
    // In order: no width, negative height, right of the bitmap, ending at x = -4 before its left
    // edge, and starting at y = 8, just below the last row.
    const Rect cases[] = {{2, 2, 0, 3}, {2, 2, 3, -1}, {20, 0, 4, 4}, {-9, 1, 5, 5}, {0, 8, 4, 4}};
    for (Rect r : cases) {
        TestBitmap b(8, 8, 0xff101010);
        draw_rect(&b.bitmap, Rect{0, 0, 8, 8}, r, 0xffabcdef);
        draw_rect_blended(&b.bitmap, Rect{0, 0, 8, 8}, r, 0x80abcdef);
        expect_only_rect(b, Rect{0, 0, 0, 0}, 0, 0xff101010);
    }
}

TEST(DrawRect, IsCutToTheClipOnEverySide) {
    TestBitmap b(10, 10, 0xff000000);
    // The colour's alpha of 0x12 must arrive unchanged, because draw_rect stores the value and
    // does not blend it.
    draw_rect(&b.bitmap, Rect{2, 3, 5, 4}, Rect{0, 0, 10, 10}, 0x12345678);
    expect_only_rect(b, Rect{2, 3, 5, 4}, 0x12345678, 0xff000000);

    TestBitmap c(10, 10, 0xff000000);
    // The clip spans x 2..6 and y 3..6, the rectangle x 5..14 and y 1..3. They share x 5..6 in row
    // 3, hence the 2 x 1 result.
    draw_rect(&c.bitmap, Rect{2, 3, 5, 4}, Rect{5, 1, 10, 3}, 0xff00ff00);
    expect_only_rect(c, Rect{5, 3, 2, 1}, 0xff00ff00, 0xff000000);
}

TEST(DrawRectBlended, OpaqueAndInvisibleColoursTakeTheShortPaths) {
    TestBitmap a(4, 4, 0xff202020), b(4, 4, 0xff202020);
    draw_rect(&a.bitmap, a.all(), Rect{1, 1, 2, 2}, 0xff5a5a5a);
    draw_rect_blended(&b.bitmap, b.all(), Rect{1, 1, 2, 2}, 0xff5a5a5a);
    EXPECT_EQ(a.store, b.store);

    TestBitmap c(4, 4, 0xff202020);
    // Alpha 0 must leave the pixels alone even though the colour bytes are white.
    draw_rect_blended(&c.bitmap, c.all(), c.all(), 0x00ffffff);
    expect_only_rect(c, Rect{0, 0, 0, 0}, 0, 0xff202020);
}

TEST(DrawRectBlended, TransparentPixelsTakeTheSourceAsItIs) {
    TestBitmap b(2, 1, 0);
    b.at(1, 0) = 0xff000000;
    // The first pixel has alpha 0 and ends up with the source's own alpha of 0x40; the second is
    // opaque and goes through the blend rule.
    draw_rect_blended(&b.bitmap, b.all(), b.all(), 0x40c08020);
    EXPECT_EQ(b.at(0, 0), 0x40c08020u);
    EXPECT_EQ(b.at(1, 0), blend_over(0x40c08020, 0xff000000));
}

TEST(DrawRectOutline, FramesLargeRectanglesAndFillsThinOnes) {
    TestBitmap thin(6, 8, 0);
    // At a width of 2 the left and right edges already touch, so the outline has no interior to
    // leave open.
    draw_rect_outline(&thin.bitmap, thin.all(), Rect{1, 1, 2, 5}, 0xffffffff);
    expect_only_rect(thin, Rect{1, 1, 2, 5}, 0xffffffff, 0);

    TestBitmap frame(7, 7, 0);
    draw_rect_outline(&frame.bitmap, frame.all(), Rect{1, 1, 5, 4}, 0xffffffff);
    for (i32 y = 0; y < 7; y++) {
        for (i32 x = 0; x < 7; x++) {
            bool in = x >= 1 && x <= 5 && y >= 1 && y <= 4;
            // Only columns 2..4 of rows 2..3 are interior and must keep the fill.
            bool edge = in && (x == 1 || x == 5 || y == 1 || y == 4);
            EXPECT_EQ(frame.at(x, y), edge ? 0xffffffffu : 0u) << x << "," << y;
        }
    }
}

// A 4 x 2 source whose pixels are all different.
TestBitmap make_source(u8 flags) {
    TestBitmap s(4, 2, 0, flags);
    // The multiplication repeats one number in all three colour bytes, so pixel (x, y) is the
    // opaque grey y * 4 + x + 1, and a wrong row or column shows up as a wrong value.
    for (i32 i = 0; i < 8; i++) s.store[i] = 0xff000000u | (u32)(i + 1) * 0x010101u;
    return s;
}

TEST(DrawBitmap, ANegativeSourceStartNarrowsWithoutMovingTheTarget) {
    TestBitmap src = make_source(0);
    TestBitmap dst(10, 4, 0xff000000);
    // If the target moved along with the three trimmed columns, the copy would land at x = 5..7
    // instead.
    draw_bitmap(&dst.bitmap, dst.all(), &src.bitmap, Rect{-3, 0, 6, 2}, 2, 1);
    // Six columns asked from x = -3: columns 0..2 of the source land at x = 2..4.
    for (i32 y = 0; y < 4; y++) {
        for (i32 x = 0; x < 10; x++) {
            u32 expected = 0xff000000;
            if (y >= 1 && y <= 2 && x >= 2 && x <= 4) expected = src.at(x - 2, y - 1);
            EXPECT_EQ(dst.at(x, y), expected) << x << "," << y;
        }
    }
}

TEST(DrawBitmap, TheClipMovesTheSourceStart) {
    TestBitmap src = make_source(0);
    TestBitmap dst(10, 4, 0xff000000);
    // Destination x = 1 clipped at x = 3 skips two source columns; the clip's
    // bottom keeps only the first row.
    draw_bitmap(&dst.bitmap, Rect{3, 0, 10, 2}, &src.bitmap, Rect{0, 0, 4, 2}, 1, 1);
    for (i32 x = 0; x < 10; x++) {
        // Target column 3 shows source column 2 and target column 4 shows column 3; the clip hides
        // the first two.
        u32 expected = (x == 3 || x == 4) ? src.at(x - 1, 0) : 0xff000000;
        EXPECT_EQ(dst.at(x, 1), expected) << x;
        EXPECT_EQ(dst.at(x, 2), 0xff000000u) << x;
    }
}

TEST(DrawBitmap, EachSourceFlagSelectsItsMode) {
    const u32 under = 0xff404040;
    // The alphas are 127, 128, 0 and 192, so the first two lie on either side of the alpha test's
    // limit.
    const u32 pixels[4] = {0x7fffffff, 0x80aabbcc, 0x00123456, 0xc0102030};
    struct Case {
        u8 flags;
        u32 expected[4];
    };
    const Case cases[] = {
        // Opaque copy: all four bytes, whatever the alpha.
        {0, {pixels[0], pixels[1], pixels[2], pixels[3]}},
        // Alpha test at 128, the alpha is copied too.
        {BITMAP_TRANSPARENT, {under, pixels[1], under, pixels[3]}},
        // Blending.
        {BITMAP_TRANSPARENT | BITMAP_TRANSLUCENT,
         {blend_over(pixels[0], under), blend_over(pixels[1], under), under, blend_over(pixels[3], under)}},
    };
    for (const Case& c : cases) {
        TestBitmap src(4, 1, 0, c.flags);
        for (int i = 0; i < 4; i++) src.store[i] = pixels[i];
        TestBitmap dst(4, 1, under);
        draw_bitmap(&dst.bitmap, dst.all(), &src.bitmap, src.all(), 0, 0);
        for (int i = 0; i < 4; i++) EXPECT_EQ(dst.store[i], c.expected[i]) << int(c.flags) << " " << i;
    }
}

TEST(DrawBitmap, TranslucentSourceOverTransparentDestinationCopies) {
    // The flags ask for blending, yet a destination with alpha 0 has no colour to mix in, so the
    // source pixel is expected bit for bit.
    TestBitmap src(1, 1, 0x40ff8000, BITMAP_TRANSPARENT | BITMAP_TRANSLUCENT);
    TestBitmap dst(1, 1, 0x00000000);
    draw_bitmap(&dst.bitmap, dst.all(), &src.bitmap, src.all(), 0, 0);
    EXPECT_EQ(dst.at(0, 0), 0x40ff8000u);
}

TEST(BlitBitmapFaded, ScalesTheSourceAlpha) {
    TestBitmap src(2, 1, 0, BITMAP_TRANSPARENT);
    src.store[0] = 0xffffffff;
    src.store[1] = 0x00ffffff;
    TestBitmap dst(2, 1, 0xff505050);
    blit_bitmap_faded(&dst.bitmap, &src.bitmap, src.all(), 0, 0, 0.6f);
    EXPECT_EQ(dst.at(0, 0), blend_over(0x99ffffff, 0xff505050));  // 255 x 0.6 = 153
    // Each colour byte is (153 x 255 + 102 x 80) / 255 = 185 = 0xb9. The fixed value also catches
    // an error that blend_over would otherwise repeat on both sides of the check above.
    EXPECT_EQ(dst.at(0, 0), 0xffb9b9b9u);
    EXPECT_EQ(dst.at(1, 0), 0xff505050u);

    // Onto a transparent pixel the faded source is stored as it is.
    TestBitmap clear(1, 1, 0);
    blit_bitmap_faded(&clear.bitmap, &src.bitmap, Rect{0, 0, 1, 1}, 0, 0, 0.6f);
    EXPECT_EQ(clear.at(0, 0), 0x99ffffffu);
}

TEST(BlitBitmapFaded, NoOpacityDrawsNothingAndFullOpacityUsesTheFlags) {
    TestBitmap src(1, 1, 0x7fffffff, BITMAP_TRANSPARENT);
    for (f32 o : {0.0f, -0.5f}) {
        TestBitmap dst(1, 1, 0xff505050);
        blit_bitmap_faded(&dst.bitmap, &src.bitmap, src.all(), 0, 0, o);
        EXPECT_EQ(dst.at(0, 0), 0xff505050u) << o;
    }
    // At 1.0 (and above) the alpha test applies: alpha 127 is not copied.
    for (f32 o : {1.0f, 2.0f, std::nanf("")}) {
        TestBitmap dst(1, 1, 0xff505050);
        // NaN must act like full opacity. Ordered comparisons with NaN are false, so the way the
        // opacity check is written decides which path it takes. Blending at alpha 127 would change
        // the grey, so an unchanged pixel shows that the flags were used.
        blit_bitmap_faded(&dst.bitmap, &src.bitmap, src.all(), 0, 0, o);
        EXPECT_EQ(dst.at(0, 0), 0xff505050u) << o;
    }
    // Below 1.0 the flags are ignored and the pixel blends.
    TestBitmap dst(1, 1, 0xff505050);
    blit_bitmap_faded(&dst.bitmap, &src.bitmap, src.all(), 0, 0, 0.999f);
    // 127 x 0.999 is 126.87, cut down to 126 = 0x7e rather than rounded to 127.
    EXPECT_EQ(dst.at(0, 0), blend_over(0x7effffff, 0xff505050));
}

TEST(DrawBitmapFaded, ClipsBeforeFading) {
    TestBitmap src(3, 1, 0xffffffff, BITMAP_TRANSPARENT);
    TestBitmap dst(5, 1, 0xff000000);
    // Placed at x = 1 the source would cover columns 1..3, but the clip ends before column 2, so
    // one column is left. Its alpha is 255 x 0.5, cut down to 127 = 0x7f.
    draw_bitmap_faded(&dst.bitmap, Rect{0, 0, 2, 1}, &src.bitmap, src.all(), 1, 0, 0.5f);
    EXPECT_EQ(dst.at(0, 0), 0xff000000u);
    EXPECT_EQ(dst.at(1, 0), blend_over(0x7fffffff, 0xff000000));
    EXPECT_EQ(dst.at(2, 0), 0xff000000u);
}

TEST(BitmapCapacity, IsTheNextPowerOfTwo) {
    struct Case {
        i32 w, h, capacity;
    };
    // The capacity counts bytes at four per pixel: 750 x 500 needs 1500000 and rounds up to
    // 2097152. An exact power stays as it is (1 x 1 gives 4), and an empty area gives 1, which
    // keeps it apart from the 0 for an area that is too large.
    const Case cases[] = {
        {750, 500, 2097152}, {192, 192, 262144},      {0, 0, 1}, {0, 10, 1}, {1, 1, 4}, {2, 2, 16}, {3, 1, 16},
        {113, 23, 16384},    {16384, 16384, 1 << 30},
    };
    for (const Case& c : cases) EXPECT_EQ(bitmap_capacity(c.w, c.h), c.capacity) << c.w << "x" << c.h;
    // An area whose block could not be described in an i32 gives no capacity.
    EXPECT_EQ(bitmap_capacity(65535, 65535), 0);
}

TEST(RectIntersect, OverlapAndDisjoint) {
    // The left edge is max(0, 5) = 5 and the right min(10, 15) = 10; the top is max(0, -2) = 0 and
    // the bottom min(10, 3) = 3.
    Rect r = rect_intersect(Rect{0, 0, 10, 10}, Rect{5, -2, 10, 5});
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.w, 5);
    EXPECT_EQ(r.h, 3);
    Rect none = rect_intersect(Rect{0, 0, 4, 4}, Rect{4, 0, 4, 4});
    // Rectangles that merely touch share no pixel. The width may come out negative, so an empty
    // result is recognised by w <= 0, not by w == 0.
    EXPECT_LE(none.w, 0);
}

TEST(RectUnion, HoldsBothAndEmptyAddsNothing) {
    struct Case {
        Rect a, b, want;
    } cases[] = {
        {{0, 0, 10, 10}, {5, -2, 10, 5}, {0, -2, 15, 12}}, {{20, 30, 5, 5}, {0, 0, 1, 1}, {0, 0, 25, 35}},
        {{0, 0, 0, 0}, {3, 4, 5, 6}, {3, 4, 5, 6}},        {{3, 4, 5, 6}, {9, 9, 0, 7}, {3, 4, 5, 6}},
        {{3, 4, 5, 6}, {3, 4, 5, 6}, {3, 4, 5, 6}},
    };
    // The first pair spans x 0..15 and y -2..10, giving 15 x 12. The second pair lies apart, and
    // the union takes in the gap. A zero width alone makes {9, 9, 0, 7} empty, so its position
    // must not stretch the result.
    for (const Case& c : cases) {
        Rect r = rect_union(c.a, c.b);
        EXPECT_TRUE(r.x == c.want.x && r.y == c.want.y && r.w == c.want.w && r.h == c.want.h)
            << r.x << "," << r.y << "," << r.w << "," << r.h;
    }
}

}  // namespace
