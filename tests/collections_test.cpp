// Rows from many folders through the window: a dropped folder and its tree,
// and the folder labels in front of the old names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rename/entries.h"
#include "tests/session_support.h"
#include "ui/editor.h"

namespace {

std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (i32 i = 0; i < entry_list.count; i++)
        out.push_back(from_buf(entry_list.items[i].directory) + from_buf(entry_list.items[i].current_name));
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

}  // namespace
