// Undo and redo: every kind of change to the rows goes back with Ctrl+Z and
// comes again with Ctrl+Y or Ctrl+Shift+Z, names and selections together.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "os/headless.h"
#include "os/input_state.h"
#include "rename/entries.h"
#include "rename/history.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "tests/editing_fixture.h"
#include "tests/test_support.h"
#include "ui/actions.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

namespace {

typedef std::vector<std::string> Names;

// Everything undo must give back: each row's id, new name and selections, in row order.
struct Row {
    i32 id;
    std::string name;
    Sels sels;
    bool operator==(const Row& o) const { return id == o.id && name == o.name && sels == o.sels; }
};
typedef std::vector<Row> Rows;

std::ostream& operator<<(std::ostream& os, const Row& r) {
    os << r.id << ":" << r.name << "[";
    for (auto& s : r.sels) os << s.first << "," << s.second << " ";
    return os << "]";
}

Rows rows() {
    Rows out;
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        out.push_back(Row{e.id, from_buf(e.new_name), sorted_sels(e)});
    }
    return out;
}

Names names() {
    Names out;
    for (i32 i = 0; i < entry_list.count; i++) out.push_back(from_buf(entry_list.items[i].new_name));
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
void tap(u16 k) {
    key(k, 1);
    key(k, 0);
}
void chord(std::initializer_list<u16> mods, u16 k) {
    for (u16 m : mods) key(m, 1);
    tap(k);
    for (u16 m : mods) key(m, 0);
}
void ctrl(char letter) { chord({OS_KEY_CONTROL}, (u16)(OS_KEY_A + (letter - 'A'))); }
void undo() { ctrl('Z'); }
void redo_y() { ctrl('Y'); }
void redo_shift_z() { chord({OS_KEY_CONTROL, OS_KEY_SHIFT}, (u16)(OS_KEY_A + ('Z' - 'A'))); }
void type(const std::string& s) {
    for (char c : s) {
        OsEvent ev = {};
        ev.type = OS_EVENT_CHAR;
        ev.character.code = (u8)c;
        text_field_on_event(&ev);
    }
}
// A click on a button: a press, then the release over it.
void click(u16 slot) {
    ui.hovered_element = slot;
    element_action(slot, ELEMENT_PRESS);
    element_action(slot, ELEMENT_RELEASE);
}
void set_clipboard(const std::string& s) { headless_set_clipboard(Str{(i64)s.size(), s.data()}); }

class History : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        ui_state_reset();
        editing_window_setup();
        sort_mode = SORT_ADDED;
        ui.text_focus = SLOT_EDIT_RIGHT;
    }
    void TearDown() override {
        release_modifiers();
        reset_entry_list();
        sort_mode = SORT_ADDED;
        headless_reset();
    }
};

