// The keyboard editor: typing, deleting, moving, Home/End, paging, select all,
// copy, cut and paste over the selections of many rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "os/headless.h"
#include "os/input_state.h"
#include "rename/entries.h"
#include "rename/transforms.h"
#include "rename/validate.h"
#include "test_support.h"
#include "tests/editing_fixture.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

namespace {

typedef std::vector<std::string> Names;

Sels sels(i32 row) { return sorted_sels(entry_list.items[row]); }

std::string name(i32 row) { return from_buf(entry_list.items[row].new_name); }
Names names() {
    Names out;
    for (i32 i = 0; i < entry_list.count; i++) out.push_back(name(i));
    return out;
}

// The application updates the input state before the text field sees a key,
// so modifiers are pressed and released through it here as well.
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
void ctrl(u16 k) {
    key(OS_KEY_CONTROL, 1);
    tap(k);
    key(OS_KEY_CONTROL, 0);
}
void chr(u32 code) {
    OsEvent ev = {};
    ev.type = OS_EVENT_CHAR;
    ev.character.code = code;
    text_field_on_event(&ev);
}
void type(const std::string& s) {
    for (char c : s) chr((u8)c);
}

std::string clipboard() {
    return headless.clipboard_has_text ? std::string(headless.clipboard, (size_t)headless.clipboard_len) : "<none>";
}
void set_clipboard(const std::string& s) { headless_set_clipboard(Str{(i64)s.size(), s.data()}); }

class TextField : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        app_state_reset();
        editing_window_setup();
    }
    void TearDown() override {
        release_modifiers();
        reset_entry_list();
        headless_reset();
    }
};

TEST_F(TextField, TypingGoesToEveryCaretAndRechecksDuplicates) {
    make_rows({"ab", "a", "a", "c"});
    set_sels(1, {{1, 1}});
    set_sels(2, {{0, 1}});
    set_sels(3, {{0, 0}, {1, 1}});
    chr('b');
    EXPECT_EQ(names(), (Names{"ab", "ab", "b", "bcb"}));
    EXPECT_EQ(sels(1), (Sels{{2, 2}}));
    EXPECT_EQ(sels(3), (Sels{{1, 1}, {3, 3}}));
    EXPECT_NE(entry_list.items[0].flags & ENTRY_DUPLICATE_NAME, 0u);
    EXPECT_NE(entry_list.items[1].flags & ENTRY_DUPLICATE_NAME, 0u);
    EXPECT_EQ(entry_list.items[2].flags & ENTRY_DUPLICATE_NAME, 0u);
}

TEST_F(TextField, RejectedAndControlCharacters) {
    // Every control character (Tab, Escape, Backspace and Enter arrive as
    // characters too) and every character Windows refuses in a name: nothing
    // is typed and the selection stays.
    std::vector<u32> rejected = {'"', '*', '/', ':', '<', '>', '?', '\\', '|', 127};
    for (u32 c = 0; c < 32; c++) rejected.push_back(c);
    make_rows({"ab"});
    for (u32 c : rejected) {
        set_sels(0, {{0, 1}});
        chr(c);
        EXPECT_EQ(name(0), "ab") << c;
        EXPECT_EQ(sels(0), (Sels{{0, 1}})) << c;
    }
    tap(OS_KEY_ENTER);  // does nothing in the editor
    EXPECT_EQ(name(0), "ab");
    // The printable neighbours of the rejected ranges are typed.
    set_sels(0, {{2, 2}});
    for (u32 c : {32u, 126u, 0x80u, 0xA0u}) chr(c);
    EXPECT_EQ(name(0), "ab ~\xC2\x80\xC2\xA0");
    // A code that has no encoding deletes the selection and inserts nothing.
    set_sels(0, {{0, 1}});
    chr(0x200000);
    EXPECT_EQ(name(0), "b ~\xC2\x80\xC2\xA0");
}

