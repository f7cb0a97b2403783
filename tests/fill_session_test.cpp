// The regex search and the fill line driven like a person does: the whole
// program on the headless backend, real files, keys through the event queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/headless.h"
#include "rename/entries.h"
#include "rename/fill.h"
#include "rename/filter.h"
#include "rename/history.h"
#include "rename/messages.h"
#include "rename/pattern.h"
#include "tests/session_support.h"
#include "ui/elements.h"
#include "ui/ui_state.h"

namespace {

typedef std::vector<std::string> Names;

Names names() {
    Names out;
    for (i32 i = 0; i < entry_list.count; i++) out.push_back(from_buf(entry_list.items[i].new_name));
    return out;
}

struct FillRun : AppRun {
    void drop(const Names& files) {
        std::string line = "drop";
        for (const std::string& f : files) {
            write_file(dir.file(f), f);
            line += " \"" + dir.file(f) + "\"";
        }
        run(line);
    }
    // Ctrl+F, the pattern, Enter: the matches become the selections.
    void search(const std::string& pattern) {
        run("key ctrl+f");
        run("type " + pattern);
        run("key enter");
    }
    std::vector<Rect> rects() const {
        std::vector<Rect> out;
        for (u16 s = 0; s < ELEMENT_COUNT; s++) out.push_back(element_table[s].rect);
        return out;
    }
};

bool same_rects(const std::vector<Rect>& a, const std::vector<Rect>& b) {
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].w != b[i].w || a[i].h != b[i].h) return false;
    return true;
}

const Names HERALD = {"The_Daily_Herald_Tue__Feb_13__1905_.jpg", "The_Daily_Herald_Wed__Mar_01__1906_.jpg",
                      "Other_paper.jpg"};

TEST(FillSession, RegexGroupsAndCaseFillEveryRowInOneUndoStep) {
    FillRun app;
    app.start();
    app.drop(HERALD);
    app.run("key alt+r");
    EXPECT_EQ(ui.search_options, SEARCH_REGEX);
    app.search("^The_Daily_Herald_\\\\w+?__(\\\\w+?)_(\\\\d+)__(\\\\d+)_");
    EXPECT_EQ(ui.search_error_len, 0) << ui.search_error;
    EXPECT_EQ(entry_list.items[0].selections.count, 1);
    EXPECT_EQ(entry_list.items[2].selections.count, 0);
    const i32 undo_before = history_undo_count();

    app.run("key ctrl+h");
    ASSERT_EQ(ui.template_open, 1);
    EXPECT_EQ(ui.text_focus, SLOT_INPUT_TEMPLATE);
    app.run("type $3-\\\\U$1\\\\E-$2 The Daily Herald");
    EXPECT_EQ(from_buf(template_text), "$3-\\U$1\\E-$2 The Daily Herald");
    EXPECT_TRUE(fill.ready) << ui.template_error;
    // The preview changes no row and records nothing.
    EXPECT_EQ(names(), HERALD);
    EXPECT_EQ(history_undo_count(), undo_before);
    app.run("shot " + app.dir.file("preview.png"));

    app.run("key enter");
    const Names filled = {"1905-FEB-13 The Daily Herald.jpg", "1906-MAR-01 The Daily Herald.jpg", "Other_paper.jpg"};
    EXPECT_EQ(names(), filled);
    EXPECT_EQ(ui.template_open, 0);
    EXPECT_EQ(history_undo_count(), undo_before + 1);
    app.run("key ctrl+z");
    EXPECT_EQ(names(), HERALD);
    app.run("key ctrl+y");
    EXPECT_EQ(names(), filled);
    // The names changed: the groups of the search are gone with them.
    EXPECT_EQ(match_table.row_count, 0);
}

TEST(FillSession, EscapeTakesThePreviewBackAndTheLayoutIsAsBefore) {
    FillRun app;
    app.start();
    app.drop({"a1.txt", "b2.txt"});
    const std::vector<Rect> before = app.rects();
    app.run("key ctrl+a");
    app.run("key ctrl+h");
    EXPECT_FALSE(same_rects(app.rects(), before));  // the fill line takes its room
    app.run("type {n:1:1:3}_{name}");
    EXPECT_EQ(names(), (Names{"a1.txt", "b2.txt"}));
    const i32 undo = history_undo_count();
    app.run("key escape");
    EXPECT_EQ(ui.template_open, 0);
    EXPECT_EQ(ui.text_focus, SLOT_EDIT_RIGHT);
    EXPECT_EQ(names(), (Names{"a1.txt", "b2.txt"}));
    EXPECT_EQ(history_undo_count(), undo);
    EXPECT_TRUE(same_rects(app.rects(), before));
    // The {} toggle opens it again, with the text kept; "Fill" fills.
    app.click(SLOT_TOGGLE_TEMPLATE);
    EXPECT_EQ(ui.template_open, 1);
    EXPECT_EQ(from_buf(template_text), "{n:1:1:3}_{name}");
    app.click(SLOT_BUTTON_TEMPLATE_APPLY);
    EXPECT_EQ(names(), (Names{"001_a1.txt", "002_b2.txt"}));
    // A search while the line is open hands the typing to the template.
    app.run("key ctrl+h");
    app.search("00");
    EXPECT_EQ(ui.text_focus, SLOT_INPUT_TEMPLATE);
    app.run("type x");
    EXPECT_EQ(from_buf(template_text), "{n:1:1:3}_{name}x");
    app.run("key enter");
    // Each "00" became the counter, the stem before the fill and the x.
    EXPECT_EQ(names(), (Names{"001_001_a1x1_a1.txt", "002_002_b2x2_b2.txt"}));
}

