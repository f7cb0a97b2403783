// Whole windows painted from typical states and compared pixel for pixel with
// the PNG files in tests/golden/. TARNWICK_UPDATE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "os/headless.h"
#include "paint/painters.h"
#include "rename/entries.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "rename/validate.h"
#include "render/font.h"
#include "tests/golden_support.h"
#include "tests/test_support.h"
#include "ui/chrome.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/layout.h"
#include "ui/ui_state.h"

namespace {

class Golden : public ::testing::Test {
protected:
    OsWindow* window = nullptr;
    TempDir dir;

    void SetUp() override {
        reset_for_painting();
    }
    void TearDown() override {
        reset_entry_list();
        headless_reset();
    }

    void open_window(i32 w, i32 h) {
        window = os_window_create(w, h, Str{0, ""}, OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
        ASSERT_NE(window, nullptr);
        window_rect = Rect{100, 80, w, h};
        layout_all(w, h);
    }
    // Real files in the temporary folder, dropped in this order.
    void drop(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& n : names) {
            write_file(dir.file(n), "x");
            paths.push_back(dir.file(n));
        }
        drop_files(paths);
    }
    void select(i32 row, i32 anchor, i32 caret) {
        Selection s = {anchor, caret};
        array_push(&entry_list.items[row].selections, sizeof(Selection), &s);
    }
    void check(const std::string& name) {
        dirty_all();
        update_rename_count();  // as the frame does before it paints
        paint_window(window);
        std::string diff = compare_with_golden(&window->backbuffer, name);
        EXPECT_TRUE(diff.empty()) << diff;
    }
};

std::vector<std::string> photo_names(i32 n) {
    std::vector<std::string> names;
    const char* kinds[] = {"IMG_%04d.jpg", "notes_%d.txt", "Scan %d.pdf", "track-%02d.mp3"};
    for (i32 i = 0; i < n; i++) {
        char name[64];
        snprintf(name, sizeof name, kinds[i % 4], i + 1);
        names.push_back(name);
    }
    return names;
}

TEST_F(Golden, EmptyWindow) {
    open_window(750, 500);
    check("empty_window");
}

TEST_F(Golden, RowsWithSelectionsConflictsAndHover) {
    open_window(750, 500);
    drop(photo_names(30));
    // Two new names that clash paint both rows red.
    set_new_name(4, "holiday.jpg");
    set_new_name(6, "holiday.jpg");
    check_duplicate_names();
    ASSERT_TRUE(entry_list.items[4].flags & ENTRY_DUPLICATE_NAME);
    set_new_name(1, "notes_2 (final).txt");
    select(0, 4, 4);   // carets
    select(1, 19, 19);
    select(2, 0, 6);   // a range, caret at the right end
    select(3, 9, 3);   // a range, caret at the left end
    select(3, 12, 12);
    // A block selection being dragged from row 8, column 2 to row 11, column 7.
    press_row = 8;
    press_column = 2;
    hover_row = 11;
    hover_column = 7;
    hovered_element = SLOT_EDIT_RIGHT;
    active_element = SLOT_EDIT_RIGHT;
    strbuf_append(&search_text, 3, "IMG");
    Selection caret = {3, 3};
    array_push(&search_selections, sizeof(Selection), &caret);
    check("rows_selections");
}

TEST_F(Golden, ScrolledListWithTheThumbMidTrack) {
    open_window(750, 500);
    drop(photo_names(60));
    scroll_y = 400;
    lock_extensions = 0;
    sort_mode = SORT_EXTENSION;
    hovered_element = SLOT_EDIT_SCROLLBAR;
    check("scrolled");
}

TEST_F(Golden, RowDeleteMarkingDuringADrag) {
    open_window(750, 500);
    drop(photo_names(12));
    press_row = 3;
    hover_row = 6;
    hovered_element = SLOT_EDIT_DELETE;
    active_element = SLOT_EDIT_DELETE;
    check("delete_drag");
}

TEST_F(Golden, FullscreenHasNoTitleAndNoHandleOverlays) {
    open_window(750, 500);
    drop(photo_names(5));
    window_mode = WINDOW_MODE_FULLSCREEN;
    hovered_element = SLOT_SCALE_RIGHT;  // the right scale handle
    check("fullscreen");
}

TEST_F(Golden, NarrowWindowWrapsTheBoxes) {
    open_window(250, 500);
    drop(photo_names(4));
    check("narrow");
}

TEST_F(Golden, MaximizedOnTopWithTheCloseButtonHovered) {
    open_window(750, 500);
    window_mode = WINDOW_MODE_MAXIMIZED;
    always_on_top = 1;
    hovered_element = SLOT_CLOSE;
    check("maximized_on_top");
}

TEST_F(Golden, HoveredTitleAndPinAndTheResizer) {
    open_window(750, 500);
    drop(photo_names(3));
    hovered_element = SLOT_ALWAYS_ON_TOP;
    check("hover_pin");
    hovered_element = SLOT_WINDOW_MOVE;
    check("hover_title");
    hovered_element = SLOT_EDIT_RESIZER;
    check("hover_resizer");
}

// Long names scrolled 12 columns sideways: both name columns move together, and
// the carets, a range, a block selection being dragged and the column guide
// stay on their characters. Two rows were renamed: their marks and the count.
TEST_F(Golden, NamesScrolledSideways) {
    open_window(750, 500);
    std::vector<std::string> names;
    for (i32 i = 0; i < 14; i++) {
        char name[96];
        snprintf(name, sizeof name, "2023-07-%02d holiday in the mountains, day %d, lake and village %04d.jpg",
                 i + 1, i + 1, i * 37);
        names.push_back(name);
    }
    drop(names);
    set_new_name(2, "2023-07-03 holiday in the mountains, day 3, the old bridge 0074.jpg");
    set_new_name(5, "short.jpg");
    scroll_column = 12;
    select(0, 40, 40);  // a caret
    select(1, 20, 31);  // a range
    select(5, 5, 5);    // a caret in a short name, scrolled out on the left
    press_row = 7;      // a block selection from row 7, column 24 to row 10, column 30
    press_column = 24;
    hover_row = 10;
    hover_column = 30;
    hovered_element = SLOT_EDIT_RIGHT;
    active_element = SLOT_EDIT_RIGHT;
    check("scrolled_sideways");
}

// The top bar shows the full path of the row under the pointer: rows of the
// same name from different folders differ there. A path too long for the bar
// keeps its end. One row was renamed: the count says "1 row".
TEST_F(Golden, PathOfTheRowUnderThePointer) {
    open_window(750, 500);
    std::string deep = "/srv/archive";
    for (i32 i = 0; i < 12; i++) deep += "/level-" + std::to_string(i) + "-of-the-folder-tree";
    add_entry("/home/ana/Music/2019/", "track-01.mp3");
    add_entry("/home/ana/Music/2021/", "track-01.mp3");
    add_entry("/media/usb/Music/", "track-01.mp3");
    add_entry(deep + "/", "track-01.mp3");
    set_new_name(2, "track-02.mp3");
    check_duplicate_names();
    hovered_element = SLOT_EDIT_LEFT;
    path_row = 1;
    check("hover_path");
    path_row = 3;
    check("hover_path_long");
}

}  // namespace
