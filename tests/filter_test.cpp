// The filter of the rows: which rows each view shows, that hidden rows keep
// their carets out of every edit, and the count of the top bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/painters.h"
#include "rename/filter.h"
#include "rename/history.h"
#include "rename/transforms.h"
#include "tests/session_support.h"
#include "ui/editor.h"

namespace {

typedef std::vector<std::string> Names;

Names names() {
    Names out;
    for (i32 i = 0; i < entry_list.count; i++) out.push_back(from_buf(entry_list.items[i].new_name));
    return out;
}

Names shown_names() {
    Names out;
    for (i32 d = 0; d < shown_row_count(); d++) out.push_back(from_buf(entry_list.items[shown_row(d)].new_name));
    return out;
}

std::string sels(i32 row) {
    std::string s;
    const SelectionList& l = entry_list.items[row].selections;
    for (i32 i = 0; i < l.count; i++)
        s += (i ? " " : "") + std::to_string(l.items[i].anchor) + ":" + std::to_string(l.items[i].caret);
    return s;
}

std::string xy(i32 x, i32 y) { return std::to_string(x) + " " + std::to_string(y); }
// View row `row` (the filter's rows), column `column` of the new names.
std::string cell(i32 row, i32 column) {
    const Rect& r = element_table[SLOT_EDIT_RIGHT].rect;
    return xy(r.x + 7 + column * 9, r.y + 1 - view.scroll_y + row * ROW_HEIGHT + ROW_HEIGHT / 2);
}
std::string delete_cross(i32 row) {
    return xy(element_table[SLOT_EDIT_DELETE].rect.x + 10,
              element_table[SLOT_EDIT_RIGHT].rect.y + 1 - view.scroll_y + row * ROW_HEIGHT + ROW_HEIGHT / 2);
}

struct Filtered : AppRun {
    // a.txt .. d.txt dropped; b and d given a new name, so the view of the
    // rows to rename holds b and d.
    void four_rows_two_changed() {
        std::string line = "drop";
        for (const char* f : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
            write_file(dir.file(f), f);
            line += " \"" + dir.file(f) + "\"";
        }
        run(line);
        run("click " + cell(1, 0));
        run("type 1");
        run("click " + cell(3, 0));
        run("type 3");
        ASSERT_EQ(names(), (Names{"a.txt", "1b.txt", "c.txt", "3d.txt"}));
    }
    // Carets at column 0 in every row, as a drag down the first column makes them.
    void caret_in_every_row() { run("drag " + cell(0, 0) + " " + cell(shown_row_count() - 1, 0)); }
};

// F7 steps through the four views and back; the top bar's toggle does the
// same, Shift+F7 goes the other way.
TEST(FilterSession, TheKeyAndTheToggleStepThroughTheViews) {
    Filtered app;
    app.start();
    app.four_rows_two_changed();
    entry_list.items[2].flags |= ENTRY_MOVE_FAILED;  // as a failed Apply leaves it
    struct Step {
        const char* input;
        u8 mode;
        Names shown;
    };
    const Step steps[] = {
        {"key f7", FILTER_CHANGING, {"1b.txt", "3d.txt"}},
        {"key f7", FILTER_RED, {}},
        {"key f7", FILTER_FAILED, {"c.txt"}},
        {"key f7", FILTER_ALL, {"a.txt", "1b.txt", "c.txt", "3d.txt"}},
        {"key shift+f7", FILTER_FAILED, {"c.txt"}},
        {"click", FILTER_ALL, {"a.txt", "1b.txt", "c.txt", "3d.txt"}},
        {"click", FILTER_CHANGING, {"1b.txt", "3d.txt"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.input);
        if (std::string(s.input) == "click") app.click(SLOT_TOGGLE_FILTER);
        else app.run(s.input);
        EXPECT_EQ(row_filter.mode, s.mode);
        EXPECT_EQ(shown_names(), s.shown);
        EXPECT_EQ(names(), (Names{"a.txt", "1b.txt", "c.txt", "3d.txt"}));  // a view changes no name
    }
}

// Typing, Ctrl+A, Select extensions, the case buttons and Revert act on the
// shown rows; the hidden rows keep their carets, unused, until they are shown.
TEST(FilterSession, EditsActOnTheShownRowsAndHiddenRowsKeepTheirCarets) {
    Filtered app;
    app.start();
    app.four_rows_two_changed();
    app.caret_in_every_row();
    ASSERT_EQ(sels(0), "0:0");
    app.run("key f7");  // the rows to rename: b and d
    ASSERT_EQ(shown_names(), (Names{"1b.txt", "3d.txt"}));
    app.run("type z");
    EXPECT_EQ(names(), (Names{"a.txt", "z1b.txt", "c.txt", "z3d.txt"}));
    app.run("key ctrl+a");
    app.run("key ctrl+a");  // every row: every shown row
    app.click(SLOT_BUTTON_UPPERCASE);
    EXPECT_EQ(names(), (Names{"a.txt", "Z1B.txt", "c.txt", "Z3D.txt"}));
    if (lock_extensions) app.click(SLOT_CHECKBOX_LOCK_EXTENSIONS);  // Select extensions needs the lock off
    app.click(SLOT_BUTTON_SELECT_EXTENSIONS);
    app.run("type md");
    EXPECT_EQ(names(), (Names{"a.txt", "Z1B.md", "c.txt", "Z3D.md"}));
    EXPECT_EQ(sels(0), "") << "a hidden row's carets are out of the edits";
    // Back to every row: the hidden rows have the carets they had.
    app.run("key shift+f7");
    ASSERT_EQ(row_filter.mode, FILTER_ALL);
    EXPECT_EQ(sels(0), "0:0");
    EXPECT_EQ(sels(2), "0:0");
    app.run("type y");
    EXPECT_EQ(names(), (Names{"ya.txt", "Z1B.mdy", "yc.txt", "Z3D.mdy"}));
    // Revert in a view puts back the shown rows only.
    app.run("key f7");  // the rows to rename: all four now
    ASSERT_EQ(shown_row_count(), 4);
    for (i32 i : {1, 3}) entry_list.items[i].flags |= ENTRY_MOVE_FAILED;
    app.run("key f7");
    app.run("key f7");  // the failed rows: b and d
    ASSERT_EQ(shown_names(), (Names{"Z1B.mdy", "Z3D.mdy"}));
    app.click(SLOT_BUTTON_REVERT);
    EXPECT_EQ(names(), (Names{"ya.txt", "b.txt", "yc.txt", "d.txt"}));
}

// The searches that ignore case or take a pattern give hidden rows no
// selection either, so typing after them renames the shown rows only.
TEST(FilterSession, EverySearchLeavesHiddenRowsOut) {
    for (const char* toggle : {"alt+c", "alt+r"}) {
        SCOPED_TRACE(toggle);
        Filtered app;
        app.start();
        app.four_rows_two_changed();
        app.run("key f7");  // the rows to rename: b and d
        ASSERT_EQ(shown_names(), (Names{"1b.txt", "3d.txt"}));
        if (lock_extensions) app.run("key ctrl+e");  // "t" is found in the extensions too
        app.run("key ctrl+f");
        app.run("type t");
        app.run(std::string("key ") + toggle);
        app.run("key enter");
        EXPECT_EQ(sels(0), "") << "a hidden row was given a selection";
        EXPECT_EQ(sels(2), "");
        app.run("type Q");
        EXPECT_NE(from_buf(entry_list.items[1].new_name), "1b.txt") << "the shown rows were edited";
        EXPECT_EQ(from_buf(entry_list.items[0].new_name), "a.txt");
        EXPECT_EQ(from_buf(entry_list.items[2].new_name), "c.txt");
    }
}

// Up and Down move the carets between the shown rows, the delete column takes
// only the shown rows it crosses, and undo brings them back where they were.
TEST(FilterSession, CaretsMoveBetweenShownRowsAndDeletionSkipsHiddenOnes) {
    Filtered app;
    app.start();
    app.four_rows_two_changed();
    app.run("key f7");
    app.run("click " + cell(0, 0));
    app.run("key down");
    EXPECT_EQ(sels(1), "");
    EXPECT_EQ(sels(2), "") << "the hidden row between took the caret";
    EXPECT_EQ(sels(3), "0:0");
    app.run("key ctrl+shift+up");  // a caret more in the row above: b, not c
    EXPECT_EQ(sels(1), "0:0");
    EXPECT_EQ(sels(2), "");

    app.run("drag " + delete_cross(0) + " " + delete_cross(1));
    EXPECT_EQ(names(), (Names{"a.txt", "c.txt"}));
    EXPECT_EQ(shown_row_count(), 0);
    app.run("key ctrl+z");
    EXPECT_EQ(names(), (Names{"a.txt", "1b.txt", "c.txt", "3d.txt"}));
    EXPECT_EQ(shown_names(), (Names{"1b.txt", "3d.txt"}));
}

// Rows that come while a view is chosen are judged by it too.
TEST(FilterSession, ADropIsFilteredAsItComes) {
    Filtered app;
    app.start();
    app.four_rows_two_changed();
    app.run("key f7");
    write_file(app.dir.file("e.txt"), "e");
    app.run("drop \"" + app.dir.file("e.txt") + "\"");
    EXPECT_EQ(entry_list.count, 5);
    EXPECT_EQ(shown_names(), (Names{"1b.txt", "3d.txt"}));
}

TEST(Filter, TheCountOfTheTopBar) {
    struct Case {
        i32 to_rename, rows, shown;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, -1, ""},
        {0, 1, -1, "0 of 1 row to rename"},
        {12, 1000, -1, "12 of 1,000 rows to rename"},
        {1234567, 1000000, -1, "1,234,567 of 1,000,000 rows to rename"},
        {12, 10000, 240, "240 of 10,000 rows shown, 12 to rename"},
        {0, 3, 0, "0 of 3 rows shown, 0 to rename"},
    };
    for (const Case& c : cases) {
        char text[128];
        const i32 n = status_count_text(text, (i32)sizeof text, c.to_rename, c.rows, c.shown);
        EXPECT_EQ(std::string(text, (size_t)n), c.text);
    }
    char small[8];
    EXPECT_LT(status_count_text(small, (i32)sizeof small, 12, 1000, 240), 8) << "never past the buffer";
}

// Where hidden rows' carets go and come back, without any copy.
TEST(Filter, HidingParksTheSelectionsAndShowingGivesThemBack) {
    reset_entry_list();
    for (const char* n : {"keep.txt", "x.txt", "keep2.txt"}) add_entry("/f/", n);
    set_new_name(0, "kept.txt");
    set_new_name(2, "kept2.txt");
    for (i32 i = 0; i < 3; i++) {
        Selection s = {i, i};
        entry_add_selection(&entry_list.items[i], s);
    }
    filter_set(FILTER_CHANGING);
    EXPECT_EQ(shown_row_count(), 2);
    EXPECT_EQ(shown_row(0), 0);
    EXPECT_EQ(shown_row(1), 2);
    EXPECT_EQ(shown_position(1), -1);
    EXPECT_EQ(shown_position(2), 1);
    EXPECT_TRUE(entry_hidden(entry_list.items[1]));
    EXPECT_EQ(entry_list.items[1].selections.count, 0);
    // Deciding again changes nothing for a row that stays hidden.
    filter_refresh();
    EXPECT_EQ(entry_list.items[1].selections.count, 0);
    filter_set(FILTER_ALL);
    EXPECT_FALSE(entry_hidden(entry_list.items[1]));
    EXPECT_EQ(sels(1), "1:1");
    EXPECT_EQ(shown_position(1), 1);
    filter_reset();
    reset_entry_list();
}

}  // namespace
