// The name editor's element actions: wheel and scroll bar, deleting rows,
// the column resizer, block selections and what each of them repaints.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/settings.h"
#include "os/input_state.h"
#include "rename/entries.h"
#include "rename/transforms.h"
#include "render/font.h"
#include "test_support.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/ui_state.h"

namespace {

typedef std::vector<std::string> Names;

void make_numbered_rows(i32 n) {
    Names names;
    for (i32 i = 0; i < n; i++) names.push_back("row" + std::to_string(i) + ".txt");
    make_rows(names);
}

Sels sels(i32 row) { return sels_of(entry_list.items[row]); }

Names names() {
    Names out;
    for (i32 i = 0; i < entry_list.count; i++) out.push_back(from_buf(entry_list.items[i].new_name));
    return out;
}

// The editor of a 750 x 500 window whose client area sits at (100, 50) on screen.
const i32 ORIGIN_X = 100, ORIGIN_Y = 50;
const i32 TOP = 150;  // y of the editor and its columns
const i32 RIGHT_X = 308;

void place_editor(i32 height) {
    element_table[SLOT_EDITOR].rect = Rect{8, TOP, 734, height};
    element_table[SLOT_EDIT_DELETE].rect = Rect{8, TOP, 20, height};
    element_table[SLOT_EDIT_LEFT].rect = Rect{32, TOP, 272, height};
    element_table[SLOT_EDIT_RESIZER].rect = Rect{304, TOP, 4, height};
    element_table[SLOT_EDIT_RIGHT].rect = Rect{RIGHT_X, TOP, 410, height};
    element_table[SLOT_EDIT_SCROLLBAR].rect = Rect{722, TOP, 20, height};
}

// Client position of row r (its middle) in any column.
i32 row_y(i32 r) { return TOP + 1 - view.scroll_y + r * ROW_HEIGHT + 9; }
// Client x that lands on character column c of the new names.
i32 column_x(i32 c) { return RIGHT_X + 3 + c * 9 + 4; }

void point(i32 x, i32 y) { input_motion(INPUT_POINTER, ORIGIN_X + x, ORIGIN_Y + y); }

void press(u16 slot, i32 x, i32 y) {
    point(x, y);
    input_button_down(OS_BUTTON_LEFT, ORIGIN_X + x, ORIGIN_Y + y);
    ui.hovered_element = ui.active_element = slot;
    editor_action(slot, ELEMENT_PRESS);
}
void drag(u16 slot, i32 x, i32 y, u16 hovered) {
    point(x, y);
    ui.hovered_element = hovered;
    editor_action(slot, ELEMENT_DRAG);
}
void release(u16 slot, i32 x, i32 y, u16 hovered) {
    point(x, y);
    input_button_up(OS_BUTTON_LEFT, ORIGIN_X + x, ORIGIN_Y + y);
    ui.hovered_element = hovered;
    editor_action(slot, ELEMENT_RELEASE);
    ui.active_element = 0;
    settings_save_if_changed();  // as the frame does once its actions have run
}
void wheel(u16 slot, i32 notches) {
    input_motion(INPUT_WHEEL, 0, notches);
    editor_action(slot, ELEMENT_WHEEL);
}

// A block selection with the mouse from (row, column) to (row, column).
void block(i32 r0, i32 c0, i32 r1, i32 c1) {
    press(SLOT_EDIT_RIGHT, column_x(c0), row_y(r0));
    drag(SLOT_EDIT_RIGHT, column_x(c1), row_y(r1), SLOT_EDIT_RIGHT);
    release(SLOT_EDIT_RIGHT, column_x(c1), row_y(r1), SLOT_EDIT_RIGHT);
}

bool rect_eq(Rect a, Rect b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        app_state_reset();
        init_element_tree();
        ui.window_rect = Rect{ORIGIN_X, ORIGIN_Y, 750, 500};
        place_editor(342);
        editor_state_reset();
        reset_entry_list();
        saved_font = editor_font;
        editor_font.max_width = 10;
        editor_font.spacing = -1;
        if (!input_state) input_state_create();
        for (u16 k : {OS_KEY_CONTROL, OS_KEY_SHIFT, OS_KEY_ALT}) input_button_up(k, 0, 0);
        lock_extensions = 0;
    }
    void TearDown() override {
        for (u16 k : {OS_KEY_CONTROL, OS_KEY_SHIFT, OS_KEY_ALT}) input_button_up(k, 0, 0);
        input_button_up(OS_BUTTON_LEFT, 0, 0);
        editor_font = saved_font;
        reset_entry_list();
    }
    Font saved_font;
};