// Each kind of change, from the same rows: after it, Ctrl+Z gives back the
// rows exactly (names, selections, order), and both redo keys give the
// change again; a second undo and redo round trip holds too.
TEST_F(History, EveryKindOfChangeIsUndoneAndRedone) {
    struct Case {
        const char* what;
        std::function<void()> change;
        Names want;  // the names right after the change
    } cases[] = {
        {"typing", [] { type("xy"); }, {"axybc.txt", "dexyf.txt", "ghi.txt", "xyjkl.txt"}},
        {"backspace", [] { tap(OS_KEY_BACKSPACE); }, {"bc.txt", "df.txt", "ghi.txt", "jkl.txt"}},
        {"ctrl+backspace",
         [] { chord({OS_KEY_CONTROL}, OS_KEY_BACKSPACE); },
         {"bc.txt", "f.txt", "ghi.txt", "jkl.txt"}},
        {"delete", [] { tap(OS_KEY_DELETE); }, {"ac.txt", "de.txt", "ghi.txt", "kl.txt"}},
        {"paste",
         [] {
             set_clipboard("P\nQ");
             ctrl('V');
         },
         {"aPbc.txt", "deQf.txt", "ghi.txt", "Pjkl.txt"}},
        {"cut",
         [] {
             entry_list.items[0].selections.items[0] = Selection{0, 3};
             ctrl('X');
         },
         {".txt", "def.txt", "ghi.txt", "jkl.txt"}},
        {"uppercase",
         [] {
             ctrl('A');
             click(SLOT_BUTTON_UPPERCASE);
         },
         {"ABC.TXT", "DEF.TXT", "ghi.txt", "JKL.TXT"}},
        {"title case",
         [] {
             ctrl('A');
             click(SLOT_BUTTON_TITLECASE);
         },
         {"Abc.Txt", "Def.Txt", "ghi.txt", "Jkl.Txt"}},
        {"lowercase",
         [] {
             ctrl('A');
             click(SLOT_BUTTON_UPPERCASE);
             history_clear();
             click(SLOT_BUTTON_LOWERCASE);
         },
         {"abc.txt", "def.txt", "ghi.txt", "jkl.txt"}},
        {"numbers", [] { click(SLOT_BUTTON_INCREMENTAL_1); }, {"a1bc.txt", "de2f.txt", "ghi.txt", "3jkl.txt"}},
        {"index numbers", [] { click(SLOT_BUTTON_INDEX_0); }, {"a0bc.txt", "de1f.txt", "ghi.txt", "3jkl.txt"}},
        {"select extensions",
         [] { click(SLOT_BUTTON_SELECT_EXTENSIONS); },
         {"abc.txt", "def.txt", "ghi.txt", "jkl.txt"}},
        {"select extensions then typing",
         [] {
             click(SLOT_BUTTON_SELECT_EXTENSIONS);
             history_clear();
             type("md");
         },
         {"abc.md", "def.md", "ghi.md", "jkl.md"}},
        {"search then typing",
         [] {
             search_select(Str{1, "t"}, 0);
             type("_");
         },
         {"abc._x_", "def._x_", "ghi._x_", "jkl._x_"}},
        {"revert",
         [] {
             type("Q");
             history_clear();
             click(SLOT_BUTTON_REVERT);
         },
         {"abc.txt", "def.txt", "ghi.txt", "jkl.txt"}},
        {"restore",
         [] {
             type("Q");
             history_clear();
             click(SLOT_BUTTON_RESTORE);
         },
         {"abc.txt", "def.txt", "ghi.txt", "jkl.txt"}},
        {"sort", [] { sort_toggle_clicked(SORT_NEW_NAME); }, {"abc.txt", "def.txt", "ghi.txt", "jkl.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_entry_list();
        sort_mode = SORT_ADDED;
        lock_extensions = 0;
        make_rows({"abc.txt", "def.txt", "ghi.txt", "jkl.txt"});
        set_sels(0, {{1, 1}});
        set_sels(1, {{2, 2}});
        set_sels(3, {{0, 0}});
        // The rows in an order the sort changes, so undoing a sort shows.
        if (std::string(c.what) == "sort") {
            std::swap(entry_list.items[0], entry_list.items[3]);
            std::swap(entry_list.items[1], entry_list.items[2]);
        }
        c.change();
        // The set-up of some cases is itself a step; this is the state the change began from.
        const Rows after = rows();
        EXPECT_EQ(names(), c.want);
        const u8 mode_after = sort_mode;
        undo();
        const Rows before = rows();
        EXPECT_NE(before, after) << "the undo changed nothing";
        redo_y();
        EXPECT_EQ(rows(), after);
        EXPECT_EQ(sort_mode, mode_after);
        undo();
        EXPECT_EQ(rows(), before);
        redo_shift_z();
        EXPECT_EQ(rows(), after);
        // Nothing further to redo.
        redo_y();
        EXPECT_EQ(rows(), after);
    }
}

// The rows the change began from, row for row (the cases above only show the
// undo changed something; this shows it is the right something).
TEST_F(History, UndoGivesBackTheNamesAndSelectionsAsTheyWere) {
    make_rows({"abc.txt", "def.txt", "ghi.txt"});
    set_sels(0, {{1, 1}, {3, 3}});
    set_sels(2, {{0, 3}});
    const Rows start = rows();
    type("Z");
    EXPECT_EQ(names(), (Names{"aZbcZ.txt", "def.txt", "Z.txt"}));
    // Carets moved and a new caret in row 1 after the edit: undo still gives
    // the selections as they were before it, in every row.
    tap(OS_KEY_HOME);
    set_sels(1, {{2, 2}});
    undo();
    EXPECT_EQ(rows(), start);
    redo_y();
    EXPECT_EQ(names(), (Names{"aZbcZ.txt", "def.txt", "Z.txt"}));
    EXPECT_EQ(sorted_sels(entry_list.items[1]), Sels{});
}

// Typing at the same carets is one step; anything that moves the carets, a
// click, or another kind of edit starts the next one.
TEST_F(History, ConsecutiveTypingIsOneStep) {
    struct Case {
        const char* what;
        std::function<void()> between;  // between "ab" and "cd"
        i32 steps;
        Names after_one_undo;
    } cases[] = {
        {"nothing", [] {}, 1, {"x"}},
        {"shift alone", [] { tap(OS_KEY_SHIFT); }, 1, {"x"}},
        {"left and right",
         [] {
             tap(OS_KEY_LEFT);
             tap(OS_KEY_RIGHT);
         },
         2,
         {"xab"}},
        {"home", [] { tap(OS_KEY_HOME); }, 2, {"xab"}},
        {"backspace", [] { tap(OS_KEY_BACKSPACE); }, 3, {"xa"}},
        {"a click", [] { click(SLOT_BUTTON_SEARCH_APPLY); }, 2, {"xab"}},
        {"copy", [] { ctrl('C'); }, 1, {"x"}},
        {"page down", [] { tap(OS_KEY_PAGE_DOWN); }, 1, {"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_entry_list();
        make_rows({"x"});
        set_sels(0, {{1, 1}});
        type("ab");
        c.between();
        set_sels(0, {{(i32)entry_list.items[0].new_name.len, (i32)entry_list.items[0].new_name.len}});
        type("cd");
        EXPECT_EQ(history_undo_count(), c.steps);
        undo();
        EXPECT_EQ(names(), c.after_one_undo);
        for (i32 i = 1; i < c.steps; i++) undo();
        EXPECT_EQ(names(), (Names{"x"}));
    }
}

// An edit that changes nothing leaves no step, from the keys as from the
// buttons: after "abc", Home and Backspace, one Ctrl+Z takes "abc" away.
TEST_F(History, AnEditThatChangesNothingLeavesNoStep) {
    struct Case {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"backspace at the front",
         [] {
             tap(OS_KEY_HOME);
             tap(OS_KEY_BACKSPACE);
         }},
        {"ctrl+backspace at the front",
         [] {
             tap(OS_KEY_HOME);
             ctrl(OS_KEY_BACKSPACE);
         }},
        {"delete at the end",
         [] {
             tap(OS_KEY_END);
             tap(OS_KEY_DELETE);
         }},
        {"cut with only carets", [] { ctrl('X'); }},
        {"lower case of a lower-case name", [] { click(SLOT_BUTTON_LOWERCASE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_entry_list();
        make_rows({"x"});
        set_sels(0, {{1, 1}});
        type("abc");
        c.edit();
        EXPECT_EQ(names(), (Names{"xabc"}));
        EXPECT_EQ(history_undo_count(), 1);
        undo();
        EXPECT_EQ(names(), (Names{"x"}));
    }
}

TEST_F(History, BackspacesAndDeletesMergeByKind) {
    make_rows({"abcdef"});
    set_sels(0, {{4, 4}});
    tap(OS_KEY_BACKSPACE);
    tap(OS_KEY_BACKSPACE);
    tap(OS_KEY_DELETE);
    tap(OS_KEY_DELETE);
    EXPECT_EQ(names(), (Names{"ab"}));
    EXPECT_EQ(history_undo_count(), 2);
    undo();
    EXPECT_EQ(names(), (Names{"abef"}));
    EXPECT_EQ(sorted_sels(entry_list.items[0]), (Sels{{2, 2}}));
    undo();
    EXPECT_EQ(names(), (Names{"abcdef"}));
    EXPECT_EQ(sorted_sels(entry_list.items[0]), (Sels{{4, 4}}));
}

// A new edit after an undo: what could be redone is gone.
TEST_F(History, AnEditAfterUndoDropsTheRedo) {
    make_rows({"a"});
    set_sels(0, {{1, 1}});
    type("b");
    tap(OS_KEY_LEFT);
    type("c");
    EXPECT_EQ(names(), (Names{"acb"}));
    undo();
    EXPECT_EQ(history_redo_count(), 1);
    type("d");
    EXPECT_EQ(history_redo_count(), 0);
    redo_y();
    EXPECT_EQ(names(), (Names{"adb"}));
    undo();
    undo();
    EXPECT_EQ(names(), (Names{"a"}));
}

// Edits that change nothing, or find no row to change, leave no step.
TEST_F(History, ChangesThatChangeNothingLeaveNoStep) {
    make_rows({"ABC", "def"});
    set_sels(0, {{0, 3}});
    click(SLOT_BUTTON_UPPERCASE);  // already upper case
    EXPECT_EQ(history_undo_count(), 0);
    click(SLOT_BUTTON_REVERT);  // nothing to revert (the selection goes: that is a step)
    EXPECT_EQ(history_undo_count(), 1);
    undo();
    EXPECT_EQ(sorted_sels(entry_list.items[0]), (Sels{{0, 3}}));
    for (i32 r = 0; r < 2; r++) entry_list.items[r].selections.count = 0;
    history_clear();
    type("x");  // no row has a caret
    click(SLOT_BUTTON_INCREMENTAL_0);
    ctrl('X');
    EXPECT_EQ(history_undo_count(), 0);
    undo();
    EXPECT_EQ(names(), (Names{"ABC", "def"}));
}

// Rows taken out with the delete column come back where they were, with
// their names and selections; redo takes them out again.
TEST_F(History, DeletedRowsComeBack) {
    struct Case {
        i32 start, n;
    } cases[] = {{0, 1}, {1, 2}, {3, 2}, {0, 5}, {4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.n));
        reset_entry_list();
        make_rows({"r0", "r1", "r2", "r3", "r4"});
        set_sels(1, {{1, 1}});
        set_sels(3, {{0, 2}});
        type("x");
        const Rows typed = rows();
        history_remove_rows(c.start, c.n);
        EXPECT_EQ(entry_list.count, 5 - c.n);
        undo();
        EXPECT_EQ(rows(), typed);
        redo_y();
        EXPECT_EQ(entry_list.count, 5 - c.n);
        // Undo past the deletion reaches the typing too.
        undo();
        undo();
        EXPECT_EQ(names(), (Names{"r0", "r1", "r2", "r3", "r4"}));
        EXPECT_EQ(sorted_sels(entry_list.items[3]), (Sels{{0, 2}}));
    }
}

// The lock turned on after a change: whatever undo brings back (rows and
// their selections) stays in front of the extension, as the lock keeps the rest.
TEST_F(History, WhatComesBackKeepsToTheLock) {
    make_rows({"abc.txt", "def.txt"});
    set_sels(0, {{5, 7}});
    set_sels(1, {{6, 6}});
    type("x");  // "abc.tx", "def.txxt"
    history_remove_rows(1, 1);
    lock_extensions = 1;
    undo();  // the row comes back with its caret at 7, past the dot
    EXPECT_EQ(sorted_sels(entry_list.items[1]), (Sels{{3, 3}}));
    undo();  // the names before the typing, with the range in "txt" pulled in front of it
    EXPECT_EQ(from_buf(entry_list.items[0].new_name), "abc.txt");
    EXPECT_EQ(sorted_sels(entry_list.items[0]), (Sels{{3, 3}}));
    EXPECT_EQ(sorted_sels(entry_list.items[1]), (Sels{{3, 3}}));
}

// Steps find their rows by id: rows dropped and sorted in between change the
// row numbers, not what an undo does.
TEST_F(History, RowsAddedAndSortedInBetweenKeepTheirPlace) {
    make_rows({"m", "c", "x"});
    set_sels(0, {{1, 1}});
    set_sels(2, {{0, 0}});
    type("1");
    EXPECT_EQ(names(), (Names{"m1", "c", "1x"}));
    history_remove_rows(1, 1);  // "c" goes
    add_entry("/tmp/", "b");
    add_entry("/tmp/", "z");
    sort_toggle_clicked(SORT_NEW_NAME);
    EXPECT_EQ(names(), (Names{"1x", "b", "m1", "z"}));
    undo();  // the sort
    EXPECT_EQ(names(), (Names{"m1", "1x", "b", "z"}));
    EXPECT_EQ(sort_mode, SORT_ADDED);
    redo_y();
    EXPECT_EQ(names(), (Names{"1x", "b", "m1", "z"}));
    undo();
    undo();  // "c" back at row 1
    EXPECT_EQ(names(), (Names{"m1", "c", "1x", "b", "z"}));
    undo();  // the typing
    EXPECT_EQ(names(), (Names{"m", "c", "x", "b", "z"}));
    EXPECT_EQ(sorted_sels(entry_list.items[0]), (Sels{{1, 1}}));
    EXPECT_EQ(sorted_sels(entry_list.items[2]), (Sels{{0, 0}}));
    EXPECT_EQ(sorted_sels(entry_list.items[3]), Sels{});
}

// The search field's own text is not the rows' history: the keys there do
// not change the rows.
TEST_F(History, UndoKeysInTheSearchFieldLeaveTheRows) {
    make_rows({"a"});
    set_sels(0, {{1, 1}});
    type("b");
    search_field_press();
    type("q");
    undo();
    EXPECT_EQ(names(), (Names{"ab"}));
    EXPECT_EQ(from_buf(search_text), "q");
    ui.text_focus = SLOT_EDIT_RIGHT;
    undo();
    EXPECT_EQ(names(), (Names{"a"}));
}

// A step keeps only the rows it changed: 3 edited rows of 20,000 cost about
// what 3 rows cost, and 300 about a hundred times that (over what one costs,
// the step's own record).
TEST_F(History, MemoryGrowsWithWhatChangedNotWithTheList) {
    Names many;
    for (int i = 0; i < 20000; i++) many.push_back("photo_" + std::to_string(i) + ".jpg");
    make_rows(many);
    auto step_for = [&](const std::vector<i32>& rows) {
        history_clear();
        for (i32 r = 0; r < 20000; r++) entry_list.items[r].selections.count = 0;
        for (i32 r : rows) set_sels(r, {{0, 0}});
        type("x");
        return history_bytes();
    };
    const i64 one = step_for({5});
    const i64 three = step_for({6, 9000, 19999});
    EXPECT_GT(three - one, 2 * 16);
    EXPECT_LT(three, 3 * 256);
    std::vector<i32> rows;
    for (i32 r = 0; r < 300; r++) rows.push_back(r * 60 + 1);
    const i64 hundredfold = step_for(rows);
    EXPECT_GT(hundredfold - one, (three - one) * 299 / 2 / 2);
    EXPECT_LT(hundredfold - one, (three - one) * 299 / 2 * 2);
    // Many keystrokes at the same carets add nothing.
    type("yyyyyyyyyy");
    EXPECT_EQ(history_bytes(), hundredfold);
}

// Past its limit the history lets its oldest steps go, never the newest;
// what is left still undoes in order.
TEST_F(History, TheOldestStepsGoPastTheLimit) {
    make_rows({"a", "b", "c", "d"});
    for (i32 r = 0; r < 4; r++) set_sels(r, {{1, 1}});
    type("1");
    const i64 one_step = history_bytes();
    const i64 saved = history_limit_bytes;
    history_limit_bytes = one_step * 5 / 2;  // room for two such steps
    for (char c : std::string("2345")) {
        tap(OS_KEY_LEFT);
        tap(OS_KEY_RIGHT);
        type(std::string(1, c));
    }
    EXPECT_EQ(history_undo_count(), 2);
    EXPECT_LE(history_bytes(), history_limit_bytes);
    undo();
    EXPECT_EQ(names(), (Names{"a1234", "b1234", "c1234", "d1234"}));
    undo();
    EXPECT_EQ(names(), (Names{"a123", "b123", "c123", "d123"}));
    undo();  // nothing older is kept
    EXPECT_EQ(names(), (Names{"a123", "b123", "c123", "d123"}));
    // A step larger than the limit on its own is still kept.
    history_limit_bytes = 1;
    type("6");
    EXPECT_EQ(history_undo_count(), 1);
    undo();
    EXPECT_EQ(names(), (Names{"a123", "b123", "c123", "d123"}));
    history_limit_bytes = saved;
}

}  // namespace
