// The painting pass and the element painters, on the headless window's back buffer.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "os/headless.h"
#include "os/input_state.h"
#include "paint/painters.h"
#include "rename/entries.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "render/bitmap.h"
#include "render/font.h"
#include "tests/golden_support.h"
#include "tests/test_support.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/layout.h"
#include "ui/ui_state.h"

namespace {

class Painters : public ::testing::Test {
protected:
    OsWindow* window = nullptr;

    void SetUp() override {
        reset_for_painting();
        window = os_window_create(750, 500, Str{0, ""}, OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->backbuffer.pixels, nullptr);
        ui.window_rect = Rect{0, 0, 750, 500};
        layout_all(750, 500);
    }
    void TearDown() override {
        reset_entry_list();
        headless_reset();
    }

    Bitmap* bb() { return &window->backbuffer; }
    u32 px(i32 x, i32 y) { return bb()->pixels[y * bb()->width + x]; }
    const Rect& rect(u16 slot) { return element_table[slot].rect; }
    // True when the painters are done with the rectangle (the frame cycle then clears it).
    bool paint(Rect dirty) {
        ui.dirty_rect = dirty;
        return paint_window(window);
    }
    void paint_all() { paint(Rect{0, 0, 750, 500}); }
    void fill(u32 c) {
        for (i32 i = 0; i < bb()->width * bb()->height; i++) bb()->pixels[i] = c;
    }
    // Count of pixels with colour c inside r.
    i32 count(Rect r, u32 c) {
        i32 n = 0;
        for (i32 y = r.y; y < r.y + r.h; y++)
            for (i32 x = r.x; x < r.x + r.w; x++) n += px(x, y) == c;
        return n;
    }
    void add_entries(i32 n) {
        for (i32 i = 0; i < n; i++) {
            FileEntry e;
            memset(&e, 0, sizeof e);
            e.id = i + 1;
            std::string name = "file_" + std::to_string(i) + ".txt";
            e.current_name = strbuf_from_bytes((i64)name.size(), name.data());
            e.new_name = strbuf_from_bytes((i64)name.size(), name.data());
            e.original_name = strbuf_from_bytes((i64)name.size(), name.data());
            array_push(&entry_list, sizeof(FileEntry), &e);
        }
    }
};

TEST_F(Painters, PresentsTheDirtyRectangleAndLeavesTheStateAlone) {
    EXPECT_TRUE(paint(Rect{0, 0, 10, 10}));
    ASSERT_EQ(headless.presents.count, 1);
    Rect p = headless.presents.items[0];
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.w, 9);
    EXPECT_EQ(p.h, 10);
    // Only the presented copy moves off column 0; the frame cycle clears dirty_rect.
    EXPECT_TRUE(ui.dirty_rect.x == 0 && ui.dirty_rect.y == 0 && ui.dirty_rect.w == 10 && ui.dirty_rect.h == 10);

    paint_all();
    ASSERT_EQ(headless.presents.count, 2);
    p = headless.presents.items[1];
    EXPECT_TRUE(p.x == 0 && p.y == 0 && p.w == 750 && p.h == 500);

    // A rectangle away from column 0 is presented as it is.
    paint(Rect{5, 0, 10, 500});
    p = headless.presents.items[2];
    EXPECT_TRUE(p.x == 5 && p.w == 10);

    // Nothing dirty: nothing painted or presented.
    fill(0xff010203);
    EXPECT_TRUE(paint(Rect{0, 0, 0, 0}));
    EXPECT_TRUE(paint(Rect{10, 10, 0, 40}));
    EXPECT_EQ(headless.presents.count, 3);
    EXPECT_EQ(px(20, 20), 0xff010203u);
}

TEST_F(Painters, NegativeDirtySizePaintsNothing) {
    fill(0xff010203);
    // Done with: the frame cycle clears it rather than keep it for ever.
    EXPECT_TRUE(paint(Rect{8, 180, 734, -88}));
    EXPECT_EQ(headless.presents.count, 0);
    EXPECT_EQ(count(Rect{0, 0, 750, 500}, 0xff010203), 750 * 500);
}

