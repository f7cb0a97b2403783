// Commands: every button's key acts exactly as a click on it, the palette
// finds commands by the letters of their names and runs them as one step.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "rename/history.h"
#include "rename/messages.h"
#include "rename/sort.h"
#include "tests/session_support.h"
#include "ui/commands.h"
#include "ui/editor.h"

namespace {

// Client position inside row `row` of the new-name column, near its left end.
std::string name_cell(i32 row, i32 dx = 30) {
    const Rect& r = element_table[SLOT_EDIT_RIGHT].rect;
    return std::to_string(r.x + dx) + " " + std::to_string(r.y + 1 + row * ROW_HEIGHT + ROW_HEIGHT / 2);
}

// Everything a command may change, with the session's folder written as DIR.
std::string snapshot(AppRun& app) {
    app.out.clear();
    app.run("dump");
    app.run("state");
    std::string text = app.out;
    const std::string dir = app.dir.file("");
    for (size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "DIR/");
    // Where the pointer is differs by nature: a click moves it, a key does not.
    text = std::regex_replace(text, std::regex(" (path_row|hovered|cursor)=[^ ]*"), "");
    text += " undo=" + std::to_string(history_undo_count()) + " messages=" + std::to_string(messages.count);
    text += " minimized=" + std::to_string(headless.minimized) + " ended=" + std::to_string(app.s.ended);
    return text;
}

// Three files with an edit in the first row and a caret in every row, the
// search text "o" and a failed row for F8.
void set_up(AppRun& app) {
    for (const char* n : {"photo one.jpg", "Notes.txt", "b.png"}) write_file(app.dir.file(n), n);
    app.start();
    app.run("drop \"" + app.dir.file("photo one.jpg") + "\" " + app.dir.file("Notes.txt") + " " +
            app.dir.file("b.png"));
    app.run("click " + name_cell(0));
    app.run("type x");
    app.run("click " + AppRun::at(SLOT_INPUT_SEARCH));
    app.run("type o");
    app.run("click " + name_cell(0, 14));
    app.run("key ctrl+alt+down");
    app.run("key ctrl+alt+down");
}

}  // namespace

// Each key against the element it must act like: the same rows, state and
// files after the key as after the click, in a session of its own each.
TEST(Commands, EveryKeyActsAsAClickOnItsElement) {
    std::vector<u16> covered;
    for (i32 i = 0; i < command_count; i++) {
        const Command& c = commands[i];
        if (!c.slot) continue;
        covered.push_back(c.slot);
        char chord[48];
        ASSERT_GT(command_key_text(&c, chord, (i32)sizeof chord), 0) << c.name;
        std::string key = chord;
        for (char& ch : key) ch = (char)(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
        SCOPED_TRACE(std::string(c.name) + " / " + key);

        std::string by_click, by_key;
        {
            AppRun app;
            set_up(app);
            app.click(c.slot);
            by_click = snapshot(app);
        }
        {
            AppRun app;
            set_up(app);
            app.run("key " + key);
            by_key = snapshot(app);
        }
        EXPECT_EQ(by_key, by_click);
    }
    // Every button and toggle has its command.
    for (u16 slot = 1; slot < ELEMENT_COUNT; slot++) {
        const u8 kind = element_table[slot].kind;
        const bool clickable = kind == KIND_BUTTON || kind == KIND_TOOL_BUTTON || kind == KIND_TOGGLE ||
                               kind == KIND_CHECKBOX || kind == KIND_WINDOW_BUTTON;
        // The buttons that come with a message or with long work are there only
        // while they can act (Escape cancels the work, as it dismisses a message).
        const bool passing = slot == SLOT_MESSAGE_DISMISS || slot == SLOT_BUTTON_CANCEL_WORK ||
                             slot == SLOT_MESSAGE_FINISH || slot == SLOT_MESSAGE_TAKE_BACK;
        if (!clickable || passing || slot == SLOT_FULLSCREEN) continue;
        EXPECT_NE(command_for_slot(slot), nullptr) << element_slot_name(slot);
    }
}

// The keys that are no button's: F8 puts carets in the failed rows, F11 goes
// fullscreen and back, F1 and Ctrl+Shift+P open the palette.
TEST(Commands, NamedKeysRunTheirCommands) {
    AppRun app;
    set_up(app);
    app.run("key f11");
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_FULLSCREEN);
    app.run("key f11");
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_WINDOWED);
    for (const char* key : {"f1", "ctrl+shift+p"}) {
        app.run(std::string("key ") + key);
        EXPECT_TRUE(ui.palette_open) << key;
        EXPECT_EQ(ui.text_focus, SLOT_PALETTE) << key;
        app.run("key escape");
        EXPECT_FALSE(ui.palette_open) << key;
        EXPECT_EQ(ui.text_focus, SLOT_EDIT_RIGHT) << key;
    }
    // Alt+2 sorts by old name and types no "2" anywhere.
    app.run("key alt+2");
    EXPECT_EQ(sort_mode, SORT_OLD_NAME);
    for (i32 r = 0; r < entry_list.count; r++)
        EXPECT_EQ(from_buf(entry_list.items[r].new_name).find('2'), std::string::npos) << r;
}