TEST_F(Editor, WheelScrollsOnlyALongList) {
    place_editor(500);  // visible 498: two rows per notch
    make_numbered_rows(10);
    wheel(SLOT_EDIT_RIGHT, -3);
    EXPECT_EQ(view.scroll_y, 0);

    make_numbered_rows(100);
    wheel(SLOT_EDIT_LEFT, -1);
    EXPECT_EQ(view.scroll_y, 36);
    wheel(SLOT_EDIT_DELETE, -100);
    EXPECT_EQ(view.scroll_y, 1302);
    wheel(SLOT_EDIT_SCROLLBAR, 1);
    EXPECT_EQ(view.scroll_y, 1266);
    ui.dirty_rect = Rect{0, 0, 0, 0};
    wheel(SLOT_EDIT_RIGHT, 0);  // a small high-resolution step still repaints
    EXPECT_EQ(view.scroll_y, 1266);
    EXPECT_TRUE(rect_eq(ui.dirty_rect, element_table[SLOT_EDITOR].rect));
    wheel(SLOT_EDIT_RIGHT, 1000);
    EXPECT_EQ(view.scroll_y, 0);

    place_editor(300);  // below 360 pixels: one row per notch
    wheel(SLOT_EDIT_RIGHT, -2);
    EXPECT_EQ(view.scroll_y, 36);
}

TEST_F(Editor, EmptyListOnlyRepaints) {
    for (u16 slot : {SLOT_EDIT_DELETE, SLOT_EDIT_LEFT, SLOT_EDIT_RIGHT, SLOT_EDIT_SCROLLBAR}) {
        ui.dirty_rect = Rect{0, 0, 0, 0};
        wheel(slot, -1);
        EXPECT_GT(ui.dirty_rect.w, 0) << slot;
        press(slot, element_table[slot].rect.x + 5, row_y(0));
        release(slot, element_table[slot].rect.x + 5, row_y(0), slot);
    }
    EXPECT_EQ(view.scroll_y, 0);
    EXPECT_EQ(view.hover_row, -1);
    EXPECT_EQ(view.press_row, -1);
    EXPECT_EQ(entry_list.count, 0);
}

TEST_F(Editor, ScrollBarMovesRelativeToThePress) {
    place_editor(500);
    make_numbered_rows(100);
    view.scroll_y = 100;
    press(SLOT_EDIT_SCROLLBAR, 730, 300);
    EXPECT_EQ(view.scroll_y, 100);  // a press never jumps
    drag(SLOT_EDIT_SCROLLBAR, 730, 310, SLOT_EDIT_SCROLLBAR);
    EXPECT_EQ(view.scroll_y, 136);           // track 494, thumb 136, range 1302: 10 / 358 * 1302
    drag(SLOT_EDIT_SCROLLBAR, 400, 900, 0);  // far below, off the bar
    EXPECT_EQ(view.scroll_y, 1302);
    drag(SLOT_EDIT_SCROLLBAR, 730, -400, 0);
    EXPECT_EQ(view.scroll_y, 0);
    release(SLOT_EDIT_SCROLLBAR, 730, -400, 0);

    make_numbered_rows(5);  // the list fits: a drag puts it back to the top
    view.scroll_y = 40;
    press(SLOT_EDIT_SCROLLBAR, 730, 300);
    drag(SLOT_EDIT_SCROLLBAR, 730, 350, SLOT_EDIT_SCROLLBAR);
    EXPECT_EQ(view.scroll_y, 0);
    release(SLOT_EDIT_SCROLLBAR, 730, 350, SLOT_EDIT_SCROLLBAR);
}

TEST_F(Editor, TinyScrollBarStaysWithinTheList) {
    place_editor(14);  // a track shorter than the smallest thumb
    make_numbered_rows(50);
    press(SLOT_EDIT_SCROLLBAR, 730, TOP + 5);
    drag(SLOT_EDIT_SCROLLBAR, 730, TOP + 8, SLOT_EDIT_SCROLLBAR);
    EXPECT_GE(view.scroll_y, 0);
    EXPECT_LE(view.scroll_y, 50 * ROW_HEIGHT - 12);
    release(SLOT_EDIT_SCROLLBAR, 730, TOP + 8, SLOT_EDIT_SCROLLBAR);
}

