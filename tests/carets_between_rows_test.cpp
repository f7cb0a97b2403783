// Carets between rows: Up and Down move every caret to the next row at the
// same column, Shift grows a block of rows, the add-caret chords put a caret
// in the row above or below, and the view follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/headless.h"
#include "os/input_state.h"
#include "rename/entries.h"
#include "rename/history.h"
#include "rename/transforms.h"
#include "tests/editing_fixture.h"
#include "tests/test_support.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

namespace {

typedef std::vector<std::string> Names;
typedef std::vector<Sels> AllSels;  // per row

AllSels all_sels() {
    AllSels out;
    for (i32 i = 0; i < entry_list.count; i++) out.push_back(sorted_sels(entry_list.items[i]));
    return out;
}

void key(u16 k, u8 state = 1) {
    if (state == 0) input_button_up(k, 0, 0);
    else input_button_down(k, 0, 0);
    OsEvent ev = {};
    ev.type = OS_EVENT_KEY;
    ev.key.key = k;
    ev.key.state = state;
    text_field_on_event(&ev);
}
void chord(const std::vector<u16>& mods, u16 k) {
    for (u16 m : mods) key(m, 1);
    key(k, 1);
    key(k, 0);
    for (u16 m : mods) key(m, 0);
}

class CaretsBetweenRows : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        ui_state_reset();
        editing_window_setup();
        ui.text_focus = SLOT_EDIT_RIGHT;
    }
    void TearDown() override {
        release_modifiers();
        reset_entry_list();
        lock_extensions = 0;
        headless_reset();
    }
};

const char* const WIDE = "\xE4\xB8\xAD";  // a CJK character: two columns, three bytes

