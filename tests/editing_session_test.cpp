// Editing names the way a person does: the whole program on the headless
// backend, real files in a temporary folder, input through the event queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/input_state.h"
#include "rename/entries.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "tests/session_support.h"
#include "ui/editor.h"
#include "ui/ui_state.h"

namespace {

typedef std::vector<std::string> Names;

Names names() {
    Names out;
    for (i32 i = 0; i < entry_list.count; i++) out.push_back(from_buf(entry_list.items[i].new_name));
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

i32 row_y(i32 row) {
    return element_table[SLOT_EDIT_RIGHT].rect.y + 1 - view.scroll_y + row * ROW_HEIGHT + ROW_HEIGHT / 2;
}
// Client point over character column `column` of row `row` in the new-name column.
std::string cell(i32 row, i32 column) { return xy(element_table[SLOT_EDIT_RIGHT].rect.x + 7 + column * 9, row_y(row)); }
std::string delete_cross(i32 row) { return xy(element_table[SLOT_EDIT_DELETE].rect.x + 10, row_y(row)); }

u32 screen_pixel(i32 x, i32 y) { return headless.screen.pixels[y * headless.screen.width + x]; }

struct Editing : AppRun {
    // Creates the files and drops them onto the window, in this order.
    void drop(const Names& files) {
        std::string line = "drop";
        for (const std::string& f : files) {
            write_file(dir.file(f), f);
            line += " \"" + dir.file(f) + "\"";
        }
        run(line);
    }
    void select_block(i32 row0, i32 col0, i32 row1, i32 col1) {
        run("drag " + cell(row0, col0) + " " + cell(row1, col1));
    }
};

TEST(EditingSession, BlockSelectionAcrossRowsThenTyping) {
    Editing app;
    app.drop({"alpha.txt", "bravo.txt", "delta.txt", "omega.txt"});
    app.select_block(0, 0, 2, 9);  // the lock keeps the selection in front of ".txt"
    EXPECT_EQ(sels(0), "0:5");
    EXPECT_EQ(sels(2), "0:5");
    EXPECT_EQ(sels(3), "");
    app.run("type same");
    EXPECT_EQ(names(), (Names{"same.txt", "same.txt", "same.txt", "omega.txt"}));
    for (i32 row = 0; row < 3; row++) EXPECT_NE(entry_list.items[row].flags & ENTRY_DUPLICATE_NAME, 0u) << row;
    EXPECT_EQ(entry_list.items[3].flags & ENTRY_DUPLICATE_NAME, 0u);

    // The clashing rows are painted red: row 0 (even) and row 1 (odd), at the
    // right end of the column where no text is drawn.
    app.run("move " + xy(50, 20));  // away from the editor, so no row is hovered
    const Rect& r = element_table[SLOT_EDIT_RIGHT].rect;
    EXPECT_EQ(screen_pixel(r.x + r.w - 4, row_y(0)), 0xff8c3737u);
    EXPECT_EQ(screen_pixel(r.x + r.w - 4, row_y(1)), 0xff783232u);
    EXPECT_EQ(screen_pixel(r.x + r.w - 4, row_y(3)), 0xff373737u);

    // Nothing reaches the disk before Apply.
    EXPECT_EQ(list_dir(app.dir.path), (Names{"alpha.txt", "bravo.txt", "delta.txt", "omega.txt"}));
}

TEST(EditingSession, CtrlAddsABlockAndAltCutsIt) {
    Editing app;
    app.drop({"abcdefgh.txt", "ijklmnop.txt"});
    app.select_block(0, 0, 1, 2);
    app.run("keydown ctrl");
    app.select_block(0, 5, 1, 7);
    app.run("keyup ctrl");
    EXPECT_EQ(sels(0), "0:2 5:7");
    app.run("keydown alt");
    app.select_block(1, 1, 1, 6);
    app.run("keyup alt");
    EXPECT_EQ(sels(1), "0:1 6:7");
    app.run("type _");
    EXPECT_EQ(names(), (Names{"_cde_h.txt", "_jklmn_p.txt"}));
}

TEST(EditingSession, CtrlATwiceThenTyping) {
    Editing app;
    app.drop({"one.txt", "two.txt", "three.txt"});
    app.run("click " + cell(1, 1));
    app.run("key ctrl+a");
    EXPECT_EQ(sels(0), "");
    EXPECT_EQ(sels(1), "0:3");
    app.run("key ctrl+a");
    EXPECT_EQ(sels(0), "0:3");
    EXPECT_EQ(sels(2), "0:5");
    app.run("type x");
    app.run("key ctrl+left");
    app.run("type y");
    EXPECT_EQ(names(), (Names{"yx.txt", "yx.txt", "yx.txt"}));
}

TEST(EditingSession, CopyAndPasteSeveralLines) {
    Editing app;
    app.drop({"a1.txt", "b22.txt", "c333.txt", "d4444.txt"});
    app.select_block(0, 0, 2, 9);
    app.run("key ctrl+c");
    ASSERT_TRUE(headless.clipboard_has_text);
    EXPECT_EQ(std::string(headless.clipboard, (size_t)headless.clipboard_len), "a1\nb22\nc333");

    // Three lines over four rows: the fourth row starts again with line 1.
    app.select_block(0, 0, 3, 9);
    app.run("key ctrl+v");
    EXPECT_EQ(names(), (Names{"a1.txt", "b22.txt", "c333.txt", "a1.txt"}));

    // Lines from another program, with CR LF, forbidden characters and an empty line.
    app.run("clipboard x:1\\u{D}\\n\\u{D}\\ny/2\\u{D}\\n");
    app.select_block(0, 0, 2, 9);
    app.run("key ctrl+v");
    EXPECT_EQ(names(), (Names{"x1.txt", ".txt", "y2.txt", "a1.txt"}));
    for (i32 i = 0; i < entry_list.count; i++) EXPECT_EQ(names()[i].find('\n'), std::string::npos);
}

TEST(EditingSession, SearchThenTypingReplacesEveryMatch) {
    Editing app;
    app.drop({"IMG_IMG_1.jpg", "IMG_2.jpg", "other.jpg"});
    app.click(SLOT_INPUT_SEARCH);
    EXPECT_EQ(ui.text_focus, SLOT_INPUT_SEARCH);
    app.run("type IMG");
    EXPECT_EQ(from_buf(search_text), "IMG");
    EXPECT_EQ(names()[0], "IMG_IMG_1.jpg");  // typing went to the search field
    app.run("key enter");
    EXPECT_EQ(ui.text_focus, SLOT_EDIT_RIGHT);
    app.run("type Photo");
    EXPECT_EQ(names(), (Names{"Photo_Photo_1.jpg", "Photo_2.jpg", "other.jpg"}));
}

TEST(EditingSession, SearchWithCtrlAddsToTheSelections) {
    Editing app;
    app.drop({"cat.txt", "dog.txt", "cow.txt"});
    app.run("click " + cell(1, 0));  // a caret at the start of dog
    app.click(SLOT_INPUT_SEARCH);
    app.run("type c");
    app.run("keydown ctrl");
    app.click(SLOT_BUTTON_SEARCH_APPLY);
    app.run("keyup ctrl");
    EXPECT_EQ(sels(0), "0:1");
    EXPECT_EQ(sels(1), "0:0");
    EXPECT_EQ(sels(2), "0:1");
    app.run("type B");
    EXPECT_EQ(names(), (Names{"Bat.txt", "Bdog.txt", "Bow.txt"}));

    // Without Ctrl the earlier selections go.
    app.run("click " + cell(1, 2));
    app.click(SLOT_INPUT_SEARCH);  // the whole search text is selected: typing replaces it
    app.run("type at");
    app.click(SLOT_BUTTON_SEARCH_APPLY);
    EXPECT_EQ(sels(0), "1:3");
    EXPECT_EQ(sels(1), "");
}

TEST(EditingSession, CaseButtons) {
    Editing app;
    app.drop({"the QUICK fox.TXT", "mary-jane o'neil.txt"});
    app.run("key ctrl+a");  // no selected row yet: every row
    EXPECT_EQ(sels(0), "0:13");
    struct Step {
        u16 slot;
        Names want;
    } steps[] = {
        {SLOT_BUTTON_UPPERCASE, {"THE QUICK FOX.TXT", "MARY-JANE O'NEIL.txt"}},
        {SLOT_BUTTON_LOWERCASE, {"the quick fox.TXT", "mary-jane o'neil.txt"}},
        {SLOT_BUTTON_TITLECASE, {"The Quick Fox.TXT", "Mary-Jane O'neil.txt"}},
    };
    for (const Step& s : steps) {
        app.click(s.slot);
        EXPECT_EQ(names(), s.want) << s.slot;
    }
}

TEST(EditingSession, NumberingButtons) {
    struct Case {
        u16 slot;
        Names want;
    } cases[] = {
        {SLOT_BUTTON_INCREMENTAL_0, {"a.txt", "b0.txt", "c.txt", "d1.txt", "e2.txt"}},
        {SLOT_BUTTON_INCREMENTAL_1, {"a.txt", "b1.txt", "c.txt", "d2.txt", "e3.txt"}},
        {SLOT_BUTTON_INDEX_0, {"a.txt", "b1.txt", "c.txt", "d3.txt", "e4.txt"}},
        {SLOT_BUTTON_INDEX_1, {"a.txt", "b2.txt", "c.txt", "d4.txt", "e5.txt"}},
    };
    for (const Case& c : cases) {
        Editing app;
        app.drop({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"});
        app.run("click " + cell(1, 9));
        for (i32 row : {3, 4}) {
            app.run("keydown ctrl");
            app.run("click " + cell(row, 9));
            app.run("keyup ctrl");
        }
        app.click(c.slot);
        EXPECT_EQ(names(), c.want) << c.slot;
    }
}

TEST(EditingSession, SelectExtensionsAndTheLock) {
    Editing app;
    app.drop({"photo.jpg", "notes.txt", "README"});
    app.click(SLOT_BUTTON_SELECT_EXTENSIONS);  // does nothing while the lock is on
    EXPECT_EQ(sels(0), "");

    app.click(SLOT_CHECKBOX_LOCK_EXTENSIONS);
    EXPECT_EQ(lock_extensions, 0);
    EXPECT_EQ(read_file(app.settings_path()).substr(25), std::string(1, '\0'));
    app.click(SLOT_BUTTON_SELECT_EXTENSIONS);
    EXPECT_EQ(sels(0), "6:9");
    EXPECT_EQ(sels(2), "6:6");
    app.run("type png");
    EXPECT_EQ(names(), (Names{"photo.png", "notes.png", "READMEpng"}));

    app.run("key shift+home");  // selections now reach into the names
    EXPECT_EQ(sels(0), "9:0");
    app.click(SLOT_CHECKBOX_LOCK_EXTENSIONS);  // locking pulls them back to the dots
    EXPECT_EQ(lock_extensions, 1);
    EXPECT_EQ(read_file(app.settings_path()).substr(25), std::string(1, '\1'));
    EXPECT_EQ(sels(0), "5:0");
    EXPECT_EQ(sels(2), "9:0");
    app.run("key end");
    app.run("key delete");
    app.run("type !");
    EXPECT_EQ(names(), (Names{"photo!.png", "notes!.png", "READMEpng!"}));
}

TEST(EditingSession, DeletingRowsByClickAndDrag) {
    Editing app;
    app.drop({"r0", "r1", "r2", "r3", "r4", "r5", "r6"});
    app.run("click " + delete_cross(1));
    EXPECT_EQ(names(), (Names{"r0", "r2", "r3", "r4", "r5", "r6"}));
    app.run("drag " + delete_cross(4) + " " + delete_cross(2));
    EXPECT_EQ(names(), (Names{"r0", "r2", "r6"}));
    // Released outside the column: nothing goes.
    app.run("drag " + delete_cross(0) + " " + cell(2, 1));
    EXPECT_EQ(names(), (Names{"r0", "r2", "r6"}));
    // Deleting rows never touches the files.
    EXPECT_EQ(list_dir(app.dir.path), (Names{"r0", "r1", "r2", "r3", "r4", "r5", "r6"}));
}

TEST(EditingSession, F11TogglesFullscreenOncePerPress) {
    Editing app;
    app.start();
    app.run("keydown f11");
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_FULLSCREEN);
    headless_push_key(OS_KEY_F11, 3);  // auto-repeat while held
    app_loop_turn();
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_FULLSCREEN);
    app.run("keyup f11");
    app.run("key f11");
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_WINDOWED);
}

TEST(EditingSession, PageDownAndWheelScrollALongList) {
    Editing app;
    Names files;
    for (int i = 0; i < 60; i++) files.push_back("file" + std::to_string(100 + i));
    app.drop(files);
    i32 visible = element_table[SLOT_EDITOR].rect.h - 2;
    i32 range = 60 * ROW_HEIGHT - visible;
    ASSERT_GT(range, 0);
    app.run("key pagedown");
    EXPECT_GT(view.scroll_y, 0);
    for (int i = 0; i < 10; i++) app.run("key pagedown");
    EXPECT_EQ(view.scroll_y, range);
    app.move_to(SLOT_EDIT_LEFT);
    app.run("wheel 100");
    EXPECT_EQ(view.scroll_y, 0);
}

}  // namespace