TEST_F(Editor, DeletingRowsByClickAndDrag) {
    make_numbered_rows(8);
    press(SLOT_EDIT_DELETE, 15, row_y(3));
    release(SLOT_EDIT_DELETE, 15, row_y(3), SLOT_EDIT_DELETE);
    EXPECT_EQ(names(), (Names{"row0.txt", "row1.txt", "row2.txt", "row4.txt", "row5.txt", "row6.txt", "row7.txt"}));

    make_numbered_rows(8);
    press(SLOT_EDIT_DELETE, 15, row_y(5));
    drag(SLOT_EDIT_DELETE, 15, row_y(4), SLOT_EDIT_DELETE);
    drag(SLOT_EDIT_DELETE, 15, row_y(2), SLOT_EDIT_DELETE);
    EXPECT_EQ(view.press_row, 5);
    EXPECT_EQ(view.hover_row, 2);
    release(SLOT_EDIT_DELETE, 15, row_y(2), SLOT_EDIT_DELETE);
    EXPECT_EQ(names(), (Names{"row0.txt", "row1.txt", "row6.txt", "row7.txt"}));
    EXPECT_EQ(view.press_row, -1);
    EXPECT_EQ(view.hover_row, -1);

    // Dragging past the last row deletes up to it.
    press(SLOT_EDIT_DELETE, 15, row_y(2));
    drag(SLOT_EDIT_DELETE, 15, row_y(40), SLOT_EDIT_DELETE);
    release(SLOT_EDIT_DELETE, 15, row_y(40), SLOT_EDIT_DELETE);
    EXPECT_EQ(names(), (Names{"row0.txt", "row1.txt"}));
}

TEST_F(Editor, DeleteIsCancelledOffTheColumnAndBelowTheRows) {
    make_numbered_rows(4);
    press(SLOT_EDIT_DELETE, 15, row_y(1));
    drag(SLOT_EDIT_DELETE, 100, row_y(2), SLOT_EDIT_LEFT);
    release(SLOT_EDIT_DELETE, 100, row_y(2), SLOT_EDIT_LEFT);
    EXPECT_EQ(entry_list.count, 4);

    press(SLOT_EDIT_DELETE, 15, row_y(6));  // below the last row: targets nothing
    EXPECT_EQ(view.press_row, -1);
    drag(SLOT_EDIT_DELETE, 15, row_y(0), SLOT_EDIT_DELETE);
    release(SLOT_EDIT_DELETE, 15, row_y(0), SLOT_EDIT_DELETE);
    EXPECT_EQ(entry_list.count, 4);
}

TEST_F(Editor, DeletingRowsClampsTheScroll) {
    place_editor(500);
    make_numbered_rows(100);
    view.scroll_y = 1302;
    press(SLOT_EDIT_DELETE, 15, row_y(99));
    drag(SLOT_EDIT_DELETE, 15, row_y(80), SLOT_EDIT_DELETE);
    release(SLOT_EDIT_DELETE, 15, row_y(80), SLOT_EDIT_DELETE);
    EXPECT_EQ(entry_list.count, 80);
    EXPECT_EQ(view.scroll_y, 80 * 18 - 498);
    EXPECT_EQ(from_buf(entry_list.items[79].new_name), "row79.txt");
}

TEST_F(Editor, BlockSelectionAcrossRows) {
    make_rows({"abcdefgh1", "abcdefgh2", "abcdefgh3", "abcdefgh4"});
    block(0, 3, 2, 7);
    EXPECT_EQ(sels(0), (Sels{{3, 7}}));
    EXPECT_EQ(sels(1), (Sels{{3, 7}}));
    EXPECT_EQ(sels(2), (Sels{{3, 7}}));
    EXPECT_EQ(sels(3), Sels{});
    EXPECT_EQ(view.press_row, -1);
    EXPECT_EQ(view.press_column, -1);

    block(2, 7, 1, 3);  // a plain press first clears every row
    EXPECT_EQ(sels(0), Sels{});
    EXPECT_EQ(sels(1), (Sels{{7, 3}}));
    EXPECT_EQ(sels(2), (Sels{{7, 3}}));

    block(3, 2, 3, 2);  // a click is a caret
    EXPECT_EQ(sels(3), (Sels{{2, 2}}));
    EXPECT_EQ(sels(1), Sels{});

    block(3, 5, 20, 50);  // below the last row and past the end: the last row, the end
    EXPECT_EQ(sels(3), (Sels{{5, 9}}));
}

