// Shared state: initial values, the search field record and repaint requests.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/settings.h"
#include "rename/transforms.h"
#include "tests/test_support.h"
#include "ui/elements.h"
#include "ui/ui_state.h"

// Checks the program's global state: the values a reset leaves, the search field's text record,
// and how repaint requests gather in one dirty rectangle. The tests write straight to globals such
// as ui and lock_extensions, then call the function under test and read the globals back. Because
// that state outlives a test, the fixture resets it both before and after each one.
class AppState : public ::testing::Test {
protected:
    void SetUp() override { app_state_reset(); }
    void TearDown() override { app_state_reset(); }
};

TEST_F(AppState, ResetGivesTheFirstRunState) {
    ui.window_mode = WINDOW_MODE_FULLSCREEN;
    ui.saved_rect = Rect{1, 2, 3, 4};
    lock_extensions = 0;
    ui.column_split = 0.9f;
    ui.always_on_top = 1;
    ui.hovered_element = SLOT_MINIMIZE;
    app_state_reset();
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_WINDOWED);
    EXPECT_EQ(ui.saved_rect.x, INT32_MIN);
    EXPECT_EQ(ui.saved_rect.y, INT32_MIN);
    EXPECT_EQ(ui.saved_rect.w, 750);
    EXPECT_EQ(ui.saved_rect.h, 500);
    EXPECT_EQ(ui.window_rect.w, 750);
    EXPECT_EQ(ui.window_rect.h, 500);
    EXPECT_EQ(ui.always_on_top, 0);
    EXPECT_EQ(lock_extensions, 1);
    EXPECT_FLOAT_EQ(ui.column_split, 0.4f);
    // Start-up without a settings file ends with 10 instead, so this value holds only between the
    // reset and start-up.
    EXPECT_EQ(ui.snap_distance, 16);
    EXPECT_EQ(ui.hovered_element, 0);
    EXPECT_EQ(ui.active_element, 0);
    EXPECT_EQ(portable_mode, 0);
}

TEST_F(AppState, SearchTextIsTheRecordTheTextFieldEdits) {
    search_state_init();
    EXPECT_EQ(search_text.len, 0);
    EXPECT_EQ(search_text.cap, 64);
    EXPECT_EQ(search_text.data[0], 0);
    EXPECT_EQ(search_selections.capacity, 16);
    EXPECT_EQ(search_selections.count, 0);
    ASSERT_EQ(search_list.count, 1);
    ASSERT_EQ(search_list.items, &ui.search_entry);
    // Growing the name through the list is seen through search_text.
    std::string long_text(100, 's');
    // 100 bytes do not fit the initial capacity of 64, so the buffer has to grow; a separate copy
    // of the record would miss the new length.
    strbuf_append(&search_list.items[0].new_name, 100, long_text.data());
    EXPECT_EQ(from_buf(search_text), long_text);
    Selection s = {0, 100};
    entry_add_selection(&search_list.items[0], s);
    EXPECT_EQ(search_selections.count, 1);
}

TEST_F(AppState, DirtyRectTakesFirstUnclippedThenClipsTheUnion) {
    ui.window_rect = Rect{0, 0, 750, 500};
    ui.dirty_rect = Rect{0, 0, 0, 0};
    dirty_add_rect(Rect{-10, -20, 800, 30});
    EXPECT_EQ(ui.dirty_rect.x, -10);  // first rectangle kept as given
    EXPECT_EQ(ui.dirty_rect.w, 800);

    ui.dirty_rect = Rect{100, 100, 10, 10};
    dirty_add_rect(Rect{50, 120, 20, 5});
    EXPECT_EQ(ui.dirty_rect.x, 50);
    EXPECT_EQ(ui.dirty_rect.y, 100);
    // The union spans x 50 to 110 and y 100 to 125, hence 60 x 25.
    EXPECT_EQ(ui.dirty_rect.w, 60);
    EXPECT_EQ(ui.dirty_rect.h, 25);

    dirty_add_rect(Rect{-10, -20, 800, 30});  // union then clipped to the client area
    EXPECT_EQ(ui.dirty_rect.x, 0);
    EXPECT_EQ(ui.dirty_rect.y, 0);
    EXPECT_EQ(ui.dirty_rect.w, 750);
    // Before clipping the union runs from y -20 to 125; cutting it at 0 leaves 125.
    EXPECT_EQ(ui.dirty_rect.h, 125);

    ui.dirty_rect = Rect{5, 5, 0, 9};  // zero width counts as empty
    dirty_add_rect(Rect{1, 2, 3, 4});
    EXPECT_EQ(ui.dirty_rect.x, 1);
    // Height tells the cases apart: a union with the empty rectangle would reach down to y 14 and
    // give 12.
    EXPECT_EQ(ui.dirty_rect.h, 4);
}

TEST_F(AppState, DirtyAllAndDirtyElement) {
    // The window's screen position is not 0,0, which shows that dirty rectangles are in client
    // coordinates.
    ui.window_rect = Rect{300, 200, 750, 500};
    ui.dirty_rect = Rect{10, 10, 5, 5};
    dirty_all();
    EXPECT_EQ(ui.dirty_rect.x, 0);
    EXPECT_EQ(ui.dirty_rect.y, 0);
    EXPECT_EQ(ui.dirty_rect.w, 750);
    EXPECT_EQ(ui.dirty_rect.h, 500);

    init_element_tree();
    element_table[SLOT_EDIT_RIGHT].rect = Rect{40, 60, 200, 100};
    ui.dirty_rect = Rect{0, 0, 0, 0};
    dirty_add_element(SLOT_EDIT_RIGHT);
    EXPECT_EQ(ui.dirty_rect.x, 40);
    EXPECT_EQ(ui.dirty_rect.y, 60);
    EXPECT_EQ(ui.dirty_rect.w, 200);
    EXPECT_EQ(ui.dirty_rect.h, 100);
    // The element table is global as well, so the tree is set up again after the test wrote its
    // own rectangle into it.
    init_element_tree();
}