TEST_F(Painters, WithoutAUsableBackBufferNothingIsPaintedOrPresented) {
    // A block that did not grow with the window is smaller than its size.
    const i32 capacity = bb()->capacity;
    bb()->capacity = 750 * 500 * 4 - 4;
    fill(0xff010203);
    // Not done with: the rectangle stays dirty for when the buffer is back.
    EXPECT_FALSE(paint(Rect{0, 0, 750, 500}));
    EXPECT_EQ(headless.presents.count, 0);
    EXPECT_EQ(px(4, 250), 0xff010203u);
    bb()->capacity = capacity;

    os_backbuffer_free(window);
    EXPECT_FALSE(paint(Rect{0, 0, 750, 500}));
    EXPECT_EQ(headless.presents.count, 0);
}

TEST_F(Painters, OnlyTheDirtyRectangleChanges) {
    fill(0xff010203);
    // Half of the "Search" button.
    const Rect b = rect(SLOT_BUTTON_SEARCH_APPLY);
    Rect dirty = {b.x + b.w / 2, b.y - 3, 40, b.h + 6};
    paint(dirty);
    for (i32 y = 0; y < 500; y++) {
        for (i32 x = 0; x < 750; x++) {
            bool inside = x >= dirty.x && x < dirty.x + dirty.w && y >= dirty.y && y < dirty.y + dirty.h;
            if (!inside) {
                ASSERT_EQ(px(x, y), 0xff010203u) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(px(b.x + b.w - 2, b.y + 1), 0xff737373u);  // inner fill
    EXPECT_EQ(px(b.x + b.w - 1, b.y + 5), 0xff0a0a0au);  // dark right edge
}

TEST_F(Painters, AnElementOutsideTheDirtyRectangleSkipsItsChildren) {
    // Move the "Search" button (a child of the second box) out of its box,
    // over the red "Restore original names" button of the first box.
    element_table[SLOT_BUTTON_SEARCH_APPLY].rect = Rect{100, 50, 61, 22};
    paint(Rect{100, 50, 61, 22});
    EXPECT_EQ(px(101, 51), 0xffc36969u);  // the box was skipped with its children
    // Once the dirty rectangle also reaches the box, the button is painted.
    paint(Rect{100, 40, 340, 32});
    EXPECT_EQ(px(101, 51), 0xff737373u);
}

TEST_F(Painters, PaintsTheWindowFrameAndBackground) {
    fill(0xff010203);
    paint_all();
    EXPECT_EQ(px(0, 0), 0xff000000u);
    EXPECT_EQ(px(749, 250), 0xff000000u);
    EXPECT_EQ(px(1, 1), 0xff9b9b9bu);
    EXPECT_EQ(px(748, 498), 0xff9b9b9bu);
    EXPECT_EQ(px(4, 250), 0xff555555u);
    EXPECT_EQ(count(Rect{0, 0, 750, 500}, 0xff010203), 0);
}

TEST_F(Painters, BevelButtonHover) {
    const Rect b = rect(SLOT_BUTTON_SEARCH_APPLY);  // "Search"
    paint_all();
    EXPECT_EQ(px(b.x + 1, b.y + 1), 0xff737373u);
    std::vector<u32> label;
    for (i32 x = b.x + 10; x < b.x + 51; x++) label.push_back(px(x, b.y + 8));
    ui.hovered_element = SLOT_BUTTON_SEARCH_APPLY;
    paint_all();
    EXPECT_EQ(px(b.x + 1, b.y + 1), 0xff878787u);
    EXPECT_EQ(px(b.x, b.y), 0xffafafafu);            // light top-left
    EXPECT_EQ(px(b.x, b.y + 5), 0xffafafafu);        // light left
    EXPECT_EQ(px(b.x + b.w - 1, b.y), 0xff0a0a0au);  // dark top-right corner
    EXPECT_EQ(px(b.x, b.y + b.h - 1), 0xff0a0a0au);  // dark bottom-left corner
    EXPECT_EQ(px(b.x + 5, b.y + b.h - 1), 0xff0a0a0au);
    // The label stays at full opacity: its white pixels are unchanged.
    i32 white = 0;
    for (i32 i = 0; i < (i32)label.size(); i++) {
        if (label[i] == 0xffffffff) {
            white++;
            EXPECT_EQ(px(b.x + 10 + i, b.y + 8), 0xffffffffu);
        }
    }
    EXPECT_GT(white, 0);
}

TEST_F(Painters, SortTogglesShowTheCurrentMode) {
    sort_mode = SORT_OLD_NAME;
    ui.hovered_element = SLOT_TOGGLE_SORT_NEW_NAME;
    paint_all();
    const struct {
        u16 slot;
        u32 fill;
        bool full_label;
    } cases[] = {
        {SLOT_TOGGLE_SORT_ADDED, 0xff505050, false},
        {SLOT_TOGGLE_SORT_OLD_NAME, 0xff7d7d7d, true},
        {SLOT_TOGGLE_SORT_NEW_NAME, 0xff646464, false},
        {SLOT_TOGGLE_SORT_EXTENSION, 0xff505050, false},
    };
    for (const auto& c : cases) {
        const Rect r = rect(c.slot);
        EXPECT_EQ(px(r.x + 1, r.y + 1), c.fill) << c.slot;
        EXPECT_EQ(px(r.x, r.y), 0xff373737u) << c.slot;
        EXPECT_EQ(px(r.x + r.w - 1, r.y + r.h - 1), 0xff373737u) << c.slot;
        // A full-opacity label has pure white pixels, a faded one none.
        i32 white = count(Rect{r.x + 1, r.y + 1, r.w - 2, r.h - 2}, 0xffffffff);
        if (c.full_label) EXPECT_GT(white, 0) << c.slot;
        else EXPECT_EQ(white, 0) << c.slot;
    }
    ui.hovered_element = SLOT_TOGGLE_SORT_OLD_NAME;
    paint_all();
    EXPECT_EQ(px(rect(SLOT_TOGGLE_SORT_OLD_NAME).x + 1, rect(SLOT_TOGGLE_SORT_OLD_NAME).y + 1), 0xff8c8c8cu);
}

TEST_F(Painters, CheckBoxFollowsTheLock) {
    const Rect r = rect(SLOT_CHECKBOX_LOCK_EXTENSIONS);
    lock_extensions = 1;
    paint_all();
    EXPECT_EQ(px(r.x + 1, r.y + 1), 0xff505050u);
    EXPECT_EQ(px(r.x, r.y), 0xff373737u);
    EXPECT_EQ(px(r.x + 15, r.y + 15), 0xff373737u);
    i32 checked_white = count(Rect{r.x, r.y, 16, 16}, 0xffffffff);
    EXPECT_GT(checked_white, 0);
    EXPECT_GT(count(Rect{r.x + 16, r.y, r.w - 16, r.h}, 0xffffffff), 0);  // label

    lock_extensions = 0;
    ui.hovered_element = SLOT_CHECKBOX_LOCK_EXTENSIONS;
    paint_all();
    EXPECT_EQ(px(r.x + 1, r.y + 1), 0xff646464u);
    // The dash is faded, as is the label: no pure white anywhere.
    EXPECT_EQ(count(r, 0xffffffff), 0);
    EXPECT_GT(count(Rect{r.x + 4, r.y + 7, 8, 2}, blend_over(0x99ffffff, 0xff646464)), 0);
}

TEST_F(Painters, PinIsFadedWhenNotOnTop) {
    const Rect r = rect(SLOT_ALWAYS_ON_TOP);
    Rect pin = {r.x + 5, r.y + 4, 11, 11};
    ui.always_on_top = 0;
    paint_all();
    i32 faded = count(pin, 0xffb9b9b9);
    EXPECT_GT(faded, 0);
    EXPECT_EQ(count(pin, 0xffffffff), 0);
    ui.always_on_top = 1;
    paint_all();
    EXPECT_EQ(px(r.x + 1, r.y + 1), 0xff7d7d7du);
    EXPECT_EQ(count(pin, 0xffffffff), faded);
}

TEST_F(Painters, PinIsDrawnWholeWheneverItsButtonIsRepainted) {
    const Rect r = rect(SLOT_ALWAYS_ON_TOP);
    Rect pin = {r.x + 5, r.y + 4, 11, 11};
    fill(0xff010203);
    // The dirty rectangle touches only the button's left column: the fill is
    // not repainted under the pin, yet the pin is drawn over what was there.
    paint(Rect{r.x, r.y, 1, r.h});
    EXPECT_GT(count(pin, blend_over(0x99ffffff, 0xff010203)), 0);
    // Repainting only the close button skips the pin's button.
    fill(0xff010203);
    paint(rect(SLOT_CLOSE));
    EXPECT_EQ(count(pin, 0xff010203), 11 * 11);
}

TEST_F(Painters, FullscreenHidesTheTitleAndHandleOverlays) {
    const Rect move = rect(SLOT_WINDOW_MOVE);
    paint_all();
    EXPECT_GT(count(move, 0xffffffff), 0);  // title text
    const Rect handle = rect(SLOT_SCALE_BOTTOM_RIGHT);
    ui.hovered_element = SLOT_SCALE_BOTTOM_RIGHT;
    paint_all();
    EXPECT_EQ(px(handle.x + 8, handle.y + 8), blend_over(HOVER_OVERLAY, 0xff555555));

    ui.window_mode = WINDOW_MODE_FULLSCREEN;
    ui.hovered_element = SLOT_WINDOW_MOVE;
    paint_all();
    EXPECT_EQ(count(move, 0xff555555), move.w * move.h);
    ui.hovered_element = SLOT_SCALE_BOTTOM_RIGHT;
    paint_all();
    EXPECT_EQ(px(handle.x + 8, handle.y + 8), 0xff555555u);
    ui.hovered_element = SLOT_EDIT_RESIZER;
    paint_all();
    const Rect rs = rect(SLOT_EDIT_RESIZER);
    EXPECT_EQ(px(rs.x + 1, rs.y + 50), blend_over(HOVER_OVERLAY, 0xff555555));
}

// In a narrow window the move area ends before the title text would: the
// text is cut there and never runs under the pin button (white is the title's
// colour; a pin that is not on top is grey).
TEST_F(Painters, TitleIsClippedToTheMoveArea) {
    ui.always_on_top = 0;
    for (i32 w : {750, 400, 330, 300, 250}) {
        layout_all(w, 500);
        ui.window_rect = Rect{0, 0, w, 500};
        fill(0xff010203);
        paint_all();
        const Rect move = rect(SLOT_WINDOW_MOVE);
        const Rect pin = rect(SLOT_ALWAYS_ON_TOP);
        ASSERT_LE(move.x + move.w, pin.x) << w;
        EXPECT_EQ(count(pin, 0xffffffff), 0) << w;
        // Up to the next element of the bar: "Add files..." where there is room for it.
        const Rect add = rect(SLOT_BUTTON_ADD_FILES);
        const i32 next = add.w > 0 ? add.x : pin.x;
        ASSERT_LE(move.x + move.w, next) << w;
        const Rect beyond = {move.x + move.w, move.y, next - (move.x + move.w), move.h};
        EXPECT_EQ(count(beyond, 0xffffffff), 0) << w;
        if (move.w > 40) {
            EXPECT_GT(count(move, 0xffffffff), 0) << w;  // what fits is still drawn
        }
    }
}

TEST_F(Painters, TitleHoverAndSpacing) {
    const Rect move = rect(SLOT_WINDOW_MOVE);
    ui.hovered_element = SLOT_WINDOW_MOVE;
    paint_all();
    EXPECT_EQ(px(move.x + 300, move.y + 2), blend_over(HOVER_OVERLAY, 0xff555555));
    EXPECT_EQ(ui_font.spacing, 1);  // set back after the title
}

// ---- editor columns -----------------------------------------------------------

TEST_F(Painters, EmptyListShowsBackgroundBorderAHintAndAFullThumb) {
    paint_all();
    for (u16 s : {SLOT_EDIT_DELETE, SLOT_EDIT_LEFT, SLOT_EDIT_RIGHT}) {
        const Rect r = rect(s);
        const Rect inside = {r.x + 1, r.y + 1, r.w - 2, r.h - 2};
        // The new-names column holds the hint, two lines around its middle; the rest is plain.
        const i32 band_top = r.y + r.h / 2 - 16, band_h = 32;
        const Rect band = {inside.x, band_top, inside.w, band_h};
        const i32 plain = count(inside, 0xff373737);
        if (s == SLOT_EDIT_RIGHT) {
            EXPECT_LT(count(band, 0xff373737), band.w * band.h);
            EXPECT_EQ(plain, inside.w * inside.h - (band.w * band.h - count(band, 0xff373737)));
        } else {
            EXPECT_EQ(plain, inside.w * inside.h) << s;
        }
        EXPECT_EQ(count(Rect{r.x, r.y, r.w, 1}, 0xff000000), r.w) << s;
        EXPECT_EQ(count(Rect{r.x, r.y + r.h - 1, r.w, 1}, 0xff000000), r.w) << s;
    }
    const Rect sb = rect(SLOT_EDIT_SCROLLBAR);
    EXPECT_EQ(count(Rect{sb.x + 3, sb.y + 3, sb.w - 6, sb.h - 6}, 0xff6e6e6e), (sb.w - 6) * (sb.h - 6));
    EXPECT_EQ(px(sb.x + 2, sb.y + 10), 0xff373737u);
    EXPECT_EQ(px(sb.x + 3, sb.y + 2), 0xff373737u);
}

TEST_F(Painters, ScrollBarThumb) {
    Element* sb = &element_table[SLOT_EDIT_SCROLLBAR];
    sb->rect = Rect{700, 100, 20, 302};
    const struct {
        i32 entries, scroll, top, len;
    } cases[] = {
        {100, 0, 103, 49}, {100, 750, 226, 49}, {100, 1500, 350, 49}, {10000, 0, 103, 10}, {10, 0, 103, 296},
    };
    std::vector<FileEntry> rows(10000);
    EntryList saved = entry_list;
    for (const auto& c : cases) {
        entry_list = EntryList{c.entries, c.entries, rows.data()};
        view.scroll_y = c.scroll;
        fill(0xff010203);
        ui.dirty_rect = Rect{0, 0, 750, 500};
        paint_editor_column(bb(), SLOT_EDIT_SCROLLBAR, sb);
        i32 first = -1, last = -1;
        for (i32 y = 100; y < 402; y++) {
            if (px(710, y) == 0xff6e6e6e) {
                if (first < 0) first = y;
                last = y;
            }
        }
        EXPECT_EQ(first, c.top) << c.entries << " " << c.scroll;
        EXPECT_EQ(last - first + 1, c.len) << c.entries << " " << c.scroll;
        EXPECT_EQ(px(703, c.top), 0xff6e6e6eu);
        EXPECT_EQ(px(702, c.top), 0xff373737u);
    }
    entry_list = saved;
    ui.hovered_element = SLOT_EDIT_SCROLLBAR;
    view.scroll_y = 0;
    ui.dirty_rect = Rect{0, 0, 750, 500};
    paint_editor_column(bb(), SLOT_EDIT_SCROLLBAR, sb);
    EXPECT_EQ(px(710, 200), 0xff878787u);
}

TEST_F(Painters, RowsAreStripedAndConflictsAreRedOnTheRight) {
    add_entries(4);
    entry_list.items[0].flags = ENTRY_DUPLICATE_NAME;
    entry_list.items[1].flags = ENTRY_DUPLICATE_NAME;
    entry_list.items[3].flags = ENTRY_FILE_EXISTS;
    paint_all();
    const Rect l = rect(SLOT_EDIT_LEFT), r = rect(SLOT_EDIT_RIGHT), d = rect(SLOT_EDIT_DELETE);
    auto row_y = [&](i32 i) { return l.y + 1 + i * 18 + 1; };
    const u32 left[4] = {0xff414141, 0xff373737, 0xff414141, 0xff373737};
    const u32 right[4] = {0xff8c3737, 0xff783232, 0xff414141, 0xff783232};
    for (i32 i = 0; i < 4; i++) {
        EXPECT_EQ(px(l.x + l.w - 2, row_y(i)), left[i]) << i;
        EXPECT_EQ(px(d.x + 1, row_y(i)), left[i]) << i;
        EXPECT_EQ(px(r.x + r.w - 2, row_y(i)), right[i]) << i;
    }
    EXPECT_EQ(px(l.x + l.w - 2, row_y(4)), 0xff373737u);
    // The names are drawn in the text columns.
    EXPECT_GT(count(Rect{l.x, l.y + 1, 60, 18}, 0xffffffff), 0);
    EXPECT_GT(count(Rect{r.x, r.y + 1, 60, 18}, 0xffffffff), 0);

    // Scrolling by one row moves the stripes with the rows.
    view.scroll_y = 18;
    paint_all();
    for (i32 i = 1; i < 4; i++) EXPECT_EQ(px(l.x + l.w - 2, row_y(i - 1)), left[i]) << i;
}

TEST_F(Painters, DeleteColumnMarksTheDraggedRows) {
    add_entries(8);
    const Rect d = rect(SLOT_EDIT_DELETE);
    auto band = [&](i32 i) { return px(d.x + 1, d.y + 1 + i * 18 + 1); };
    auto cross_white = [&](i32 i) { return count(Rect{d.x + 7, d.y + 1 + i * 18 + 5, 7, 7}, 0xffffffff); };
    view.press_row = 2;
    view.hover_row = 5;
    ui.hovered_element = SLOT_EDIT_DELETE;
    ui.active_element = SLOT_EDIT_DELETE;
    paint_all();
    const u32 want[8] = {0xff414141, 0xff373737, 0xffff3c3c, 0xffc83c3c,
                         0xffff3c3c, 0xffc83c3c, 0xff414141, 0xff373737};
    for (i32 i = 0; i < 8; i++) {
        EXPECT_EQ(band(i), want[i]) << i;
        if (i >= 2 && i <= 5) EXPECT_GT(cross_white(i), 0) << i;
        else EXPECT_EQ(cross_white(i), 0) << i;
    }
    // Once the column is no longer hovered the rows are drawn normally.
    ui.hovered_element = SLOT_EDIT_LEFT;
    paint_all();
    for (i32 i = 0; i < 8; i++) {
        EXPECT_EQ(band(i), i % 2 == 0 ? 0xff414141u : 0xff373737u) << i;
        EXPECT_EQ(cross_white(i), 0) << i;
    }
}

TEST_F(Painters, DeleteCrossUnderThePointerIsOpaque) {
    add_entries(4);
    input_state_create();
    const Rect d = rect(SLOT_EDIT_DELETE);
    ui.window_rect.y = 100;  // the client area's screen position
    input_motion(INPUT_POINTER, d.x + 10, 100 + d.y + 1 + 2 * 18 + 9);
    ui.hovered_element = SLOT_EDIT_DELETE;
    paint_all();
    for (i32 i = 0; i < 4; i++) {
        i32 white = count(Rect{d.x + 7, d.y + 1 + i * 18 + 5, 7, 7}, 0xffffffff);
        if (i == 2) EXPECT_GT(white, 0);
        else EXPECT_EQ(white, 0) << i;
    }
    input_state_free();
}

TEST_F(Painters, HoveredRowGetsAFrameAndTheColumnAGuide) {
    add_entries(6);
    ui.hovered_element = SLOT_EDIT_RIGHT;
    view.hover_row = 3;
    view.hover_column = 4;
    paint_all();
    const Rect r = rect(SLOT_EDIT_RIGHT);
    const i32 top = r.y + 1 + 3 * 18;
    const u32 odd_body = blend_over(0x28ffffff, 0xff373737);
    // Frame rows and columns, and the body inside, at the right end of the row.
    EXPECT_EQ(px(r.x + r.w - 10, top), blend_over(0x3cffffff, odd_body));
    EXPECT_EQ(px(r.x + r.w - 10, top + 17), blend_over(0x3cffffff, odd_body));
    EXPECT_EQ(px(r.x + r.w - 3, top + 8), blend_over(0x3cffffff, odd_body));
    EXPECT_EQ(px(r.x + r.w - 5, top + 8), odd_body);
    EXPECT_EQ(px(r.x + r.w - 5, top - 1), 0xff414141u);  // row 2 untouched
    // The guide: 2 pixels at x + 5 + 36 over the column's whole height.
    const i32 gx = r.x + 5 + 36;
    EXPECT_EQ(px(gx, r.y + r.h - 2), blend_over(0x32ffffff, 0xff373737));
    EXPECT_EQ(px(gx + 1, r.y + r.h - 2), blend_over(0x32ffffff, 0xff373737));
    EXPECT_EQ(px(gx - 1, r.y + r.h - 2), 0xff373737u);
    EXPECT_EQ(px(gx + 2, r.y + r.h - 2), 0xff373737u);
    EXPECT_EQ(px(gx, r.y), 0xff000000u);
}

TEST_F(Painters, RowsThatApplyWouldRenameHaveAGreenBar) {
    add_entries(6);
    set_new_name(1, "renamed.txt");
    set_new_name(2, "file_2.TXT");                     // case alone is a change too
    set_new_name(4, "file_4.txt");                     // typed back to what it was: no change
    entry_list.items[2].flags = ENTRY_DUPLICATE_NAME;  // a red row keeps its mark
    paint_all();
    const Rect r = rect(SLOT_EDIT_RIGHT);
    const bool changed[6] = {false, true, true, false, false, false};
    for (i32 i = 0; i < 6; i++) {
        const i32 top = r.y + 1 + i * 18;
        const u32 band = px(r.x + r.w - 2, top + 9);
        for (i32 y = top; y < top + 18; y++) {
            bool bar = changed[i] && y > top && y < top + 17;
            EXPECT_EQ(px(r.x + 1, y), bar ? 0xff419b41u : band) << i << " " << y - top;
            EXPECT_EQ(px(r.x + 2, y), bar ? 0xff419b41u : band) << i << " " << y - top;
            EXPECT_EQ(px(r.x + 3, y), band) << i << " " << y - top;
        }
    }
    // Nothing of it in the old-name column.
    const Rect l = rect(SLOT_EDIT_LEFT);
    EXPECT_EQ(count(Rect{l.x, l.y, l.w, 6 * 18}, 0xff419b41u), 0);
}

// Scrolled by k columns, a name column shows what it shows unscrolled for the
// names without their first k characters (and the selections k columns to
// the left), right of column 0; only the inset in front of it may differ,
// where the last scrolled-out character peeks in.
TEST_F(Painters, ScrolledColumnsShowTheNamesFromTheirScrolledColumn) {
    const std::vector<std::string> names = {"abcdefghijklmnopqrstuvwxyz-0123456789.txt", "short.txt",
                                            "IMG_20230714_174455_holiday_in_the_mountains.jpg"};
    const i32 k = 7;
    std::vector<u32> scrolled, plain;
    for (int pass = 0; pass < 2; pass++) {
        reset_entry_list();
        for (const std::string& n : names) {
            std::string shown = pass == 0 ? n : (n.size() > (size_t)k ? n.substr(k) : "");
            std::string old = "old-" + n;
            std::string old_shown = pass == 0 ? old : old.substr(k);
            add_entry("/d/", old_shown);
            set_new_name(entry_list.count - 1, shown);
        }
        const i32 shift = pass == 0 ? 0 : k;
        auto sel = [&](i32 row, i32 a, i32 c) {
            Selection s = {a - shift, c - shift};
            entry_add_selection(&entry_list.items[row], s);
        };
        sel(0, 12, 20);
        sel(0, 25, 25);
        sel(2, 30, 9);
        view.scroll_column = pass == 0 ? k : 0;
        ui.hovered_element = SLOT_EDIT_RIGHT;
        view.hover_column = 15 - shift;  // the column guide
        view.hover_row = 2;
        paint_all();
        std::vector<u32>& out = pass == 0 ? scrolled : plain;
        for (u16 slot : {SLOT_EDIT_LEFT, SLOT_EDIT_RIGHT}) {
            const Rect r = rect(slot);
            const i32 x0 = r.x + 1 + (i32)(editor_font.max_width * 0.5f);  // column 0
            for (i32 y = r.y; y < r.y + 4 * 18; y++)
                for (i32 x = x0; x < r.x + r.w; x++) out.push_back(px(x, y));
        }
    }
    ASSERT_EQ(scrolled.size(), plain.size());
    EXPECT_TRUE(scrolled == plain);
    // And the scrolled picture is not the unscrolled one.
    view.scroll_column = 0;
    view.hover_column = 15;
    reset_entry_list();
    for (const std::string& n : names) add_entry("/d/", "old-" + n);
    paint_all();
    std::vector<u32> unscrolled;
    for (u16 slot : {SLOT_EDIT_LEFT, SLOT_EDIT_RIGHT}) {
        const Rect r = rect(slot);
        const i32 x0 = r.x + 1 + (i32)(editor_font.max_width * 0.5f);
        for (i32 y = r.y; y < r.y + 4 * 18; y++)
            for (i32 x = x0; x < r.x + r.w; x++) unscrolled.push_back(px(x, y));
    }
    EXPECT_FALSE(unscrolled == scrolled);
}

TEST_F(Painters, TopBarShowsTheCountAndThePathOfTheRowUnderThePointer) {
    add_entry("/home/a/", "same.txt");
    add_entry("/home/b/", "same.txt");
    const Rect t = rect(SLOT_WINDOW_MOVE);
    const Rect after_title = {t.x + 140, t.y, t.w - 140, t.h};
    auto white = [&]() { return count(after_title, 0xffffffff); };
    paint_all();
    const i32 empty = white();
    EXPECT_EQ(empty, 0);
    // A path: the rows of the same name differ in the bar.
    view.path_row = 0;
    paint_all();
    std::vector<u32> first;
    for (i32 y = t.y; y < t.y + t.h; y++)
        for (i32 x = after_title.x; x < t.x + t.w; x++) first.push_back(px(x, y));
    EXPECT_GT(white(), 0);
    view.path_row = 1;
    paint_all();
    std::vector<u32> second;
    for (i32 y = t.y; y < t.y + t.h; y++)
        for (i32 x = after_title.x; x < t.x + t.w; x++) second.push_back(px(x, y));
    EXPECT_FALSE(first == second);
    // The count alone is faded text (no full white), and shifts the path right.
    view.path_row = -1;
    ui.rename_count = 2;
    paint_all();
    EXPECT_EQ(white(), 0);
    EXPECT_GT(count(after_title, 0xff555555u), 0);
    i32 faded = (i32)(t.w * t.h) - count(t, 0xff555555u);
    EXPECT_GT(faded, 0);
    // In fullscreen the title goes, the text stays.
    ui.window_mode = WINDOW_MODE_FULLSCREEN;
    view.path_row = 1;
    paint_all();
    EXPECT_GT(white(), 0);
    ui.rename_count = 0;
}

TEST_F(Painters, SearchFieldShowsItsTextAndCaret) {
    strbuf_append(&search_text, 3, "abc");
    Selection caret = {3, 3};
    selection_list_push(&search_selections, caret);
    ui.hovered_element = SLOT_INPUT_SEARCH;
    paint_all();
    const Rect s = rect(SLOT_INPUT_SEARCH);
    EXPECT_EQ(px(s.x + s.w - 2, s.y + 1), 0xff505050u);
    EXPECT_EQ(px(s.x, s.y), 0xff000000u);
    EXPECT_GT(count(Rect{s.x + 1, s.y + 1, 40, s.h - 2}, 0xffffffff), 0);
    // The caret after three characters: x + 1 + 7 + 27 - 1, two pixels wide.
    const i32 cx = s.x + 1 + 7 + 27 - 1;
    EXPECT_EQ(px(cx, s.y + 10), blend_over(0xdcffffff, 0xff505050));
    EXPECT_EQ(px(cx + 1, s.y + 10), blend_over(0xdcffffff, 0xff505050));
    EXPECT_EQ(px(cx + 2, s.y + 10), 0xff505050u);
}

}  // namespace