TEST_F(Editor, BlockSelectionCountsCharactersAndRespectsTheLock) {
    make_rows({"photo.jpg", "\xC3\xA9t\xC3\xA9.png", ".bashrc", "noext"});
    lock_extensions = 1;
    block(0, 2, 3, 20);
    EXPECT_EQ(sels(0), (Sels{{2, 5}}));
    EXPECT_EQ(sels(1), (Sels{{3, 5}}));  // characters, not bytes
    EXPECT_EQ(sels(2), (Sels{{2, 7}}));  // a hidden file's name has no extension, as for the keys
    EXPECT_EQ(sels(3), (Sels{{2, 5}}));
    lock_extensions = 0;
    block(0, 2, 1, 20);
    EXPECT_EQ(sels(0), (Sels{{2, 9}}));
    EXPECT_EQ(sels(1), (Sels{{3, 9}}));
}

TEST_F(Editor, LeadByteRunningOverTheDotStaysOutOfALockedExtension) {
    // 0xF0 announces four bytes but the '.' follows it directly: it is one
    // invalid character of its own, and the selection stops at the '.'.
    make_rows({"ab\xF0.txt", "\xFF.x"});
    lock_extensions = 1;
    block(0, 1, 1, 20);
    EXPECT_EQ(sels(0), (Sels{{1, 3}}));
    EXPECT_EQ(sels(1), (Sels{{1, 1}}));
}

// Wide characters take two columns, invalid bytes one each; a column inside a
// wide character selects from its start.
TEST_F(Editor, BlockSelectionColumnsOfWideAndInvalidCharacters) {
    make_rows({"\xE6\x97\xA5\xE6\x9C\xAC.txt",  // 日本.txt: the '.' at column 4
               "ab\xE6\x97\xA5"
               "cd",                          // 日 at columns 2 and 3
               "caf\xE9latin1",               // a Latin-1 byte at column 3
               "\xEF\xBC\xA1\xEF\xBC\xA2"});  // ＡＢ
    block(0, 2, 3, 5);
    EXPECT_EQ(sels(0), (Sels{{3, 7}}));
    EXPECT_EQ(sels(1), (Sels{{2, 6}}));
    EXPECT_EQ(sels(2), (Sels{{2, 5}}));
    EXPECT_EQ(sels(3), (Sels{{3, 6}}));
    block(0, 3, 3, 3);  // carets inside wide characters move to their starts
    EXPECT_EQ(sels(0), (Sels{{3, 3}}));
    EXPECT_EQ(sels(1), (Sels{{2, 2}}));
    EXPECT_EQ(sels(2), (Sels{{3, 3}}));
    EXPECT_EQ(sels(3), (Sels{{3, 3}}));
    lock_extensions = 1;
    block(0, 1, 0, 9);
    EXPECT_EQ(sels(0), (Sels{{0, 6}}));
}

TEST_F(Editor, CtrlAddsAndAltCuts) {
    make_rows({"abcdefghijkl", "abcdefghijkl"});
    block(0, 0, 1, 10);
    input_button_down(OS_KEY_CONTROL, 0, 0);
    block(0, 11, 0, 12);
    input_button_up(OS_KEY_CONTROL, 0, 0);
    EXPECT_EQ(sels(0), (Sels{{0, 10}, {11, 12}}));

    input_button_down(OS_KEY_ALT, 0, 0);
    block(0, 3, 1, 6);
    input_button_up(OS_KEY_ALT, 0, 0);
    EXPECT_EQ(sels(0), (Sels{{0, 3}, {11, 12}, {6, 10}}));
    EXPECT_EQ(sels(1), (Sels{{0, 3}, {6, 10}}));
}