TEST_F(CaretsBetweenRows, UpAndDownKeepTheColumn) {
    struct Case {
        const char* what;
        Names rows;
        AllSels before;
        std::vector<u16> keys;
        AllSels want;
    } cases[] = {
        {"down to a shorter row", {"abcdef", "ab"}, {{{4, 4}}, {}}, {OS_KEY_DOWN}, {{}, {{2, 2}}}},
        {"up to a shorter row", {"ab", "abcdef"}, {{}, {{5, 5}}}, {OS_KEY_UP}, {{{2, 2}}, {}}},
        {"same column", {"abcdef", "uvwxyz"}, {{{3, 3}}, {}}, {OS_KEY_DOWN}, {{}, {{3, 3}}}},
        {"a range goes by its caret", {"abcdef", "uvwxyz"}, {{{1, 4}}, {}}, {OS_KEY_DOWN}, {{}, {{4, 4}}}},
        {"a backward range too", {"abcdef", "uvwxyz"}, {{{4, 1}}, {}}, {OS_KEY_DOWN}, {{}, {{1, 1}}}},
        {"every caret of every row",
         {"abcdef", "uvwxyz", "123456"},
         {{{1, 1}, {5, 5}}, {{2, 2}}, {}},
         {OS_KEY_DOWN},
         {{}, {{1, 1}, {5, 5}}, {{2, 2}}}},
        {"the last row keeps its carets", {"abc", "def"}, {{{1, 1}}, {{2, 2}}}, {OS_KEY_DOWN}, {{}, {{1, 1}, {2, 2}}}},
        {"the first row keeps its carets", {"abc", "def"}, {{{1, 1}}, {}}, {OS_KEY_UP}, {{{1, 1}}, {}}},
        {"there and back", {"abcdef", "uvwxyz"}, {{{3, 3}}, {}}, {OS_KEY_DOWN, OS_KEY_UP}, {{{3, 3}}, {}}},
        {"columns, not bytes", {"abcdef", "x\xC3\xA9yz"}, {{{3, 3}}, {}}, {OS_KEY_DOWN}, {{}, {{4, 4}}}},
        {"back by columns", {"abcdef", "x\xC3\xA9yz"}, {{}, {{3, 3}}}, {OS_KEY_UP}, {{{2, 2}}, {}}},
        {"past a wide character", {"abcd", std::string(WIDE) + "xy"}, {{{3, 3}}, {}}, {OS_KEY_DOWN}, {{}, {{4, 4}}}},
        {"after a wide character", {"abcd", std::string(WIDE) + "xy"}, {{{2, 2}}, {}}, {OS_KEY_DOWN}, {{}, {{3, 3}}}},
        {"into a wide character: its start",
         {"abcd", std::string(WIDE) + "xy"},
         {{{1, 1}}, {}},
         {OS_KEY_DOWN},
         {{}, {{0, 0}}}},
        {"to an empty row", {"abcd", ""}, {{{3, 3}}, {}}, {OS_KEY_DOWN}, {{}, {{0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_rows(c.rows);
        for (i32 r = 0; r < (i32)c.before.size(); r++) set_sels(r, c.before[r]);
        for (u16 k : c.keys) chord({}, k);
        EXPECT_EQ(all_sels(), c.want);
    }
}

TEST_F(CaretsBetweenRows, TheLockKeepsMovedCaretsBeforeTheExtension) {
    make_rows({"abc.txt", "abcdefgh.txt", ".bashrc"});
    lock_extensions = 1;
    set_sels(1, {{8, 8}});
    chord({}, OS_KEY_UP);
    EXPECT_EQ(all_sels(), (AllSels{{{3, 3}}, {}, {}}));
    set_sels(0, {});
    set_sels(1, {{6, 6}});
    chord({}, OS_KEY_DOWN);  // a hidden file's name has no extension: the caret keeps its column
    EXPECT_EQ(all_sels(), (AllSels{{}, {}, {{6, 6}}}));
}

// Each chord a code editor uses adds a caret in the row above the first row
// with carets or below the last, at their columns, and never leaves the list.
TEST_F(CaretsBetweenRows, ChordsAddACaretAboveOrBelow) {
    const std::vector<std::vector<u16>> chords = {
        {OS_KEY_CONTROL, OS_KEY_ALT}, {OS_KEY_SHIFT, OS_KEY_ALT}, {OS_KEY_CONTROL, OS_KEY_SHIFT}};
    for (const auto& mods : chords) {
        SCOPED_TRACE(mods[0] + mods[1]);
        make_rows({"abcdef", "abcdef", "ab", "abcdef", "abcdef"});
        set_sels(1, {{1, 1}, {4, 4}});
        chord(mods, OS_KEY_DOWN);
        EXPECT_EQ(all_sels(), (AllSels{{}, {{1, 1}, {4, 4}}, {{1, 1}, {2, 2}}, {}, {}}));
        chord(mods, OS_KEY_DOWN);  // from the last row with carets, at its (clamped) columns
        EXPECT_EQ(all_sels(), (AllSels{{}, {{1, 1}, {4, 4}}, {{1, 1}, {2, 2}}, {{1, 1}, {2, 2}}, {}}));
        chord(mods, OS_KEY_UP);
        chord(mods, OS_KEY_UP);  // no row above row 0
        EXPECT_EQ(all_sels(), (AllSels{{{1, 1}, {4, 4}}, {{1, 1}, {4, 4}}, {{1, 1}, {2, 2}}, {{1, 1}, {2, 2}}, {}}));
        chord(mods, OS_KEY_DOWN);
        chord(mods, OS_KEY_DOWN);
        EXPECT_EQ(all_sels()[4], (Sels{{1, 1}, {2, 2}}));
        // Typing then goes to every caret.
        OsEvent ev = {};
        ev.type = OS_EVENT_CHAR;
        ev.character.code = '_';
        text_field_on_event(&ev);
        EXPECT_EQ(from_buf(entry_list.items[2].new_name), "a_b_");
        EXPECT_EQ(from_buf(entry_list.items[0].new_name), "a_bcd_ef");
    }
}

// Shift with Up or Down grows a block of rows from the selection's row with
// the same column range, and shrinks it again from the moving end.
TEST_F(CaretsBetweenRows, ShiftGrowsAndShrinksABlock) {
    make_rows({"row0-xx", "row1-xx", "row2-xx", "row3-xx", "row4-xx"});
    set_sels(2, {{1, 1}});
    key(OS_KEY_SHIFT, 1);
    chord({}, OS_KEY_RIGHT);
    chord({}, OS_KEY_RIGHT);
    struct Step {
        u16 key;
        i32 first, last;  // rows of the block afterwards, each holding {1, 3}
    } steps[] = {
        {OS_KEY_DOWN, 2, 3}, {OS_KEY_DOWN, 2, 4}, {OS_KEY_DOWN, 2, 4},  // no row below the last
        {OS_KEY_UP, 2, 3},   {OS_KEY_UP, 2, 2},   {OS_KEY_UP, 1, 2},   {OS_KEY_UP, 0, 2},
        {OS_KEY_UP, 0, 2},   {OS_KEY_DOWN, 1, 2}, {OS_KEY_DOWN, 2, 2}, {OS_KEY_DOWN, 2, 3},
    };
    for (const Step& s : steps) {
        chord({}, s.key);
        AllSels want(5);
        for (i32 r = s.first; r <= s.last; r++) want[r] = Sels{{1, 3}};
        EXPECT_EQ(all_sels(), want) << (s.key == OS_KEY_UP ? "up" : "down") << " to " << s.first << ".." << s.last;
    }
    key(OS_KEY_SHIFT, 0);
    // A block of bare carets is typed into like one made with the mouse.
    chord({}, OS_KEY_LEFT);
    OsEvent ev = {};
    ev.type = OS_EVENT_CHAR;
    ev.character.code = '#';
    text_field_on_event(&ev);
    EXPECT_EQ(from_buf(entry_list.items[2].new_name), "r#ow2-xx");
    EXPECT_EQ(from_buf(entry_list.items[3].new_name), "r#ow3-xx");
    EXPECT_EQ(from_buf(entry_list.items[1].new_name), "row1-xx");
}

// The view follows the caret that moved furthest in the key's direction.
TEST_F(CaretsBetweenRows, TheViewFollows) {
    make_rows(Names(100, "abc"));
    const i32 visible = element_table[SLOT_EDITOR].rect.h - 2;  // 340: 18 whole rows
    set_sels(17, {{1, 1}});
    chord({}, OS_KEY_DOWN);
    EXPECT_EQ(view.scroll_y, 19 * ROW_HEIGHT - visible);
    for (int i = 0; i < 30; i++) chord({OS_KEY_CONTROL, OS_KEY_ALT}, OS_KEY_DOWN);
    EXPECT_EQ(view.scroll_y, 49 * ROW_HEIGHT - visible);  // the new row 48 shows at the bottom
    chord({OS_KEY_SHIFT, OS_KEY_ALT}, OS_KEY_UP);         // row 17: above the view
    EXPECT_EQ(view.scroll_y, 17 * ROW_HEIGHT);
    set_sels(17, {});
    for (i32 r = 18; r <= 48; r++) set_sels(r, {});
    set_sels(99, {{0, 0}});
    chord({}, OS_KEY_UP);
    EXPECT_EQ(view.scroll_y, 99 * ROW_HEIGHT - visible);
    // Ctrl+Up and Ctrl+Down scroll by a row and leave the carets.
    chord({OS_KEY_CONTROL}, OS_KEY_UP);
    EXPECT_EQ(view.scroll_y, 98 * ROW_HEIGHT - visible);
    EXPECT_EQ(all_sels()[98], (Sels{{0, 0}}));
}

// Moving carets is not an edit, but it ends the typing step; undo gives the
// carets back as they were before the typing.
TEST_F(CaretsBetweenRows, UndoAfterAddedCaretsAndTyping) {
    make_rows({"one", "two", "six"});
    set_sels(0, {{3, 3}});
    chord({OS_KEY_CONTROL, OS_KEY_ALT}, OS_KEY_DOWN);
    OsEvent ev = {};
    ev.type = OS_EVENT_CHAR;
    ev.character.code = '!';
    text_field_on_event(&ev);
    chord({}, OS_KEY_DOWN);
    text_field_on_event(&ev);
    EXPECT_EQ(from_buf(entry_list.items[0].new_name), "one!");
    EXPECT_EQ(from_buf(entry_list.items[1].new_name), "two!!");
    EXPECT_EQ(from_buf(entry_list.items[2].new_name), "six!");
    chord({OS_KEY_CONTROL}, (u16)(OS_KEY_A + ('Z' - 'A')));
    EXPECT_EQ(from_buf(entry_list.items[1].new_name), "two!");
    EXPECT_EQ(all_sels(), (AllSels{{}, {{4, 4}}, {{3, 3}}}));
    chord({OS_KEY_CONTROL}, (u16)(OS_KEY_A + ('Z' - 'A')));
    EXPECT_EQ(all_sels(), (AllSels{{{3, 3}}, {{3, 3}}, {}}));
}

// In the search field Up and Down do nothing to the rows.
TEST_F(CaretsBetweenRows, TheSearchFieldLeavesTheRows) {
    make_rows({"abc", "def"});
    set_sels(0, {{1, 1}});
    ui.text_focus = SLOT_INPUT_SEARCH;
    chord({}, OS_KEY_DOWN);
    chord({OS_KEY_CONTROL, OS_KEY_ALT}, OS_KEY_DOWN);
    EXPECT_EQ(all_sels(), (AllSels{{{1, 1}}, {}}));
}

}  // namespace