namespace {

// Rows Apply would rename, counted the way the test sees the names.
i32 changed_rows() {
    i32 n = 0;
    for (i32 i = 0; i < entry_list.count; i++)
        n += from_buf(entry_list.items[i].new_name) != from_buf(entry_list.items[i].current_name);
    return n;
}

// Every way a name changes updates the count in the top bar and the marks.
TEST(EditingSession, TheRenameCountFollowsEveryChangeOfAName) {
    Editing app;
    app.drop({"ant.txt", "bee.txt", "cat.txt", "dog.txt"});
    struct Step {
        std::vector<std::string> lines;
        i32 want;
    } steps[] = {
        {{"click " + cell(0, 1), "type x"}, 1},
        {{"key backspace"}, 0},  // typed back
        {{"drag " + cell(0, 0) + " " + cell(2, 0), "type Q"}, 3},
        {{"key ctrl+a", "key ctrl+a", "key ctrl+c", "key home", "key ctrl+v"}, 4},
        {{"click " + AppRun::at(SLOT_BUTTON_SAVE)}, 0},  // applied: the names on disk changed
        {{"drag " + cell(1, 0) + " " + cell(3, 3), "click " + AppRun::at(SLOT_BUTTON_UPPERCASE)}, 3},
        {{"click " + AppRun::at(SLOT_BUTTON_REVERT)}, 0},
        {{"drag " + cell(0, 0) + " " + cell(1, 0), "click " + AppRun::at(SLOT_BUTTON_INCREMENTAL_0)}, 2},
        {{"click " + delete_cross(0)}, 1},                  // a changed row removed
        {{"click " + AppRun::at(SLOT_BUTTON_RESTORE)}, 3},  // back to the names before Apply
    };
    for (const Step& s : steps) {
        for (const std::string& line : s.lines) app.run(line);
        ASSERT_EQ(changed_rows(), s.want) << s.lines[0];
        EXPECT_EQ(ui.rename_count, s.want) << s.lines[0];
        // The mark of each row on the screen: the bar at the column's left edge.
        const Rect& r = element_table[SLOT_EDIT_RIGHT].rect;
        for (i32 row = 0; row < entry_list.count; row++) {
            bool changed = from_buf(entry_list.items[row].new_name) != from_buf(entry_list.items[row].current_name);
            EXPECT_EQ(screen_pixel(r.x + 1, row_y(row)) == 0xff419b41u, changed) << s.lines[0] << " row " << row;
        }
    }
}

}  // namespace