TEST_F(Editor, ChordsOfADragAddCutOrReplace) {
    // Each chord over rows holding 0..10: a plain drag replaces, Ctrl adds, the
    // cut chords (Alt, Ctrl+Shift, and Alt with anything) take 3..6 away.
    struct Case {
        std::vector<u16> keys;
        Sels after;
    } cases[] = {
        {{}, {{3, 6}}},
        {{OS_KEY_SHIFT}, {{3, 6}}},
        {{OS_KEY_CONTROL}, {{0, 10}}},
        {{OS_KEY_ALT}, {{0, 3}, {6, 10}}},
        {{OS_KEY_CONTROL, OS_KEY_SHIFT}, {{0, 3}, {6, 10}}},
        {{OS_KEY_SHIFT, OS_KEY_CONTROL}, {{0, 3}, {6, 10}}},
        {{OS_KEY_CONTROL, OS_KEY_ALT}, {{0, 3}, {6, 10}}},
    };
    for (const Case& c : cases) {
        make_rows({"abcdefghijkl", "abcdefghijkl"});
        set_sels(0, {{0, 10}});
        set_sels(1, {{0, 10}});
        for (u16 k : c.keys) input_button_down(k, 0, 0);
        block(0, 3, 1, 6);
        for (u16 k : c.keys) input_button_up(k, 0, 0);
        EXPECT_EQ(sels(0), c.after) << c.keys.size() << " keys";
        EXPECT_EQ(sels(1), c.after) << c.keys.size() << " keys";
    }
}

TEST_F(Editor, AltCutRules) {
    struct Case {
        Sels before;
        i32 from, to;  // columns of the Alt drag
        Sels after;
    } cases[] = {
        {{{0, 10}}, 3, 6, {{0, 3}, {6, 10}}},
        {{{10, 0}}, 6, 3, {{3, 0}, {10, 6}}},  // direction kept on both halves
        {{{2, 8}}, 0, 4, {{4, 8}}},
        {{{8, 2}}, 0, 4, {{8, 4}}},
        {{{2, 8}}, 5, 10, {{2, 5}}},
        {{{8, 2}}, 5, 10, {{5, 2}}},
        {{{2, 8}}, 1, 9, {}},
        {{{0, 3}, {6, 9}}, 3, 6, {{0, 3}, {6, 9}}},          // touching only at an end
        {{{3, 3}, {5, 5}, {1, 7}}, 3, 3, {{5, 5}, {1, 7}}},  // a click removes carets there only
        {{{4, 4}, {2, 8}}, 3, 6, {{2, 3}, {6, 8}}},
    };
    for (const Case& c : cases) {
        make_rows({"abcdefghijkl"});
        set_sels(0, c.before);
        input_button_down(OS_KEY_ALT, 0, 0);
        block(0, c.from, 0, c.to);
        input_button_up(OS_KEY_ALT, 0, 0);
        EXPECT_EQ(sels(0), c.after) << c.before[0].first << "," << c.before[0].second << " cut " << c.from << "-"
                                    << c.to;
    }
}

TEST_F(Editor, HoverRepaintsOnlyWhatChanged) {
    make_numbered_rows(10);
    point(column_x(2), row_y(1));
    editor_action(SLOT_EDIT_RIGHT, ELEMENT_HOVER);
    ASSERT_EQ(view.hover_row, 1);
    ASSERT_EQ(view.hover_column, 2);

    ui.dirty_rect = Rect{0, 0, 0, 0};
    point(column_x(3), row_y(1));  // only the column changes: two 4-pixel strips
    editor_action(SLOT_EDIT_RIGHT, ELEMENT_HOVER);
    EXPECT_TRUE(rect_eq(ui.dirty_rect, Rect{RIGHT_X + 4 + 18, TOP, 13, 342}));

    ui.dirty_rect = Rect{0, 0, 0, 0};
    point(column_x(3), row_y(4));  // only the row changes: two row bands
    editor_action(SLOT_EDIT_RIGHT, ELEMENT_HOVER);
    EXPECT_TRUE(rect_eq(ui.dirty_rect, Rect{RIGHT_X, TOP + 1 + 18, 410, 4 * 18}));

    ui.dirty_rect = Rect{0, 0, 0, 0};
    point(column_x(3) + 1, row_y(4) + 1);  // same row and column: nothing
    editor_action(SLOT_EDIT_RIGHT, ELEMENT_HOVER);
    EXPECT_EQ(ui.dirty_rect.w, 0);

    point(column_x(5), row_y(6));  // both: the whole column
    editor_action(SLOT_EDIT_RIGHT, ELEMENT_HOVER);
    EXPECT_TRUE(rect_eq(ui.dirty_rect, element_table[SLOT_EDIT_RIGHT].rect));
}