// Under a filter the preview shows each shown row's own fill, as the same
// rows alone in the list show it.
TEST(FillSession, ThePreviewUnderAFilterShowsEachRowsOwnFill) {
    auto new_names_on_screen = [] {
        const Rect r = element_table[SLOT_EDIT_RIGHT].rect;
        std::vector<u32> out;
        for (i32 y = r.y; y < r.y + r.h; y++)
            for (i32 x = r.x; x < r.x + r.w; x++) out.push_back(headless.screen.pixels[y * headless.screen.width + x]);
        return out;
    };
    auto cell = [](i32 row) {
        const Rect& r = element_table[SLOT_EDIT_RIGHT].rect;
        return std::to_string(r.x + 30) + " " + std::to_string(r.y + 1 + row * ROW_HEIGHT + ROW_HEIGHT / 2);
    };
    // Two rows given the same new name turn red; the search selects it and
    // the fill line puts each row's old name in its place.
    auto fill_red_rows = [&](FillRun& app, std::vector<i32> rows) {
        for (i32 row : rows) {
            app.run("click " + cell(row));
            app.run("key ctrl+a");
            app.run("type same");
        }
    };
    auto preview = [&](FillRun& app) {
        app.search("same");
        app.run("key ctrl+h");
        app.run("type {old}");
        app.run("move 600 20");  // the pointer over none of the rows
        return new_names_on_screen();
    };
    std::vector<u32> filtered, alone;
    {
        FillRun app;
        app.start();
        app.drop({"p.txt", "q.txt", "r.txt", "s.txt"});
        fill_red_rows(app, {1, 3});
        app.run("key f7");
        app.run("key f7");  // the red rows: q and s
        ASSERT_EQ(shown_row_count(), 2);
        filtered = preview(app);
    }
    {
        FillRun app;
        app.start();
        app.drop({"q.txt", "s.txt"});
        fill_red_rows(app, {0, 1});
        alone = preview(app);
    }
    EXPECT_TRUE(filtered == alone) << "a shown row previews another row's fill";
}

TEST(FillSession, ABadPatternOrTemplateChangesNoRowAndSaysWhy) {
    FillRun app;
    app.start();
    app.drop({"a1.txt", "b2.txt"});
    app.run("key ctrl+a");
    app.run("key alt+r");
    const u32 serial = messages.serial;
    app.search("(\\\\d");
    EXPECT_GT(ui.search_error_len, 0);
    EXPECT_NE(messages.serial, serial);
    ASSERT_NE(message_current(), nullptr);
    EXPECT_NE(std::string(message_current()->text).find("Pattern error"), std::string::npos);
    EXPECT_EQ(ui.text_focus, SLOT_INPUT_SEARCH);  // to be mended where it is
    EXPECT_EQ(entry_list.items[0].selections.count, 1);
    EXPECT_EQ(entry_list.items[0].selections.items[0].caret, 2);  // Ctrl+A's selection, kept
    app.run("type )");
    EXPECT_EQ(from_buf(search_text), "(\\d)");
    EXPECT_EQ(ui.search_error_len, 0);  // checked as it is typed
    app.run("key escape");

    app.run("key ctrl+h");
    app.run("type x{nope}");
    EXPECT_GT(ui.template_error_len, 0);
    const i32 undo = history_undo_count();
    app.run("key enter");
    EXPECT_EQ(names(), (Names{"a1.txt", "b2.txt"}));
    EXPECT_EQ(history_undo_count(), undo);
    EXPECT_EQ(ui.template_open, 1);
}

TEST(FillSession, IgnoringCaseFindsEveryCase) {
    FillRun app;
    app.start();
    // Names that differ by more than case: Windows folders would hold one file for "NAME" and "name".
    app.drop({"NAME_1.txt", "name_2.txt", "Other.txt"});
    ASSERT_EQ(entry_list.count, 3);
    app.search("name");
    EXPECT_EQ(entry_list.items[0].selections.count, 0);  // as typed
    EXPECT_EQ(entry_list.items[1].selections.count, 1);
    app.run("key alt+c");
    EXPECT_EQ(ui.search_options, SEARCH_IGNORE_CASE);
    app.search("name");
    EXPECT_EQ(entry_list.items[0].selections.count, 1);
    EXPECT_EQ(entry_list.items[1].selections.count, 1);
    EXPECT_EQ(entry_list.items[2].selections.count, 0);
    // Alt+C typed nothing into the field.
    EXPECT_EQ(from_buf(search_text), "name");
}

}  // namespace