TEST_F(TextField, CharactersAreEncodedAsUtf8) {
    struct Case {
        std::vector<u32> codes;
        const char* bytes;
    } cases[] = {
        {{0xE9}, "\xC3\xA9"},
        {{0x7FF, 0x800}, "\xDF\xBF\xE0\xA0\x80"},
        {{0x20AC}, "\xE2\x82\xAC"},
        {{0x1F600}, "\xF0\x9F\x98\x80"},         // a whole code point (X11)
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},  // the same as a surrogate pair (Win32)
        {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
        {{0xD83D, 'a'}, "a"},  // a lone high surrogate is dropped
        {{0xDE00, 'b'}, "b"},  // so is a lone low one
        {{0xD83D, 0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0x1FFFFF}, "\xF7\xBF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        make_rows({""});
        set_sels(0, {{0, 0}});
        text_field_reset();
        for (u32 code : c.codes) chr(code);
        EXPECT_EQ(name(0), c.bytes) << std::hex << c.codes[0];
    }
    make_rows({""});
    set_sels(0, {{0, 0}});
    chr(0xD83D);
    text_field_reset();  // forgets the waiting half
    chr(0xDE00);
    EXPECT_EQ(name(0), "");
}

TEST_F(TextField, CtrlCharactersAreNotTypedButAltGrOnesAre) {
    make_rows({""});
    set_sels(0, {{0, 0}});
    key(OS_KEY_CONTROL, 1);
    chr(1);
    chr('a');
    key(OS_KEY_ALT, 1);
    chr('@');
    key(OS_KEY_ALT, 0);
    key(OS_KEY_CONTROL, 0);
    EXPECT_EQ(name(0), "@");
}

TEST_F(TextField, BackspaceAndDeleteByCharacterAndWord) {
    struct Case {
        const char* name;
        i32 caret;
        u16 key;
        bool ctrl;
        const char* want;
        i32 want_caret;
    } cases[] = {
        {"abc def", 7, OS_KEY_BACKSPACE, true, "abc ", 4},
        {"abc ", 4, OS_KEY_BACKSPACE, true, "", 0},
        {"abc def", 7, OS_KEY_BACKSPACE, false, "abc de", 6},
        {"abc def", 0, OS_KEY_BACKSPACE, false, "abc def", 0},
        {"abc def", 0, OS_KEY_DELETE, true, " def", 0},
        {"abc def", 3, OS_KEY_DELETE, true, "abc", 3},
        {"abc def", 7, OS_KEY_DELETE, false, "abc def", 7},
        {"a\xC3\xA9", 3, OS_KEY_BACKSPACE, false, "a", 1},
        {"\xE2\x82\xAC"
         "a",
         0, OS_KEY_DELETE, false, "a", 0},
        {"a_b-c", 5, OS_KEY_BACKSPACE, true, "a_b-", 4},
        // A wide character, and bytes that are not UTF-8: each is one character.
        {"\xE6\x97\xA5"
         "a",
         3, OS_KEY_BACKSPACE, false, "a", 0},
        {"caf\xE9latin1", 4, OS_KEY_BACKSPACE, false, "caflatin1", 3},
        {"caf\xE9latin1", 3, OS_KEY_DELETE, false, "caflatin1", 3},
        {"a\xE2\x82"
         "b",
         1, OS_KEY_DELETE, false, "ab", 1},  // a sequence cut short
        {"a\xE2\x82"
         "b",
         3, OS_KEY_BACKSPACE, false, "ab", 1},
        {"\xC3\xA9\x80", 3, OS_KEY_BACKSPACE, false, "\xC3\xA9", 2},  // a stray continuation byte
        {"\x80\x80\x80\x80\x80", 5, OS_KEY_BACKSPACE, false, "\x80\x80\x80\x80", 4},
        {"\xED\xA0\x80", 0, OS_KEY_DELETE, false, "\xA0\x80", 0},  // a surrogate's bytes
        {"\xC0\xAF", 2, OS_KEY_BACKSPACE, false, "\xC0", 1},       // an overlong form's
    };
    for (const Case& c : cases) {
        make_rows({c.name});
        set_sels(0, {{c.caret, c.caret}});
        if (c.ctrl) ctrl(c.key);
        else tap(c.key);
        EXPECT_EQ(name(0), c.want) << c.name << " " << c.caret;
        EXPECT_EQ(sels(0), (Sels{{c.want_caret, c.want_caret}})) << c.name;
    }
}

TEST_F(TextField, AnySelectionMakesDeletingRemoveOnlySelectedBytes) {
    make_rows({"abcdef", "ghijkl", "mnopqr"});
    set_sels(0, {{3, 3}});
    set_sels(1, {{1, 3}, {5, 5}});
    set_sels(2, {{6, 4}});
    tap(OS_KEY_BACKSPACE);
    EXPECT_EQ(names(), (Names{"abcdef", "gjkl", "mnop"}));
    EXPECT_EQ(sels(1), (Sels{{1, 1}, {3, 3}}));
    tap(OS_KEY_DELETE);  // now only carets: each deletes one character
    EXPECT_EQ(names(), (Names{"abcef", "gk", "mnop"}));
}

// A long list is edited in pieces of rows side by side; every row must come
// out as if it had been edited alone, and a range anywhere in the list still
// makes deleting remove only selected bytes in every row.
TEST_F(TextField, LongListsEditEveryRowAsIfAlone) {
    const i32 n = 5000;
    Names model;
    for (i32 i = 0; i < n; i++) model.push_back("name" + std::to_string(i));
    make_rows(model);
    std::vector<i32> caret(n);
    std::mt19937 rng(3);
    for (i32 i = 0; i < n; i++) {
        caret[i] = i % 97 == 5 ? -1 : (i32)(rng() % (model[i].size() + 1));  // -1: no selection
        if (caret[i] >= 0) set_sels(i, {{caret[i], caret[i]}});
    }
    chr('x');
    for (i32 i = 0; i < n; i++)
        if (caret[i] >= 0) model[i].insert((size_t)caret[i]++, "x");
    ASSERT_EQ(names(), model);

    tap(OS_KEY_BACKSPACE);
    for (i32 i = 0; i < n; i++)
        if (caret[i] > 0) model[i].erase((size_t)--caret[i], 1);
    ASSERT_EQ(names(), model);

    tap(OS_KEY_DELETE);
    for (i32 i = 0; i < n; i++)
        if (caret[i] >= 0 && (size_t)caret[i] < model[i].size()) model[i].erase((size_t)caret[i], 1);
    ASSERT_EQ(names(), model);
    for (i32 i = 0; i < n; i += 499)
        if (caret[i] >= 0) {
            EXPECT_EQ(sels(i), (Sels{{caret[i], caret[i]}})) << i;
        }

    // One range, in the last piece: the carets of every other row delete nothing.
    set_sels(n - 3, {{0, 2}});
    tap(OS_KEY_BACKSPACE);
    model[n - 3].erase(0, 2);
    ASSERT_EQ(names(), model);
}

TEST_F(TextField, LockedExtensionCannotBeEdited) {
    lock_extensions = 1;
    make_rows({"photo.jpg"});
    set_sels(0, {{1, 1}});
    tap(OS_KEY_END);
    EXPECT_EQ(sels(0), (Sels{{5, 5}}));
    tap(OS_KEY_DELETE);
    ctrl(OS_KEY_DELETE);
    EXPECT_EQ(name(0), "photo.jpg");
    tap(OS_KEY_RIGHT);
    EXPECT_EQ(sels(0), (Sels{{5, 5}}));
    for (u16 k : {OS_KEY_LEFT, OS_KEY_RIGHT}) {
        set_sels(0, {{7, 7}});
        tap(k);
        EXPECT_EQ(sels(0), (Sels{{5, 5}})) << k;
    }
    set_sels(0, {{8, 8}});
    tap(OS_KEY_BACKSPACE);  // a caret inside the extension deletes nothing there
    EXPECT_EQ(name(0), "photo.jpg");
    key(OS_KEY_SHIFT, 1);
    tap(OS_KEY_END);
    key(OS_KEY_SHIFT, 0);
    ctrl(OS_KEY_A);
    EXPECT_EQ(sels(0), (Sels{{0, 5}}));
}

TEST_F(TextField, MovingByCharacterAndWord) {
    struct Case {
        const char* name;
        Sels start;
        u16 key;
        bool ctrl, shift;
        Sels want;
    } cases[] = {
        {"abc def", {{0, 0}}, OS_KEY_RIGHT, true, false, {{3, 3}}},
        {"abc def", {{3, 3}}, OS_KEY_RIGHT, true, false, {{7, 7}}},
        {"abc def", {{7, 7}}, OS_KEY_LEFT, true, false, {{4, 4}}},
        {"abc def", {{4, 4}}, OS_KEY_LEFT, true, false, {{0, 0}}},
        {"abc def", {{1, 4}}, OS_KEY_RIGHT, false, false, {{4, 4}}},
        {"abc def", {{1, 4}}, OS_KEY_LEFT, false, false, {{1, 1}}},
        {"abc def", {{4, 1}}, OS_KEY_RIGHT, false, false, {{4, 4}}},
        {"abc def", {{4, 1}}, OS_KEY_LEFT, false, false, {{1, 1}}},
        {"abc def", {{2, 2}}, OS_KEY_RIGHT, false, true, {{2, 3}}},
        {"abc def", {{2, 2}}, OS_KEY_LEFT, true, true, {{2, 0}}},
        {"abc def", {{7, 7}}, OS_KEY_RIGHT, false, false, {{7, 7}}},
        {"abc def", {{0, 0}}, OS_KEY_LEFT, false, false, {{0, 0}}},
        {"\xC3\xA9\xE2\x82\xAC", {{0, 0}}, OS_KEY_RIGHT, false, false, {{2, 2}}},
        {"\xC3\xA9\xE2\x82\xAC", {{5, 5}}, OS_KEY_LEFT, false, false, {{2, 2}}},
        {"caf\xE9latin1", {{3, 3}}, OS_KEY_RIGHT, false, false, {{4, 4}}},
        {"caf\xE9latin1", {{5, 5}}, OS_KEY_LEFT, false, false, {{4, 4}}},
        {"caf\xE9latin1", {{4, 4}}, OS_KEY_LEFT, false, false, {{3, 3}}},
        {"\xE2\x82"
         "ab",
         {{0, 0}},
         OS_KEY_RIGHT,
         false,
         false,
         {{2, 2}}},
        {"\xE2\x82"
         "ab",
         {{2, 2}},
         OS_KEY_LEFT,
         false,
         false,
         {{0, 0}}},
        {"\xF0\x9F\x98\x80\xF0\x9F", {{4, 4}}, OS_KEY_RIGHT, false, true, {{4, 6}}},
        {"\xF0\x9F\x98\x80\xF0\x9F", {{6, 6}}, OS_KEY_LEFT, false, false, {{4, 4}}},
        {"\xE6\x97\xA5\xE6\x9C\xAC", {{0, 0}}, OS_KEY_RIGHT, false, false, {{3, 3}}},
        {"a\xFF"
         "b",
         {{1, 1}},
         OS_KEY_RIGHT,
         false,
         false,
         {{2, 2}}},
    };
    for (const Case& c : cases) {
        make_rows({c.name});
        set_sels(0, c.start);
        if (c.shift) key(OS_KEY_SHIFT, 1);
        if (c.ctrl) key(OS_KEY_CONTROL, 1);
        tap(c.key);
        EXPECT_EQ(sels(0), c.want) << c.name << " " << c.start[0].first << "," << c.start[0].second << " " << c.key;
        if (c.ctrl) key(OS_KEY_CONTROL, 0);
        if (c.shift) key(OS_KEY_SHIFT, 0);
    }
}

TEST_F(TextField, ShiftSelectionsMergeWhenShiftIsReleased) {
    make_rows({"abcdef"});
    set_sels(0, {{1, 1}, {2, 2}});
    key(OS_KEY_SHIFT, 1);
    tap(OS_KEY_RIGHT);
    tap(OS_KEY_RIGHT);
    EXPECT_EQ(sels(0), (Sels{{1, 3}, {2, 4}}));
    key(OS_KEY_SHIFT, 0);
    EXPECT_EQ(sels(0), (Sels{{1, 4}}));
}

// Selections grown with Shift may overlap until Shift is let go; an edit made
// before that acts on their union, never on bytes outside it.
TEST_F(TextField, EditsWhileShiftIsHeldActOnTheUnionOfTheSelections) {
    struct Case {
        Sels carets;
        int rights;
        const char* what;  // "bs", "del", "x" (typed), "cut", "copy"
        const char* want;
        const char* want_clip;  // "<none>": the clipboard is not written
    } cases[] = {
        {{{1, 1}, {2, 2}}, 2, "bs", "aef", "<none>"},   {{{1, 1}, {2, 2}}, 2, "del", "aef", "<none>"},
        {{{1, 1}, {2, 2}}, 2, "x", "axef", "<none>"},   {{{1, 1}, {2, 2}}, 2, "cut", "aef", "bcd"},
        {{{1, 1}, {2, 2}}, 2, "copy", "abcdef", "bcd"}, {{{0, 0}, {1, 1}, {2, 2}}, 1, "bs", "def", "<none>"},
        {{{1, 1}, {4, 4}}, 1, "x", "axcdxf", "<none>"},  // apart: each its own
        {{{2, 2}, {1, 1}}, 3, "cut", "af", "bcde"},
    };
    for (const Case& c : cases) {
        make_rows({"abcdef"});
        headless_reset();
        set_sels(0, c.carets);
        key(OS_KEY_SHIFT, 1);
        for (int i = 0; i < c.rights; i++) tap(OS_KEY_RIGHT);
        std::string what = c.what;
        if (what == "bs") tap(OS_KEY_BACKSPACE);
        else if (what == "del") tap(OS_KEY_DELETE);
        else if (what == "x") chr('x');
        else if (what == "cut") ctrl('X');
        else ctrl('C');
        key(OS_KEY_SHIFT, 0);
        EXPECT_EQ(name(0), c.want) << what << " " << c.rights;
        EXPECT_EQ(clipboard(), c.want_clip) << what << " " << c.rights;
    }
}

TEST_F(TextField, HomeAndEndLeaveOneSelectionPerRow) {
    make_rows({"abcdefg", "xyz", "untouched"});
    set_sels(0, {{2, 3}, {4, 5}});
    set_sels(1, {{1, 1}});
    tap(OS_KEY_END);
    EXPECT_EQ(sels(0), (Sels{{7, 7}}));
    EXPECT_EQ(sels(1), (Sels{{3, 3}}));
    EXPECT_EQ(entry_list.items[2].selections.count, 0);
    tap(OS_KEY_HOME);
    EXPECT_EQ(sels(0), (Sels{{0, 0}}));

    set_sels(0, {{2, 3}, {5, 4}});
    key(OS_KEY_SHIFT, 1);
    tap(OS_KEY_END);
    EXPECT_EQ(sels(0), (Sels{{2, 7}}));  // from the smallest anchor
    set_sels(0, {{2, 3}, {5, 4}});
    tap(OS_KEY_HOME);
    key(OS_KEY_SHIFT, 0);
    EXPECT_EQ(sorted_sels(entry_list.items[0]), (Sels{{5, 0}}));  // from the largest anchor
}

TEST_F(TextField, PageKeysScrollWithinTheList) {
    make_rows(Names(10, "a"));
    tap(OS_KEY_PAGE_DOWN);  // 180 pixels fit in the 340-pixel view
    EXPECT_EQ(view.scroll_y, 0);

    make_rows(Names(100, "a"));
    element_table[SLOT_EDITOR].rect.h = 500;  // visible 498: a page is 24 rows
    std::vector<i32> seen;
    for (int i = 0; i < 5; i++) {
        tap(OS_KEY_PAGE_DOWN);
        seen.push_back(view.scroll_y);
    }
    EXPECT_EQ(seen, (std::vector<i32>{432, 864, 1296, 1302, 1302}));
    tap(OS_KEY_PAGE_UP);
    EXPECT_EQ(view.scroll_y, 870);

    element_table[SLOT_EDITOR].rect.h = 20;  // under one row: pages by one row
    view.scroll_y = 0;
    tap(OS_KEY_PAGE_DOWN);
    EXPECT_EQ(view.scroll_y, 18);

    ui.text_focus = SLOT_INPUT_SEARCH;  // the search field does not page
    tap(OS_KEY_PAGE_DOWN);
    EXPECT_EQ(view.scroll_y, 18);
}

// A window too small for the editor (250 x 40) gives it a negative height;
// the keys still page one row in their own direction.
TEST_F(TextField, PageKeysKeepTheirDirectionInAnEditorOfNegativeHeight) {
    make_rows(Names(100, "a"));
    for (i32 h : {-60, -2, 0, 1, 2}) {
        element_table[SLOT_EDITOR].rect.h = h;
        view.scroll_y = 180;
        tap(OS_KEY_PAGE_DOWN);
        EXPECT_EQ(view.scroll_y, 198) << h;
        tap(OS_KEY_PAGE_UP);
        tap(OS_KEY_PAGE_UP);
        EXPECT_EQ(view.scroll_y, 162) << h;
        view.scroll_y = 0;
        tap(OS_KEY_PAGE_UP);
        EXPECT_EQ(view.scroll_y, 0) << h;
    }
}

TEST_F(TextField, CtrlATwiceSelectsSelectedRowsThenAllRows) {
    make_rows({"one", "two", "three"});
    set_sels(1, {{1, 1}});
    ctrl(OS_KEY_A);
    EXPECT_EQ(sels(0), Sels{});
    EXPECT_EQ(sels(1), (Sels{{0, 3}}));
    EXPECT_EQ(sels(2), Sels{});
    ctrl(OS_KEY_A);
    EXPECT_EQ(sels(0), (Sels{{0, 3}}));
    EXPECT_EQ(sels(1), (Sels{{0, 3}}));
    EXPECT_EQ(sels(2), (Sels{{0, 5}}));
    tap(OS_KEY_A);  // without Ctrl the key itself does nothing
    EXPECT_EQ(names(), (Names{"one", "two", "three"}));
}

TEST_F(TextField, CopyWritesOneLinePerSelectedRow) {
    make_rows({"abXX", "caret", "none", "XcdXef"});
    set_sels(0, {{0, 2}});
    set_sels(1, {{2, 2}});
    set_sels(3, {{1, 3}, {4, 6}});
    ctrl('C');
    EXPECT_EQ(clipboard(), "ab\n\ncdef");
    EXPECT_EQ(names(), (Names{"abXX", "caret", "none", "XcdXef"}));

    // A row with only a caret at the end still gives a line, whose feed is then removed.
    set_sels(3, {{0, 0}});
    ctrl('C');
    EXPECT_EQ(clipboard(), "ab\n\n");
}

// Ctrl+Insert copies and Shift+Insert pastes, as Ctrl+C and Ctrl+V do; the
// Insert key alone, or with both, leaves names and clipboard as they were.
TEST_F(TextField, InsertChordsCopyAndPaste) {
    struct Case {
        std::vector<u16> held;
        std::string clipboard_after;
        Names names_after;
    } cases[] = {
        {{OS_KEY_CONTROL}, "ab\ncd", {"abX", "cdY"}},
        {{OS_KEY_SHIFT}, "P\nQ", {"PX", "QY"}},
        {{}, "P\nQ", {"abX", "cdY"}},
        {{OS_KEY_CONTROL, OS_KEY_SHIFT}, "P\nQ", {"abX", "cdY"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held.size() == 1 ? (c.held[0] == OS_KEY_CONTROL ? "ctrl" : "shift") : "other");
        make_rows({"abX", "cdY"});
        set_sels(0, {{0, 2}});
        set_sels(1, {{0, 2}});
        set_clipboard("P\nQ");
        for (u16 k : c.held) key(k, 1);
        tap(OS_KEY_INSERT);
        for (u16 k : c.held) key(k, 0);
        EXPECT_EQ(clipboard(), c.clipboard_after);
        EXPECT_EQ(names(), c.names_after);
    }
}

TEST_F(TextField, CopyWithNothingSelectedKeepsTheClipboard) {
    make_rows({"abc"});
    set_clipboard("before");
    ctrl('C');
    EXPECT_EQ(clipboard(), "before");
    set_sels(0, {{1, 1}});  // one bare caret: an empty line, removed again
    ctrl('C');
    EXPECT_EQ(clipboard(), "before");
}

// Bare carets select nothing: neither key writes the clipboard, and Ctrl+X
// takes nothing out of the names, in one row or in many.
TEST_F(TextField, CopyAndCutOfBareCaretsKeepTheClipboard) {
    struct Case {
        std::vector<Sels> sels;  // per row of {"abc", "def", "ghi"}
        char key;
    } cases[] = {
        {{{{1, 1}}, {{2, 2}}, {}}, 'X'},
        {{{{1, 1}}, {{2, 2}}, {}}, 'C'},
        {{{{0, 0}, {3, 3}}, {{0, 0}}, {{3, 3}}}, 'X'},
        {{{{0, 0}, {3, 3}}, {{0, 0}}, {{3, 3}}}, 'C'},
        {{{}, {}, {}}, 'X'},
    };
    for (const Case& c : cases) {
        make_rows({"abc", "def", "ghi"});
        for (i32 r = 0; r < 3; r++) set_sels(r, c.sels[r]);
        set_clipboard("before");
        ctrl(c.key);
        EXPECT_EQ(clipboard(), "before") << c.key;
        EXPECT_EQ(names(), (Names{"abc", "def", "ghi"})) << c.key;
    }
}

// The clipboard gets each row's selected text in the order of the name, not
// in the order the selections were made.
TEST_F(TextField, CopyFollowsTheOrderOfTheText) {
    struct Case {
        Sels sels;
        const char* want;
    } cases[] = {
        {{{4, 6}, {0, 2}}, "abef"},        {{{0, 2}, {4, 6}}, "abef"},
        {{{5, 6}, {3, 4}, {1, 2}}, "bdf"}, {{{6, 4}, {2, 0}}, "abef"},  // backward ranges too
        {{{4, 6}, {3, 3}, {0, 1}}, "aef"},
    };
    for (const Case& c : cases) {
        make_rows({"abcdef"});
        set_sels(0, c.sels);
        ctrl('C');
        EXPECT_EQ(clipboard(), c.want);
        // Cut gives the same text and leaves the rest.
        set_sels(0, c.sels);
        ctrl('X');
        EXPECT_EQ(clipboard(), c.want);
    }
}

TEST_F(TextField, CutCopiesThenDeletes) {
    make_rows({"keep-cut", "other"});
    set_sels(0, {{4, 8}});
    set_sels(1, {{0, 1}});
    ctrl('X');
    EXPECT_EQ(clipboard(), "-cut\no");
    EXPECT_EQ(names(), (Names{"keep", "ther"}));
}

TEST_F(TextField, PasteSpreadsLinesOverSelectedRows) {
    struct Case {
        std::string clip;
        Names want;
    } cases[] = {
        {"X", {"aX", "b", "cX", "dX"}},
        {"1\n2", {"a1", "b", "c2", "d1"}},
        {"1\r\n2\r\n", {"a1", "b", "c2", "d1"}},
        {"1\n2\n3\n4\n5", {"a1", "b", "c2", "d3"}},
        {"x/y:z", {"axyz", "b", "cxyz", "dxyz"}},
        {"/:*?", {"a", "b", "c", "d"}},
        {"", {"a", "b", "c", "d"}},
        {"\xC3\xA9t\xC3\xA9", {"a\xC3\xA9t\xC3\xA9", "b", "c\xC3\xA9t\xC3\xA9", "d\xC3\xA9t\xC3\xA9"}},
        // An empty line gives its row an empty text and moves on to the next line.
        {"1\n\n3", {"a1", "b", "c", "d3"}},
        {"\n2", {"a", "b", "c2", "d"}},
        {"\n", {"a", "b", "c", "d"}},
        // No file name can hold a 0 byte or another control character: they
        // are dropped like the forbidden characters.
        {std::string("x\0y", 3), {"axy", "b", "cxy", "dxy"}},
        {std::string("\0\0", 2), {"a", "b", "c", "d"}},
        {"README\x1b\t", {"aREADME", "b", "cREADME", "dREADME"}},
        {"a\tb\x7f\x01\x1f\nc", {"aab", "b", "cc", "dab"}},
        {"\t\n\x1b", {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        make_rows({"a", "b", "c", "d"});
        for (i32 row : {0, 2, 3}) set_sels(row, {{1, 1}});
        set_clipboard(c.clip);
        ctrl('V');
        EXPECT_EQ(names(), c.want) << c.clip;
    }
}

// A paste puts at most 4096 bytes in at one selection, cut before a
// character that would not fit whole, whatever the size of the clipboard.
TEST_F(TextField, PasteAddsAtMostTheLimitAtEachSelection) {
    const std::string e_acute = "\xC3\xA9";
    struct Case {
        std::string line;
        size_t want_added;
    } cases[] = {
        {std::string(4096, 'x'), 4096},           {std::string(4097, 'x'), 4096},
        {std::string(1 << 20, 'x'), 4096},        {std::string(4095, 'x') + e_acute, 4095},  // the two bytes do not fit
        {std::string(4094, 'x') + e_acute, 4096}, {std::string(100, 'y'), 100},
    };
    for (const Case& c : cases) {
        make_rows({"ab", "cd"});
        set_sels(0, {{1, 1}});
        set_sels(1, {{0, 0}, {2, 2}});
        set_clipboard(c.line + "\n" + c.line);
        ctrl('V');
        const std::string added = c.line.substr(0, c.want_added);
        EXPECT_EQ(name(0), "a" + added + "b") << c.line.size();
        EXPECT_EQ(name(1), added + "cd" + added) << c.line.size();
    }
}

TEST_F(TextField, PasteReplacesSelectionsAndNeverWritesALineFeed) {
    make_rows({"aXXb", "cYd", "e"});
    set_sels(0, {{1, 3}});
    set_sels(1, {{1, 2}});
    set_sels(2, {{0, 1}});
    set_clipboard("\n\n\nP\n\nQ\n\n");
    ctrl('V');
    EXPECT_EQ(names(), (Names{"ab", "cd", ""}));
    set_clipboard("P\n\nQ\n");
    ctrl('V');
    EXPECT_EQ(names(), (Names{"aPb", "cd", "Q"}));
    for (i32 i = 0; i < entry_list.count; i++) EXPECT_EQ(name(i).find('\n'), std::string::npos);
}

TEST_F(TextField, CtrlFEditsTheSearchTextAndEnterSearches) {
    make_rows({"IMG_IMG_1.jpg", "x.png"});
    strbuf_append(&search_text, 3, "old");
    ctrl('F');
    EXPECT_EQ(ui.text_focus, SLOT_INPUT_SEARCH);
    EXPECT_EQ(sorted_sels(ui.search_entry), (Sels{{0, 3}}));
    type("IMG");  // replaces the whole search text
    EXPECT_EQ(from_buf(search_text), "IMG");
    EXPECT_EQ(names(), (Names{"IMG_IMG_1.jpg", "x.png"}));
    tap(OS_KEY_ENTER);
    EXPECT_EQ(ui.text_focus, SLOT_EDIT_RIGHT);
    EXPECT_EQ(search_selections.count, 0);
    EXPECT_EQ(sels(0), (Sels{{0, 3}, {4, 7}}));
    type("Photo");
    EXPECT_EQ(name(0), "Photo_Photo_1.jpg");
}

TEST_F(TextField, EscapeKeepsTheFirstSelectionThenItsCaret) {
    struct Case {
        std::vector<Sels> start;
        std::vector<Sels> want;
    } cases[] = {
        // Several rows and selections: only the first selection of the first row stays, as it was.
        {{{}, {{1, 3}, {4, 4}}, {{0, 0}}}, {{}, {{1, 3}}, {}}},
        {{{{2, 2}}, {{2, 2}}, {{2, 2}}}, {{{2, 2}}, {}, {}}},
        // One range: it becomes its caret; one caret: nothing changes.
        {{{}, {{3, 1}}, {}}, {{}, {{1, 1}}, {}}},
        {{{}, {}, {{4, 4}}}, {{}, {}, {{4, 4}}}},
        {{{}, {}, {}}, {{}, {}, {}}},
    };
    for (const Case& c : cases) {
        make_rows({"abcdef", "ghijkl", "mnopqr"});
        for (i32 r = 0; r < 3; r++) set_sels(r, c.start[r]);
        tap(OS_KEY_ESCAPE);
        for (i32 r = 0; r < 3; r++) EXPECT_EQ(sels(r), c.want[r]) << r;
        EXPECT_EQ(names(), (Names{"abcdef", "ghijkl", "mnopqr"}));
    }
    // A second Escape takes the kept range down to its caret.
    make_rows({"abcdef", "ghijkl"});
    set_sels(0, {{1, 4}});
    set_sels(1, {{0, 2}});
    tap(OS_KEY_ESCAPE);
    tap(OS_KEY_ESCAPE);
    EXPECT_EQ(sels(0), (Sels{{4, 4}}));
    EXPECT_EQ(sels(1), (Sels{}));
}

TEST_F(TextField, TabAndEscapeMoveTheTypingFocus) {
    make_rows({"cat.txt", "dog.txt"});
    set_sels(0, {{1, 1}});
    set_sels(1, {{1, 1}});
    strbuf_append(&search_text, 3, "old");
    tap(OS_KEY_TAB);  // the search field, its text selected as by Ctrl+F
    EXPECT_EQ(ui.text_focus, SLOT_INPUT_SEARCH);
    EXPECT_EQ(sorted_sels(ui.search_entry), (Sels{{0, 3}}));
    chr('\t');  // the character that follows the key types nothing
    type("o");
    EXPECT_EQ(from_buf(search_text), "o");
    tap(OS_KEY_TAB);  // back to the names, which keep their carets
    EXPECT_EQ(ui.text_focus, SLOT_EDIT_RIGHT);
    EXPECT_EQ(search_selections.count, 0);
    EXPECT_EQ(sels(0), (Sels{{1, 1}}));
    type("x");
    EXPECT_EQ(names(), (Names{"cxat.txt", "dxog.txt"}));
    EXPECT_EQ(from_buf(search_text), "o");
    // Shift+Tab goes the same way; Escape only leaves the search field.
    key(OS_KEY_SHIFT, 1);
    tap(OS_KEY_TAB);
    key(OS_KEY_SHIFT, 0);
    EXPECT_EQ(ui.text_focus, SLOT_INPUT_SEARCH);
    tap(OS_KEY_ESCAPE);
    chr(27);
    EXPECT_EQ(ui.text_focus, SLOT_EDIT_RIGHT);
    EXPECT_EQ(search_selections.count, 0);
    EXPECT_EQ(from_buf(search_text), "o");
    EXPECT_EQ(names(), (Names{"cxat.txt", "dxog.txt"}));
}

// With the lock on, a hidden file's name is all stem: End goes to its end, so
// a suffix typed in every row keeps the file hidden, and F8 puts the caret of
// a failed row where typing goes.
TEST_F(TextField, HiddenFileNamesAreAllStemUnderTheLock) {
    lock_extensions = 1;
    make_rows({".bashrc", "photo.jpg", ".config.json"});
    for (i32 r = 0; r < 3; r++) set_sels(r, {{0, 0}});
    tap(OS_KEY_END);
    type("_x");
    EXPECT_EQ(names(), (Names{".bashrc_x", "photo_x.jpg", ".config_x.json"}));

    make_rows({".a_long_hidden_name", "b.txt"});
    for (i32 r = 0; r < 2; r++) entry_list.items[r].flags |= ENTRY_MOVE_FAILED;
    tap(OS_KEY_F8);
    type("Q");
    EXPECT_EQ(names(), (Names{".a_long_hidden_nameQ", "bQ.txt"}));
}

// With the lock on, no edit through the keys changes the extension, whatever
// made the selections. A hidden file's name (".hidden") has no extension, as
// file managers show it, so the keys edit all of it.
TEST_F(TextField, LockedExtensionHoldsForHiddenFilesAndForeignSelections) {
    struct Case {
        const char* name;
        Sels start;  // may reach into the extension, as a search without the lock did
        const char* typed;
        u16 key;  // 0: none, else pressed after the typing
        const char* want;
    } cases[] = {
        {".hidden", {{0, 0}, {7, 7}}, "X", 0, "X.hiddenX"},
        {".hidden", {{0, 7}}, "X", 0, "X"},
        {".hidden", {{3, 3}}, "", OS_KEY_BACKSPACE, ".hdden"},
        {".hidden", {{0, 0}}, "", OS_KEY_DELETE, "hidden"},
        {".config.json", {{8, 12}}, "X", 0, ".configX.json"},
        {"photo.jpg", {{6, 8}}, "X", 0, "photoX.jpg"},
        {"photo.jpg", {{3, 7}}, "X", 0, "phoX.jpg"},
        {"photo.jpg", {{6, 8}}, "", OS_KEY_DELETE, "photo.jpg"},
        {"photo.jpg", {{2, 2}, {9, 9}}, "ab", 0, "phabotoab.jpg"},  // the end caret types in front of the dot
        {"a.b.txt", {{0, 7}}, "", OS_KEY_BACKSPACE, ".txt"},
        {"noext", {{5, 5}}, "X", 0, "noextX"},
    };
    lock_extensions = 1;
    for (const Case& c : cases) {
        make_rows({c.name});
        set_sels(0, c.start);
        type(c.typed);
        if (c.key) tap(c.key);
        EXPECT_EQ(name(0), c.want) << c.name << " + " << c.typed << " " << c.key;
    }
    // The same through the clipboard.
    make_rows({"photo.jpg"});
    set_sels(0, {{6, 9}});
    set_clipboard("new");
    ctrl('V');
    EXPECT_EQ(name(0), "photonew.jpg");
    // The search text is no file name: the lock does not hold it back.
    make_rows({"photo.jpg"});
    ctrl('F');
    type("a.b");
    tap(OS_KEY_LEFT);
    EXPECT_EQ(sorted_sels(ui.search_entry), (Sels{{2, 2}}));
    tap(OS_KEY_END);
    EXPECT_EQ(sorted_sels(ui.search_entry), (Sels{{3, 3}}));
}

// Columns 9 pixels apart: the 410-pixel new-name column shows caret positions
// 0..44 of the names.
TEST_F(TextField, KeysThatMoveTheCaretsBringThemIntoView) {
    const Font saved = editor_font;
    editor_font.max_width = 10;
    editor_font.spacing = -1;
    make_rows({std::string(100, 'a') + ".txt"});
    set_sels(0, {{0, 0}});
    struct Step {
        std::function<void()> act;
        const char* what;
        i32 want;
    } steps[] = {
        {[] { tap(OS_KEY_END); }, "End", 60},  // 104 - 44 (the lock is off)
        {[] { tap(OS_KEY_HOME); }, "Home", 0},
        {[] { view.scroll_column = 30; }, "the wheel", 30},
        {[] { ctrl(OS_KEY_A + ('C' - 'A')); }, "Ctrl+C", 30},  // moves no caret
        {[] { tap(OS_KEY_PAGE_DOWN); }, "Page Down", 30},
        {[] { ctrl(OS_KEY_DOWN); }, "Ctrl+Down", 30},
        {[] { chr(27); }, "a rejected character", 30},  // the caret stays at 0, out of view
        {[] { chr('x'); }, "typing", 1},
        {[] { tap(OS_KEY_RIGHT); }, "Right", 1},  // caret at 2: in view from 1
        {[] {
             key(OS_KEY_SHIFT, 1);
             tap(OS_KEY_END);
             key(OS_KEY_SHIFT, 0);
         },
         "Shift+End", 61},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(view.scroll_column, s.want) << s.what;
    }
    editor_font = saved;
}

TEST_F(TextField, KeysAreIgnoredWithoutTypingFocus) {
    make_rows({"abc"});
    set_sels(0, {{3, 3}});
    ui.text_focus = 0;
    chr('x');
    tap(OS_KEY_BACKSPACE);
    EXPECT_EQ(name(0), "abc");
}

}  // namespace