TEST_F(Editor, ColumnUnderThePointer) {
    make_numbered_rows(1);
    struct Case {
        i32 dx, column;
    } cases[] = {{0, 0}, {11, 0}, {12, 1}, {30, 3}, {38, 3}, {39, 4}};
    for (const Case& c : cases) {
        point(RIGHT_X + c.dx, row_y(0));
        editor_action(SLOT_EDIT_RIGHT, ELEMENT_HOVER);
        EXPECT_EQ(view.hover_column, c.column) << c.dx;
    }
}

// The fixture's columns show caret positions 0..44 (new names, 410 pixels) and
// 0..29 (old names, 272 pixels) with columns 9 pixels apart; a notch is 4 columns.
TEST_F(Editor, SidewaysWheelScrollsBothColumnsUpToTheWidestName) {
    struct Case {
        std::string new_name, old_name;
        i32 start;
        bool shift, horizontal;
        i32 notches;
        i32 want;
    } cases[] = {
        {std::string(60, 'n'), "short", 0, true, false, -1, 4},               // Shift + wheel toward the user: right
        {std::string(60, 'n'), "short", 8, true, false, 1, 4},                // and away: left
        {std::string(60, 'n'), "short", 0, false, true, 2, 8},                // the horizontal wheel, right
        {std::string(60, 'n'), "short", 4, false, true, -3, 0},               // never left of column 0
        {std::string(60, 'n'), "short", 0, false, true, 9, 16},               // 60 - 44: the end of the new name
        {"short", std::string(60, 'o'), 0, false, true, 9, 31},               // 60 - 29: the end of the old name
        {std::string(40, 'n'), std::string(20, 'o'), 0, true, false, -5, 0},  // all in view
        {std::string(60, 'n'), "short", 20, false, true, 1, 16},              // a view past the end comes back
    };
    for (const Case& c : cases) {
        make_rows({"a", c.new_name, "b"});
        StrBuf* old_name = &entry_list.items[1].current_name;
        strbuf_clear(old_name);
        strbuf_append(old_name, (i64)c.old_name.size(), c.old_name.data());
        view.scroll_y = 0;
        view.scroll_column = c.start;
        if (c.shift) input_button_down(OS_KEY_SHIFT, 0, 0);
        input_motion(INPUT_WHEEL, c.horizontal ? c.notches : 0, c.horizontal ? 0 : c.notches);
        ui.dirty_rect = Rect{0, 0, 0, 0};
        editor_action(c.horizontal ? SLOT_EDIT_LEFT : SLOT_EDIT_RIGHT, ELEMENT_WHEEL);
        if (c.shift) input_button_up(OS_KEY_SHIFT, 0, 0);
        EXPECT_EQ(view.scroll_column, c.want) << c.new_name.size() << " " << c.old_name.size() << " " << c.notches;
        EXPECT_EQ(view.scroll_y, 0);
        if (c.want != c.start) {
            EXPECT_TRUE(rect_eq(ui.dirty_rect, element_table[SLOT_EDITOR].rect));
        }
    }
}

TEST_F(Editor, BlockSelectionAndHoverCountTheScrolledColumns) {
    make_rows({std::string(50, 'a'), std::string(50, 'b'), "short"});
    view.scroll_column = 10;
    block(0, 2, 2, 5);  // columns 2 and 5 on screen are 12 and 15 of the names
    EXPECT_EQ(sels(0), (Sels{{12, 15}}));
    EXPECT_EQ(sels(1), (Sels{{12, 15}}));
    EXPECT_EQ(sels(2), (Sels{{5, 5}}));
    point(column_x(3), row_y(1));
    editor_action(SLOT_EDIT_RIGHT, ELEMENT_HOVER);
    EXPECT_EQ(view.hover_column, 13);
    // Only the column changes: the two strips are where the screen shows them.
    ui.dirty_rect = Rect{0, 0, 0, 0};
    point(column_x(4), row_y(1));
    editor_action(SLOT_EDIT_RIGHT, ELEMENT_HOVER);
    EXPECT_EQ(view.hover_column, 14);
    EXPECT_TRUE(rect_eq(ui.dirty_rect, Rect{RIGHT_X + 4 + 27, TOP, 13, 342}));
}

