// Rows from many folders through the window: a dropped folder and its tree,
// and the folder labels in front of the old names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/headless.h"
#include "rename/companions.h"
#include "rename/entries.h"
#include "rename/filter.h"
#include "rename/messages.h"
#include "tests/session_support.h"
#include "ui/editor.h"

namespace {

std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (i32 i = 0; i < entry_list.count; i++)
        out.push_back(from_buf(entry_folder(entry_list.items[i]).path) + from_buf(entry_list.items[i].current_name));
    return out;
}

TEST(CollectionsSession, ShiftHeldDuringTheDropBringsTheTree) {
    AppRun app;
    app.start();
    make_dir(app.dir.file("album"));
    make_dir(app.dir.file("album/disc 2"));
    write_file(app.dir.file("album/cover.jpg"), "c");
    write_file(app.dir.file("album/disc 2/01.flac"), "1");
    app.run("drop \"" + app.dir.file("album") + "\"");
    EXPECT_EQ(rows(), (std::vector<std::string>{app.dir.file("album/cover.jpg")}));
    EXPECT_EQ(view.folder_label_width, 0) << "one folder needs no label";
    app.run("keydown shift");
    app.run("drop \"" + app.dir.file("album") + "\"");
    app.run("keyup shift");
    EXPECT_EQ(rows(),
              (std::vector<std::string>{app.dir.file("album/cover.jpg"), app.dir.file("album/disc 2/01.flac")}));
    EXPECT_GT(view.folder_label_width, 0) << "rows of two folders have labels";
    // The last row of the second folder goes: the labels go with it.
    const Rect& del = element_table[SLOT_EDIT_DELETE].rect;
    app.run("click " + std::to_string(del.x + 10) + " " + std::to_string(del.y + 1 + ROW_HEIGHT + ROW_HEIGHT / 2));
    ASSERT_EQ(entry_list.count, 1);
    EXPECT_EQ(view.folder_label_width, 0);
}

TEST(CollectionsSession, TheFolderLabelIsTheLastPartOfTheFolder) {
    struct Case {
        const char* folder;
        const char* label;
    };
    const Case cases[] = {
        {"/home/ana/Music/2021/", "2021"}, {"/home/ana/Music/2021", "2021"}, {"/", "/"}, {"", ""},
        {"C:/Photos/", "Photos"},          {"relative/", "relative"},
    };
    for (const Case& c : cases) {
        Str label = folder_label(Str{(i64)strlen(c.folder), c.folder});
        EXPECT_EQ(std::string(label.data, (size_t)label.len), c.label) << c.folder;
    }
}

// Ctrl+O and the top bar's button open the desktop's chooser; its files come
// as a drop does. A desktop without one says so in the window.
TEST(CollectionsSession, TheFileChooserAddsItsFilesAsADrop) {
    AppRun app;
    app.start();
    write_file(app.dir.file("one.txt"), "1");
    write_file(app.dir.file("two.txt"), "2");
    const std::string one = app.dir.file("one.txt"), two = app.dir.file("two.txt");
    const char* chosen[] = {two.c_str(), one.c_str()};
    headless_set_chooser_answer(chosen, 2);
    app.run("key ctrl+o");
    EXPECT_EQ(headless.chooser_opens, 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{two, one}));
    // Closed without a choice: nothing comes.
    headless_set_chooser_answer(nullptr, 0);
    app.click(SLOT_BUTTON_ADD_FILES);
    EXPECT_EQ(headless.chooser_opens, 2);
    EXPECT_EQ(entry_list.count, 2);
    headless.chooser_none = 1;
    messages_reset();
    app.run("key ctrl+o");
    ASSERT_NE(message_current(), nullptr);
    EXPECT_EQ(message_current()->kind, MESSAGE_ERROR);
    EXPECT_NE(std::string(message_current()->text).find("No file chooser"), std::string::npos);
}

// Companions through the window: lines under their row that carets pass
// over, that go with their row, and a switch that is kept in the settings.
TEST(CollectionsSession, CompanionLinesAreNoRowsOfTheirOwn) {
    AppRun app;
    app.start();
    for (const char* n : {"a.jpg", "a.xmp", "a.jpg.xmp", "b.jpg"}) write_file(app.dir.file(n), n);
    app.run("drop \"" + app.dir.file("a.jpg") + "\" \"" + app.dir.file("b.jpg") + "\"");
    ASSERT_EQ(entry_list.count, 2);
    ASSERT_EQ(shown_row_count(), 4) << "a.jpg, its two companions, b.jpg";
    EXPECT_EQ(shown_companion(1), 0);
    EXPECT_EQ(shown_row(3), 1);
    const Rect& right = element_table[SLOT_EDIT_RIGHT].rect;
    auto line_y = [&](i32 line) { return std::to_string(right.y + 1 + line * ROW_HEIGHT + ROW_HEIGHT / 2); };
    app.run("click " + std::to_string(right.x + 7) + " " + line_y(0));
    app.run("key down");
    EXPECT_EQ(entry_list.items[0].selections.count, 0);
    EXPECT_EQ(entry_list.items[1].selections.count, 1) << "Down passes over the companions' lines";
    // A click on a companion's line in the delete column removes nothing.
    const Rect& del = element_table[SLOT_EDIT_DELETE].rect;
    app.run("click " + std::to_string(del.x + 10) + " " + line_y(1));
    EXPECT_EQ(entry_list.count, 2);
    // The switch: off, the lines go and the settings keep it.
    app.click(SLOT_CHECKBOX_COMPANIONS);
    EXPECT_EQ(companions_enabled, 0);
    EXPECT_EQ(shown_row_count(), 2);
    const std::string saved = read_file(app.settings_path());
    ASSERT_GE(saved.size(), 26u);
    EXPECT_EQ(saved[25] & 2, 2);
    app.click(SLOT_CHECKBOX_COMPANIONS);
    EXPECT_EQ(shown_row_count(), 4) << "on again: the folders are looked at again";

    // Apply takes the companions along, and their lines show the names they
    // have now; with the switch off it renames the row alone.
    app.run("click " + std::to_string(right.x + 7) + " " + line_y(0));
    app.run("type x");
    app.click(SLOT_BUTTON_SAVE);
    EXPECT_EQ(list_dir(app.dir.path), (std::vector<std::string>{"b.jpg", "xa.jpg", "xa.jpg.xmp", "xa.xmp"}));
    ASSERT_EQ(entry_list.count, 2);
    EXPECT_EQ(from_buf(entry_list.items[0].companions->items[0].name), "xa.jpg.xmp");
    EXPECT_EQ(from_buf(entry_list.items[0].companions->items[1].name), "xa.xmp");
    EXPECT_EQ(shown_row_count(), 4);
    app.click(SLOT_CHECKBOX_COMPANIONS);
    app.run("click " + std::to_string(right.x + 7) + " " + line_y(0));
    app.run("type y");
    app.click(SLOT_BUTTON_SAVE);
    EXPECT_EQ(list_dir(app.dir.path), (std::vector<std::string>{"b.jpg", "xa.jpg.xmp", "xa.xmp", "yxa.jpg"}));
}

}  // namespace