// One key, one command: two rows of the table with the same chord would
// leave the second one unreachable by its key.
TEST(Commands, NoTwoCommandsShareAKey) {
    for (i32 i = 0; i < command_count; i++)
        for (i32 j = i + 1; j < command_count; j++) {
            const Command &a = commands[i], &b = commands[j];
            if (a.key == 0) continue;
            EXPECT_FALSE(a.key == b.key && a.mods == b.mods) << a.name << " and " << b.name;
        }
}

TEST(Commands, PaletteFiltersByTheLettersOfTheNames) {
    struct Case {
        const char* query;
        std::vector<std::string> first;  // the best matches, in order
    } cases[] = {
        {"upper", {"UPPER CASE"}},
        {"apply", {"Apply changes"}},
        {"lc", {"lower case"}},
        {"tc", {"Title Case"}},
        {"sort old", {"Sort by: Old name"}},
        {"inc1", {"+ Incremental (1)"}},
        {"revert", {"Revert changes"}},
        {"undo", {"Undo"}},
        {"zzz", {}},
    };
    AppRun app;
    app.start();
    palette_open();
    for (const Case& c : cases) {
        strbuf_clear(&ui.palette_entry.new_name);
        strbuf_append(&ui.palette_entry.new_name, (i64)strlen(c.query), c.query);
        palette_refilter();
        std::vector<std::string> got;
        for (i32 i = 0; i < ui.palette_match_count && got.size() < c.first.size(); i++)
            got.push_back(commands[ui.palette_matches[i]].name);
        EXPECT_EQ(got, c.first) << c.query;
        if (c.first.empty()) {
            EXPECT_EQ(ui.palette_match_count, 0) << c.query;
        }
    }
    // An empty query lists every command but the palette's own, in table order.
    strbuf_clear(&ui.palette_entry.new_name);
    palette_refilter();
    EXPECT_EQ(ui.palette_match_count, command_count - 1);
    EXPECT_STREQ(commands[ui.palette_matches[0]].name, commands[0].name);
    palette_close();
}

// The whole program: the palette opens, "upper" finds UPPER CASE, Enter runs
// it on every row's selection as one step, and one Ctrl+Z takes it back.
TEST(Commands, ThePaletteRunsACommandAsOneStep) {
    AppRun app;
    for (const char* n : {"a.txt", "b.txt"}) write_file(app.dir.file(n), n);
    app.start();
    app.run("drop " + app.dir.file("a.txt") + " " + app.dir.file("b.txt"));
    app.run("click " + name_cell(0));
    app.run("key ctrl+alt+down");
    app.run("key shift+home");
    const i32 steps = history_undo_count();
    app.run("key ctrl+shift+p");
    app.run("type upper");
    app.run("key down");
    app.run("key up");
    app.run("key enter");
    EXPECT_FALSE(ui.palette_open);
    EXPECT_EQ(from_buf(entry_list.items[0].new_name), "A.txt");
    EXPECT_EQ(from_buf(entry_list.items[1].new_name), "B.txt");
    EXPECT_EQ(history_undo_count(), steps + 1);
    app.run("key ctrl+z");
    EXPECT_EQ(from_buf(entry_list.items[0].new_name), "a.txt");
    EXPECT_EQ(from_buf(entry_list.items[1].new_name), "b.txt");
    // A click on a line runs it too; a click outside closes the palette.
    app.run("key f1");
    app.run("type title");
    const Rect& p = element_table[SLOT_PALETTE].rect;
    const i32 first_line = p.y + 8 + palette_field_height() + 4 + palette_line_height() / 2;
    app.run("click " + std::to_string(p.x + 40) + " " + std::to_string(first_line));
    EXPECT_FALSE(ui.palette_open);
    EXPECT_EQ(from_buf(entry_list.items[0].new_name), "A.txt");
    app.run("key f1");
    app.run("click " + AppRun::at(SLOT_BOX_TRANSFORMS));
    EXPECT_FALSE(ui.palette_open);
}