TEST_F(Editor, FollowingTheCaretsScrollsAsLittleAsItTakes) {
    const std::string long_name(100, 'x');
    struct Case {
        std::vector<Sels> sels;  // rows 0, 1, 2
        i32 start;
        i32 want;
    } cases[] = {
        {{{{50, 50}}, {}, {}}, 0, 6},             // 50 - 44: the caret at the right edge
        {{{{50, 50}}, {}, {}}, 30, 30},           // already in view
        {{{{5, 5}}, {}, {}}, 30, 5},              // to the left: the caret at the left edge
        {{{{40, 40}}, {{60, 60}}, {}}, 0, 16},    // both fit: the view takes them in
        {{{{90, 90}}, {{10, 10}}, {}}, 0, 46},    // too far apart: the first one
        {{{{0, 0}}, {{0, 0}}, {{0, 0}}}, 25, 0},  // Home in every row
        {{{}, {}, {}}, 25, 25},                   // no caret: the view stays
        {{{{70, 20}}, {}, {}}, 0, 0},             // a selection's caret counts, not its anchor
    };
    for (const Case& c : cases) {
        make_rows({long_name, long_name, long_name});
        for (i32 r = 0; r < 3; r++) {
            entry_list.items[r].selections.count = 0;
            for (const auto& p : c.sels[r]) {
                Selection s = {p.first, p.second};
                entry_add_selection(&entry_list.items[r], s);
            }
        }
        view.scroll_column = c.start;
        editor_follow_carets();
        EXPECT_EQ(view.scroll_column, c.want) << c.start;
    }
    // Rows out of view do not pull the view.
    make_numbered_rows(40);
    StrBuf* far = &entry_list.items[39].new_name;
    strbuf_append(far, 80, long_name.data());
    Selection s = {70, 70};
    entry_add_selection(&entry_list.items[39], s);
    view.scroll_column = 0;
    editor_follow_carets();
    EXPECT_EQ(view.scroll_column, 0);
    view.scroll_y = 40 * ROW_HEIGHT - 340;
    editor_follow_carets();
    EXPECT_EQ(view.scroll_column, 26);
}

TEST_F(Editor, PathRowFollowsThePointerAndRepaintsTheTopBar) {
    make_numbered_rows(5);
    const Rect bar = {40, 8, 300, 24};
    element_table[SLOT_WINDOW_MOVE].rect = bar;
    struct Case {
        u16 hovered;
        i32 x, y;
        i32 want;
    } cases[] = {
        {SLOT_EDIT_LEFT, 100, row_y(2), 2},
        {SLOT_EDIT_LEFT, 100, row_y(2) + 3, 2},  // the same row: no repaint
        {SLOT_EDIT_RIGHT, column_x(3), row_y(4), 4},
        {SLOT_EDIT_DELETE, 15, row_y(0), 0},
        {SLOT_EDIT_RIGHT, column_x(3), row_y(5), -1},  // below the last row
        {SLOT_EDIT_RIGHT, column_x(3), TOP, -1},       // on the column's border
        {SLOT_EDIT_SCROLLBAR, 730, row_y(1), -1},
        {SLOT_EDIT_LEFT, 100, row_y(1), 1},
        {0, 100, row_y(1), -1},  // the pointer left the editor
    };
    i32 last = -1;
    for (const Case& c : cases) {
        point(c.x, c.y);
        ui.hovered_element = c.hovered;
        ui.dirty_rect = Rect{0, 0, 0, 0};
        update_path_row();
        EXPECT_EQ(view.path_row, c.want) << c.hovered << " " << c.y;
        if (c.want != last) {
            EXPECT_TRUE(rect_eq(ui.dirty_rect, bar)) << c.hovered << " " << c.y;
        } else {
            EXPECT_EQ(ui.dirty_rect.w, 0) << c.hovered << " " << c.y;
        }
        last = c.want;
    }
    // Another file under the pointer in the same row (the list was re-sorted).
    point(100, row_y(1));
    ui.hovered_element = SLOT_EDIT_LEFT;
    update_path_row();
    std::swap(entry_list.items[1], entry_list.items[2]);
    ui.dirty_rect = Rect{0, 0, 0, 0};
    update_path_row();
    EXPECT_EQ(view.path_row, 1);
    EXPECT_TRUE(rect_eq(ui.dirty_rect, bar));
}

