// The pure helpers of base/ and the worker pool's piece split: UTF-8
// encoding, the letter-case fold, clamping, pieces of rows.
#include <gtest/gtest.h>

#include <string>

#include "base/ascii.h"
#include "rename/row_index.h"
#include "base/geometry.h"
#include "base/utf8.h"
#include "os/os.h"

namespace {

TEST(Utf8, EncodeGivesTheBytesTheWalkReadsBack) {
    // Apart from 0x24, the codes sit on both sides of each change in length and at the last code
    // point, so a limit that is off by one fails here: 0x7FF still takes two bytes, 0x800 needs
    // three.
    const struct {
        u32 code;
        const char* bytes;
    } cases[] = {
        {0x24, "\x24"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        char out[4];
        i32 n = utf8_encode(c.code, out);
        // The length is passed explicitly because a four-byte code fills the buffer and leaves no
        // room for a terminating zero.
        EXPECT_EQ(std::string(out, (size_t)n), c.bytes) << std::hex << c.code;
        u32 back = 0;
        EXPECT_EQ(utf8_next(out, n, 0, &back), n);
        EXPECT_EQ(back, c.code);
    }
}

TEST(Ascii, FoldChangesOnlyCapitalLetters) {
    for (int b = 0; b < 256; b++) {
        char c = (char)b;
        // The range check uses the int, since a byte from 128 up can turn negative as a char;
        // those bytes must come back unchanged.
        char want = (b >= 'A' && b <= 'Z') ? (char)(b + 32) : c;
        EXPECT_EQ(fold_byte(c), want) << b;
    }
}

// The row hashes fold eight bytes at once; they must fold exactly as
// fold_byte does, in the word-wide part and in the tail alike.
TEST(Ascii, RowHashesFoldByTheSameRule) {
    for (int b = 0; b < 256; b++) {
        for (int at : {0, 5, 8, 12}) {  // inside the first word, its end, the second word, the tail
            std::string text = "mixedCASEname.TXT";
            text[(size_t)at] = (char)b;
            std::string folded = text;
            for (char& c : folded) c = fold_byte(c);
            const u64 h = row_hash_bytes(row_hash_begin(), text.data(), (i64)text.size(), true);
            const u64 want = row_hash_bytes(row_hash_begin(), folded.data(), (i64)folded.size(), false);
            EXPECT_EQ(row_hash_end(h), row_hash_end(want)) << "byte " << b << " at " << at;
        }
    }
}

TEST(Geometry, Clamp) {
    const struct {
        i32 v, lo, hi, want;
    } cases[] = {
        {5, 0, 10, 5},          {-3, 0, 10, 0},        {11, 0, 10, 10}, {0, 0, 0, 0},
        {INT32_MIN, -1, 1, -1}, {INT32_MAX, -1, 1, 1}, {3, 0, -2, -2},  // an empty range: anything not below lo gives hi
        {-1, 0, -2, 0},
    };
    // With lo 0 and hi -2, the value -1 breaks both bounds and gives 0, so the lower bound wins.
    for (const auto& c : cases) EXPECT_EQ(clamp_i32(c.v, c.lo, c.hi), c.want) << c.v << " in " << c.lo << ".." << c.hi;
}

TEST(Pieces, EveryRowInExactlyOnePieceInOrder) {
    const struct {
        i32 count, piece, pieces;
    } cases[] = {
        {0, 4, 0},       {1, 4, 1}, {4, 4, 1},  {5, 4, 2},
        {1000, 1, 1000}, {7, 0, 7}, {7, -3, 7}, {INT32_MAX, 1 << 30, 2},  // no overflow on the way
        {-5, 4, 0},
    };
    for (const auto& c : cases) {
        // A piece size below 1 counts as 1, so 7 rows give 7 pieces. The loop below runs on this
        // count, so a mismatch ends the test.
        ASSERT_EQ(os_piece_count(c.count, c.piece), c.pieces) << c.count << " / " << c.piece;
        i64 next = 0;
        for (i32 k = 0; k < c.pieces; k++) {
            PieceRange r = os_piece_range(k, c.count, c.piece);
            EXPECT_EQ(r.begin, next) << "piece " << k << " of " << c.count << " / " << c.piece;
            EXPECT_GT(r.end, r.begin);
            EXPECT_LE((i64)r.end - r.begin, c.piece < 1 ? 1 : c.piece);
            next = r.end;
        }
        EXPECT_EQ(next, c.count > 0 ? c.count : 0);
    }
    // A task index past the last piece gets no rows.
    PieceRange past = os_piece_range(3, 10, 4);
    // Ten rows in pieces of four split into 0..3, 4..7 and 8..9, which makes index 3 the first one
    // past the end.
    EXPECT_EQ(past.begin, past.end);
}

}  // namespace