// The hint of an empty list goes when the first row comes and comes back when
// the last row is deleted: what is on screen is always what a full repaint gives.
TEST(EditingSession, TheEmptyListHintFollowsTheRows) {
    Editing app;
    app.start();
    auto screen = [] {
        return std::vector<u32>(headless.screen.pixels,
                                headless.screen.pixels + headless.screen.width * headless.screen.height);
    };
    auto full_repaint = [&] {
        dirty_all();
        app_frame();
        return screen();
    };
    const std::vector<u32> empty = screen();
    app.drop({"a.txt"});
    app.run("move 700 450");
    std::vector<u32> with_row = screen();
    EXPECT_EQ(with_row, full_repaint());
    EXPECT_NE(with_row, empty);

    app.run("click " + delete_cross(0));
    app.run("move 700 450");
    ASSERT_EQ(entry_list.count, 0);
    std::vector<u32> emptied = screen();
    EXPECT_EQ(emptied, full_repaint());
    EXPECT_EQ(emptied, empty);
}

namespace {

// Buttons, a sort toggle and the delete column through the window, undone one
// by one with Ctrl+Z and done again with Ctrl+Y; Apply then starts the history again.
TEST(EditingSession, UndoAndRedoThroughTheWindow) {
    Editing app;
    app.drop({"b1.txt", "a2.txt", "c3.txt"});
    app.select_block(0, 0, 2, 9);  // 0:2 in every row (the lock)
    app.click(SLOT_BUTTON_UPPERCASE);
    EXPECT_EQ(names(), (Names{"B1.txt", "A2.txt", "C3.txt"}));
    app.click(SLOT_BUTTON_INCREMENTAL_1);
    EXPECT_EQ(names(), (Names{"1.txt", "2.txt", "3.txt"}));
    app.run("key ctrl+left");
    app.run("type x");
    EXPECT_EQ(names(), (Names{"x1.txt", "x2.txt", "x3.txt"}));
    app.click(SLOT_TOGGLE_SORT_OLD_NAME);
    EXPECT_EQ(names(), (Names{"x2.txt", "x1.txt", "x3.txt"}));
    app.run("click " + delete_cross(0));
    EXPECT_EQ(names(), (Names{"x1.txt", "x3.txt"}));

    const std::vector<Names> back = {
        {"x2.txt", "x1.txt", "x3.txt"},  // the row comes back
        {"x1.txt", "x2.txt", "x3.txt"},  // the order it had
        {"1.txt", "2.txt", "3.txt"},     // the typing
        {"B1.txt", "A2.txt", "C3.txt"},  // the numbers
        {"b1.txt", "a2.txt", "c3.txt"},  // the case
    };
    for (const Names& want : back) {
        app.run("key ctrl+z");
        EXPECT_EQ(names(), want);
    }
    EXPECT_EQ(sort_mode, SORT_ADDED);
    EXPECT_EQ(sels(1), "0:2");
    for (size_t i = back.size() - 1; i > 0; i--) {
        app.run("key ctrl+y");
        EXPECT_EQ(names(), back[i - 1]);
    }
    app.run("key ctrl+y");
    EXPECT_EQ(names(), (Names{"x1.txt", "x3.txt"}));
    EXPECT_EQ(sort_mode, SORT_OLD_NAME);

    // The files, leaving out a settings file the sort toggle may have written there.
    auto files = [&] {
        Names all = list_dir(app.dir.path), out;
        for (const std::string& f : all)
            if (f != "_tarnwick.state") out.push_back(f);
        return out;
    };
    app.click(SLOT_BUTTON_SAVE);
    EXPECT_EQ(files(), (Names{"a2.txt", "x1.txt", "x3.txt"}));
    app.run("key ctrl+z");
    EXPECT_EQ(names(), (Names{"x1.txt", "x3.txt"}));
    EXPECT_EQ(files(), (Names{"a2.txt", "x1.txt", "x3.txt"}));
}

}  // namespace