// What changes no name repaints without counting the rows to rename again;
// deleting rows does count them again.
TEST_F(Editor, OnlyChangesOfTheRowsCountTheRowsToRenameAgain) {
    make_numbered_rows(60);
    set_new_name(0, std::string(80, 'n'));  // wide enough to scroll sideways
    struct Step {
        std::function<void()> act;
        const char* what;
        bool recount;
    } steps[] = {
        {[] { wheel(SLOT_EDIT_RIGHT, -2); }, "the wheel", false},
        {[] {
             input_button_down(OS_KEY_SHIFT, 0, 0);
             wheel(SLOT_EDIT_RIGHT, -1);
             input_button_up(OS_KEY_SHIFT, 0, 0);
         },
         "Shift with the wheel", false},
        {[] {
             point(column_x(3), row_y(2));
             editor_action(SLOT_EDIT_RIGHT, ELEMENT_HOVER);
         },
         "hovering", false},
        {[] {
             point(column_x(6), row_y(5));
             editor_action(SLOT_EDIT_RIGHT, ELEMENT_HOVER);
         },
         "hovering", false},
        {[] { block(2, 0, 4, 3); }, "a block selection", false},
        {[] {
             view.scroll_column = 30;
             editor_follow_carets();
         },
         "following the carets", false},
        {[] {
             press(SLOT_EDIT_DELETE, 15, row_y(3));
             release(SLOT_EDIT_DELETE, 15, row_y(3), SLOT_EDIT_DELETE);
         },
         "deleting a row", true},
    };
    for (const Step& s : steps) {
        ui.rename_count_stale = 0;
        ui.dirty_rect = Rect{0, 0, 0, 0};
        s.act();
        EXPECT_EQ(ui.rename_count_stale != 0, s.recount) << s.what;
        EXPECT_GT(ui.dirty_rect.w, 0) << s.what;  // something was repainted all the same
    }
    EXPECT_EQ(entry_list.count, 59);
}

TEST_F(Editor, FontThatFailedToBuildStillSelects) {
    // A font whose atlas did not decode has no width at all; the column
    // arithmetic must not divide by its advance.
    editor_font.max_width = 0;
    editor_font.spacing = 0;
    make_rows({"abcdef"});
    press(SLOT_EDIT_RIGHT, RIGHT_X + 4, row_y(0));
    drag(SLOT_EDIT_RIGHT, RIGHT_X + 200, row_y(0), SLOT_EDIT_RIGHT);
    release(SLOT_EDIT_RIGHT, RIGHT_X + 200, row_y(0), SLOT_EDIT_RIGHT);
    EXPECT_EQ(sels(0), (Sels{{2, 6}}));
}

TEST_F(Editor, ResizerSetsTheSplitAndSavesOnRelease) {
    TempDir dir;
    os_set_executable_path(to_str(dir.file("tarnwick")));
    ConfigHome home;
    std::string state = home.settings();

    press(SLOT_EDIT_RESIZER, 305, 200);
    drag(SLOT_EDIT_RESIZER, 32 + 343, 200, SLOT_EDIT_RIGHT);
    EXPECT_FLOAT_EQ(ui.column_split, 343.0f / 686.0f);
    drag(SLOT_EDIT_RESIZER, -50, 200, 0);
    EXPECT_EQ(ui.column_split, 0.0f);
    EXPECT_EQ(element_table[SLOT_EDIT_LEFT].rect.w, 0);
    EXPECT_EQ(element_table[SLOT_EDIT_RESIZER].rect.x, 8 + 24);
    EXPECT_FALSE(path_exists(state));
    release(SLOT_EDIT_RESIZER, -50, 200, 0);
    std::string bytes = read_file(state);
    ASSERT_EQ(bytes.size(), 26u);
    f32 saved;
    memcpy(&saved, bytes.data() + 21, 4);
    EXPECT_EQ(saved, 0.0f);
    remove_tree(state);

    portable_mode = 1;
    press(SLOT_EDIT_RESIZER, 305, 200);
    drag(SLOT_EDIT_RESIZER, 5000, 200, 0);
    EXPECT_EQ(ui.column_split, 1.0f);
    release(SLOT_EDIT_RESIZER, 5000, 200, 0);
    EXPECT_FALSE(path_exists(state));
    restore_executable_path();
}

}  // namespace
