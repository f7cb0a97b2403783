// Start-up, the main loop, the event callback and the frame cycle, driven
// through the headless backend against real files.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/settings.h"
#include "base/geometry.h"
#include "os/input_state.h"
#include "rename/messages.h"
#include "paint/painters.h"
#include "rename/entries.h"
#include "rename/sort.h"
#include "rename/validate.h"
#include "tests/session_support.h"
#include "ui/editor.h"
#include "ui/ui_state.h"

namespace {

std::string names_in_rows() {
    std::string s;
    for (i32 i = 0; i < entry_list.count; i++) s += (i ? "," : "") + from_buf(entry_list.items[i].new_name);
    return s;
}

// Client position inside row `row` of the new-name column, near its right end.
std::string new_name_cell(i32 row) {
    const Rect& r = element_table[SLOT_EDIT_RIGHT].rect;
    return std::to_string(r.x + r.w - 4) + " " + std::to_string(r.y + 1 + row * ROW_HEIGHT + ROW_HEIGHT / 2);
}

// A client point over no element at all (slot 0), as "X Y".
std::string empty_point() {
    for (i32 y = 0; y < ui.window_rect.h; y++)
        for (i32 x = 0; x < ui.window_rect.w; x++) {
            bool hit = false;
            for (u16 slot = 1; slot < ELEMENT_COUNT && !hit; slot++) {
                const Rect& r = element_table[slot].rect;
                hit = r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h;
            }
            if (!hit) return std::to_string(x) + " " + std::to_string(y);
        }
    ADD_FAILURE() << "no empty point";
    return "0 0";
}

TEST(AppStart, NoSettingsFileGivesCentredWindowAndRemembersThePosition) {
    AppRun app;
    app.start();
    // 1920 x 1040 work area: (1920 - 750) / 2, (1040 - 500) / 2.
    EXPECT_TRUE(rect_is(ui.window_rect, 585, 270, 750, 500));
    EXPECT_TRUE(rect_is(ui.saved_rect, 585, 270, 750, 500));
    ASSERT_NE(ui.main_window, nullptr);
    EXPECT_EQ(ui.main_window->client_x, 585);
    EXPECT_EQ(ui.main_window->client_y, 270);
    EXPECT_EQ(ui.snap_distance, 10);
    EXPECT_EQ(ui.text_focus, SLOT_EDIT_RIGHT);
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_WINDOWED);
    // The first frame painted and presented the whole window.
    ASSERT_EQ(headless.presents.count, 1);
    EXPECT_TRUE(rect_is(headless.presents.items[0], 0, 0, 750, 500));
    EXPECT_EQ(ui.dirty_rect.w, 0);
    EXPECT_FALSE(path_exists(app.settings_path()));  // start-up writes nothing
}

TEST(AppStart, SavedModesPlaceTheWindow) {
    struct Case {
        u8 mode;
        Rect window;
    } cases[] = {
        {WINDOW_MODE_WINDOWED, {100, 120, 600, 400}},
        {WINDOW_MODE_MAXIMIZED, {0, 0, 1920, 1040}},
        {WINDOW_MODE_FULLSCREEN, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        AppRun app;
        write_file(app.settings_path(), settings_bytes(Rect{100, 120, 600, 400}, c.mode, 0, 1, 0.4f, 1));
        app.start();
        const Rect& w = c.window;
        EXPECT_TRUE(rect_is(ui.window_rect, w.x, w.y, w.w, w.h)) << int(c.mode);
        EXPECT_EQ(ui.main_window->client_x, w.x);
        EXPECT_EQ(ui.main_window->client_w, w.w);
        EXPECT_EQ(ui.main_window->client_h, w.h);
        EXPECT_EQ(ui.main_window->backbuffer.width, w.w);
        // The windowed rectangle is kept for a later switch back.
        EXPECT_TRUE(rect_is(ui.saved_rect, 100, 120, 600, 400)) << int(c.mode);
        EXPECT_TRUE(ui.main_window->flags & OS_WINDOW_TOPMOST);
        EXPECT_TRUE(rect_is(headless.presents.items[headless.presents.count - 1], 0, 0, w.w, w.h));
    }
}

TEST(AppStart, PortableModeComesFromTheFileNameOnly) {
    struct Case {
        const char* name;
        u8 portable;
    } cases[] = {
        {"Tarnwick-portable.exe", 1},
        {"PortableTarnwick.exe", 1},
        {"PORTABLE", 1},
        {"tarnwickPoRtAbLe", 1},
        {"Tarnwick.exe", 0},
        {"PORTABL", 0},
        {"portabl", 0},
        {"port-able", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_means_portable(str_make(c.name, (i64)strlen(c.name))), c.portable) << c.name;

    // In a folder named PORTABLE the word does not count.
    {
        TempDir dir;
        std::string folder = dir.file("PORTABLE/");
        make_dir(folder);
        AppRun app;
        os_set_executable_path(to_str(folder + "tarnwick"));
        app.start();
        EXPECT_EQ(portable_mode, 0);
    }

    // A portable program neither reads nor writes the settings file.
    AppRun app("tarnwick-portable");
    std::string saved = settings_bytes(Rect{10, 10, 300, 200}, WINDOW_MODE_MAXIMIZED, 0, 0, 0.4f, 1);
    write_file(app.settings_path(), saved);
    app.start();
    EXPECT_EQ(portable_mode, 1);
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_WINDOWED);
    EXPECT_TRUE(rect_is(ui.window_rect, 585, 270, 750, 500));
    app.click(SLOT_ALWAYS_ON_TOP);
    EXPECT_EQ(ui.always_on_top, 1);
    EXPECT_EQ(read_file(app.settings_path()), saved);
}

TEST(AppStart, WindowFailureEndsWithStatusOne) {
    AppRun app;
    headless.fail_next_window = 1;
    EXPECT_EQ(session_start(&app.s), 1);
    EXPECT_EQ(session_finish(&app.s), 1);
    EXPECT_EQ(ui.main_window, nullptr);
}

TEST(AppLoop, MainRunsUntilTheQueueRunsDry) {
    AppRun app;
    write_file(app.dir.file("one.txt"), "1");
    const char* paths[] = {nullptr};
    std::string path = app.dir.file("one.txt");
    paths[0] = path.c_str();
    headless_push_drop(paths, 1);
    headless_push_mouse_move(100, 100);
    // The headless wait closes the window once nothing is left to handle.
    const char* const no_arguments[] = {"tarnwick"};
    EXPECT_EQ(app_main(1, no_arguments), 0);
    EXPECT_EQ(names_in_rows(), "one.txt");
    EXPECT_EQ(headless.create_flags, (u32)(OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER));
    EXPECT_STREQ(headless.title, "Tarnwick");
    EXPECT_EQ(ui.main_window->flags & OS_WINDOW_ALIVE, 0);

    AppRun failing;
    headless.fail_next_window = 1;
    EXPECT_EQ(app_main(1, no_arguments), 1);
}

// A drop made before any pointer or key input is painted at once: the rows
// on screen are what a full repaint gives.
TEST(AppLoop, ADropBeforeAnyOtherInputIsPainted) {
    AppRun app;
    app.start();
    write_file(app.dir.file("a.txt"), "a");
    const i32 presents = headless.presents.count;
    app.run("drop " + app.dir.file("a.txt"));
    EXPECT_GT(headless.presents.count, presents);
    const std::vector<u32> shown(headless.screen.pixels,
                                 headless.screen.pixels + headless.screen.width * headless.screen.height);
    dirty_all();
    app_frame();
    const std::vector<u32> full(headless.screen.pixels,
                                headless.screen.pixels + headless.screen.width * headless.screen.height);
    EXPECT_TRUE(shown == full) << "the drop was not painted";
}

// A message takes room for its dismiss button in the top bar; a click on it,
// or Escape in the names with nothing to collapse, takes the message away and
// gives the room back.
TEST(Session, MessagesAreDismissedByTheButtonOrEscape) {
    AppRun app;
    app.start();
    const Rect title = element_table[SLOT_WINDOW_MOVE].rect;
    EXPECT_EQ(element_table[SLOT_MESSAGE_DISMISS].rect.w, 0);
    for (const char* how : {"button", "escape"}) {
        SCOPED_TRACE(how);
        message_postf(MESSAGE_ERROR, "Renamed %d of %d files; %d failed", 1, 3, 2);
        app.run("move " + empty_point());  // any turn of the loop lays the bar out again
        EXPECT_EQ(element_table[SLOT_MESSAGE_DISMISS].rect.w, MESSAGE_DISMISS_SIZE);
        EXPECT_EQ(element_table[SLOT_WINDOW_MOVE].rect.w, title.w - MESSAGE_DISMISS_SIZE);  // the title gives way
        if (std::string(how) == "button") app.click(SLOT_MESSAGE_DISMISS);
        else app.run("key escape");
        EXPECT_EQ(message_current(), nullptr);
        EXPECT_EQ(element_table[SLOT_MESSAGE_DISMISS].rect.w, 0);
        EXPECT_TRUE(rect_is(element_table[SLOT_WINDOW_MOVE].rect, title.x, title.y, title.w, title.h));
    }
}

// Painting follows from a change, whatever input made it: focus repaints the
// window at once, and input that changes nothing paints nothing.
TEST(AppLoop, PaintingFollowsChangesNotInput) {
    AppRun app;
    app.start();
    app.run("focus 1");
    ASSERT_EQ(headless.presents.count, 2);
    EXPECT_TRUE(rect_is(headless.presents.items[1], 0, 0, 750, 500));
    app.run("move " + empty_point());  // over empty space: nothing changes
    EXPECT_EQ(headless.presents.count, 2);
}

TEST(AppLoop, CloseEventEndsWithoutAnotherFrame) {
    AppRun app;
    app.start();
    app.run("move 400 300");
    app.run("focus 1");  // dirty, but the close in the same pump comes first
    i32 presents = headless.presents.count;
    headless_push_focus(1);
    headless_push_close();
    EXPECT_EQ(app_loop_turn(), 0);
    EXPECT_EQ(headless.presents.count, presents);
    EXPECT_EQ(app_state.frame_proc, nullptr);
}

TEST(AppLoop, ReleaseOverCloseEndsAfterThatFrame) {
    AppRun app;
    app.start();
    app.click(SLOT_CLOSE);
    EXPECT_TRUE(app.s.ended);
    EXPECT_EQ(session_finish(&app.s), 0);
    EXPECT_EQ(app_state.frame_proc, nullptr);
}

TEST(FrameCycle, HoverMarksExactlyTheTwoButtonsAndTheKeyInTheTitle) {
    AppRun app;
    app.start();
    app.move_to(SLOT_TOGGLE_SORT_ADDED);  // "Added"
    EXPECT_EQ(ui.hovered_element, SLOT_TOGGLE_SORT_ADDED);
    const Rect a = element_table[SLOT_TOGGLE_SORT_ADDED].rect, b = element_table[SLOT_TOGGLE_SORT_OLD_NAME].rect;
    app.move_to(SLOT_TOGGLE_SORT_OLD_NAME);  // "Old name"
    EXPECT_EQ(ui.hovered_element, SLOT_TOGGLE_SORT_OLD_NAME);
    // The two buttons, and the title's status, which shows the hovered button's key.
    const Rect last = headless.presents.items[headless.presents.count - 1];
    const Rect want = rect_union(rect_union(a, b), element_table[SLOT_WINDOW_MOVE].rect);
    EXPECT_TRUE(rect_is(last, want.x, want.y, want.w, want.h));

    // Moving inside the same button, or over empty space to empty space, paints nothing.
    i32 presents = headless.presents.count;
    const Rect& r = element_table[SLOT_TOGGLE_SORT_OLD_NAME].rect;
    app.run("move " + std::to_string(r.x + 2) + " " + std::to_string(r.y + 2));
    EXPECT_EQ(headless.presents.count, presents);
    // A frame without input changes presents nothing either.
    app.run("focus 0");
    EXPECT_EQ(headless.presents.count, presents);
}

TEST(FrameCycle, PressDragOffReleaseDoesNothingAndRechoosesTheCursor) {
    AppRun app;
    write_file(app.dir.file("b.txt"), "b");
    write_file(app.dir.file("a.txt"), "a");
    app.start();
    app.run("drop " + app.dir.file("b.txt") + " " + app.dir.file("a.txt"));
    app.move_to(SLOT_BUTTON_SAVE);  // "Apply changes"
    EXPECT_EQ(headless.cursor, OS_CURSOR_HAND);
    app.run("down");
    EXPECT_EQ(ui.active_element, SLOT_BUTTON_SAVE);
    app.move_to(SLOT_TOGGLE_SORT_OLD_NAME);      // off the button, onto "Old name"
    EXPECT_EQ(headless.cursor, OS_CURSOR_HAND);  // kept during the drag
    app.run("up");
    EXPECT_EQ(ui.active_element, SLOT_ROOT);
    EXPECT_EQ(headless.cursor, OS_CURSOR_ARROW);
    EXPECT_EQ(sort_mode, SORT_ADDED);  // the release over another toggle is no click
    EXPECT_EQ(names_in_rows(), "b.txt,a.txt");

    // A press over empty space makes nothing active.
    app.run("move " + empty_point());
    EXPECT_EQ(ui.hovered_element, SLOT_ROOT);
    app.run("down");
    EXPECT_EQ(ui.active_element, SLOT_ROOT);
    app.run("up");
    EXPECT_EQ(names_in_rows(), "b.txt,a.txt");
}

TEST(FrameCycle, PressAndReleaseInOnePumpClickAndTheWheelGoesToTheHoveredElement) {
    AppRun app;
    std::string drop = "drop";
    for (i32 i = 0; i < 40; i++) {
        std::string name = "f" + std::to_string(100 - i) + ".txt";
        write_file(app.dir.file(name), name);
        drop += " " + app.dir.file(name);
    }
    app.start();
    app.run(drop);
    ASSERT_EQ(entry_list.count, 40);

    // Move, press and release in one pump: one frame, and the toggle acts.
    const Rect& t = element_table[SLOT_TOGGLE_SORT_OLD_NAME].rect;  // "Old name"
    headless_push_mouse_move(t.x + 5, t.y + 5);
    headless_push_button(OS_BUTTON_LEFT, 1);
    headless_push_button(OS_BUTTON_LEFT, 0);
    EXPECT_EQ(app_loop_turn(), 1);
    EXPECT_EQ(sort_mode, SORT_OLD_NAME);
    EXPECT_EQ(from_buf(entry_list.items[0].new_name), "f61.txt");  // natural order: 61 before 100
    EXPECT_EQ(ui.active_element, SLOT_ROOT);

    // Press on the scroll bar, keep it held over a toggle, turn the wheel:
    // the toggle gets the wheel (and ignores it), the list does not scroll.
    const Rect& bar = element_table[SLOT_EDIT_SCROLLBAR].rect;
    app.run("move " + std::to_string(bar.x + bar.w / 2) + " " + std::to_string(bar.y + bar.h - 3));
    app.run("down");
    EXPECT_EQ(ui.active_element, SLOT_EDIT_SCROLLBAR);
    i32 scrolled = view.scroll_y;
    app.move_to(SLOT_TOGGLE_SORT_ADDED);
    app.run("wheel -3");
    EXPECT_EQ(view.scroll_y, scrolled);
    app.run("up");
    // Over the list itself the wheel scrolls.
    app.move_to(SLOT_EDIT_LEFT);
    app.run("wheel -1");
    EXPECT_NE(view.scroll_y, scrolled);
}

// Pixels of the window as presented that a repaint of the whole window changes:
// anything an action forgot to mark dirty.
i32 stale_pixels() {
    const Bitmap& s = headless.screen;
    std::vector<u32> shown(s.pixels, s.pixels + (size_t)s.width * s.height);
    dirty_all();
    if (paint_window(ui.main_window)) ui.dirty_rect = Rect{0, 0, 0, 0};  // as a frame leaves it
    i32 differ = 0;
    for (size_t i = 0; i < shown.size(); i++) differ += shown[i] != s.pixels[i];
    return differ;
}

TEST(FrameCycle, EveryActionRepaintsWhatItChanges) {
    AppRun app;
    std::string drop = "drop";
    for (i32 i = 0; i < 40; i++) {
        std::string name = "file" + std::to_string(i) + ".txt";
        write_file(app.dir.file(name), name);
        drop += " " + app.dir.file(name);
    }
    app.start();
    app.run("move 20 300");
    app.run(drop);
    EXPECT_EQ(stale_pixels(), 0) << "drop";
    const Rect& right = element_table[SLOT_EDIT_RIGHT].rect;
    const Rect& bar = element_table[SLOT_EDIT_SCROLLBAR].rect;
    const Rect& del = element_table[SLOT_EDIT_DELETE].rect;
    const Rect& resizer = element_table[SLOT_EDIT_RESIZER].rect;
    auto xy = [](i32 x, i32 y) { return std::to_string(x) + " " + std::to_string(y); };
    const std::string in_right = xy(right.x + 60, right.y + 30), below = xy(right.x + 80, right.y + 90);
    const std::string lines[] = {
        "move " + in_right,
        "click " + in_right,
        "type abc",
        "key left",
        "key shift+left",
        "key shift+right",
        "key home",
        "key end",
        "key ctrl+a",
        "key ctrl+a",
        "key backspace",
        "key ctrl+f",
        "type x",
        "key enter",
        "wheel -1",
        "wheel -3",
        "wheel 2",
        "key pagedown",
        "key pageup",
        "drag " + in_right + " " + below,
        "key delete",
        "drag " + xy(del.x + 5, del.y + 30) + " " + xy(del.x + 5, del.y + 80),
        "click " + xy(del.x + 5, del.y + 30),
        "drag " + xy(resizer.x + 1, resizer.y + 100) + " " + xy(resizer.x - 100, resizer.y + 100),
        "drag " + xy(bar.x + 10, bar.y + 20) + " " + xy(bar.x + 10, bar.y + 90),
        "move 100 60",
        "move 150 60",
        "move 300 60",
        "key f11",
        "move 300 300",
        "key f11",
    };
    for (const std::string& line : lines) {
        app.run(line);
        EXPECT_EQ(stale_pixels(), 0) << line;
    }
    // The buttons, toggles, check box and search field, hovered and clicked.
    for (u16 slot : {11, 14, 13, 18, 19, 20, 22, 23, 24, 25, 27, 28, 30, 31, 33, 34, 35, 36, 37, 38, 39}) {
        app.move_to(slot);
        EXPECT_EQ(stale_pixels(), 0) << "over " << slot;
        app.click(slot);
        EXPECT_EQ(stale_pixels(), 0) << "click " << slot;
        app.run("type q");
        EXPECT_EQ(stale_pixels(), 0) << "typing after " << slot;
    }
}

// Without an input state (its allocation failed) a frame still paints what is dirty.
TEST(FrameCycle, FrameWithoutInputStateStillRepaints) {
    AppRun app;
    app.start();
    input_state_free();
    i32 presents = headless.presents.count;
    dirty_all();
    app_frame();
    ASSERT_EQ(headless.presents.count, presents + 1);
    EXPECT_TRUE(rect_is(headless.presents.items[presents], 0, 0, 750, 500));
    EXPECT_EQ(ui.dirty_rect.w, 0);
}

TEST(FrameCycle, CursorFollowsTheHoveredKind) {
    AppRun app;
    app.start();
    struct Case {
        u16 slot;
        u8 cursor;
    } cases[] = {
        {SLOT_SCALE_LEFT, OS_CURSOR_SIZE_WE},
        {SLOT_SCALE_BOTTOM, OS_CURSOR_SIZE_NS},
        {SLOT_SCALE_BOTTOM_RIGHT, OS_CURSOR_SIZE_NWSE},
        {SLOT_SCALE_TOP_RIGHT, OS_CURSOR_SIZE_NESW},
        {SLOT_WINDOW_MOVE, OS_CURSOR_SIZE_ALL},
        {SLOT_CLOSE, OS_CURSOR_HAND},
        {SLOT_INPUT_SEARCH, OS_CURSOR_IBEAM},
        {SLOT_TOGGLE_SORT_ADDED, OS_CURSOR_ARROW},
        {SLOT_MAXIMIZE, OS_CURSOR_ARROW},
        {SLOT_EDIT_RESIZER, OS_CURSOR_SIZE_WE},
        {SLOT_SCALE_RIGHT, OS_CURSOR_SIZE_WE},
        {SLOT_SCALE_TOP, OS_CURSOR_SIZE_NS},
        {SLOT_SCALE_BOTTOM_LEFT, OS_CURSOR_SIZE_NESW},
        {SLOT_ALWAYS_ON_TOP, OS_CURSOR_ARROW},
        {SLOT_MINIMIZE, OS_CURSOR_ARROW},
        {SLOT_BUTTON_RESTORE, OS_CURSOR_HAND},
        {SLOT_BUTTON_REVERT, OS_CURSOR_HAND},
        {SLOT_BUTTON_SAVE, OS_CURSOR_HAND},
        {SLOT_TEXT_SORT_BY, OS_CURSOR_ARROW},
        {SLOT_TOGGLE_SORT_EXTENSION, OS_CURSOR_ARROW},
        {SLOT_CHECKBOX_LOCK_EXTENSIONS, OS_CURSOR_ARROW},
        {SLOT_BUTTON_SELECT_EXTENSIONS, OS_CURSOR_HAND},
        {SLOT_TEXT_SEARCH, OS_CURSOR_ARROW},
        {SLOT_BUTTON_SEARCH_APPLY, OS_CURSOR_HAND},
        {SLOT_BUTTON_UPPERCASE, OS_CURSOR_HAND},
        {SLOT_BUTTON_INCREMENTAL_0, OS_CURSOR_HAND},
        {SLOT_BUTTON_INDEX_1, OS_CURSOR_HAND},
        {SLOT_EDIT_DELETE, OS_CURSOR_ARROW},
        {SLOT_EDIT_LEFT, OS_CURSOR_ARROW},
        {SLOT_EDIT_RIGHT, OS_CURSOR_ARROW},
        {SLOT_EDIT_SCROLLBAR, OS_CURSOR_ARROW},
        {SLOT_TOGGLE_SEARCH_REGEX, OS_CURSOR_HAND},
        {SLOT_TOGGLE_SEARCH_CASE, OS_CURSOR_HAND},
        {SLOT_TOGGLE_TEMPLATE, OS_CURSOR_HAND},
    };
    for (const Case& c : cases) {
        app.move_to(c.slot);
        EXPECT_EQ(ui.hovered_element, c.slot);
        EXPECT_EQ(headless.cursor, c.cursor) << c.slot;
    }
}

TEST(Session, RoadOfOneRename) {
    AppRun app;
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) write_file(app.dir.file(n), n);
    app.start();
    app.run("drop " + app.dir.file("a.txt") + " " + app.dir.file("b.txt") + " " + app.dir.file("c.txt"));
    ASSERT_EQ(entry_list.count, 3);
    app.run("click " + new_name_cell(1));
    ASSERT_EQ(entry_list.items[1].selections.count, 1);
    app.run("type -new");
    EXPECT_EQ(names_in_rows(), "a.txt,b-new.txt,c.txt");  // the extension is locked
    app.click(SLOT_BUTTON_SAVE);                          // "Apply changes"
    EXPECT_EQ(list_dir(app.dir.path), (std::vector<std::string>{"a.txt", "b-new.txt", "c.txt"}));
    EXPECT_EQ(read_file(app.dir.file("b-new.txt")), "b.txt");
    EXPECT_EQ(from_buf(entry_list.items[1].current_name), "b-new.txt");
}

TEST(Session, ApplyRefusesWhileARowIsRedAndSucceedsAfterTheFix) {
    AppRun app;
    for (const char* n : {"a.txt", "b.txt"}) write_file(app.dir.file(n), n);
    app.start();
    app.run("drop " + app.dir.file("a.txt") + " " + app.dir.file("b.txt"));
    // Row 1 becomes "a.txt" too: a clash inside the list.
    app.run("click " + new_name_cell(1));
    app.run("key backspace");
    app.run("type a");
    EXPECT_EQ(names_in_rows(), "a.txt,a.txt");
    EXPECT_TRUE(entry_list.items[1].flags & ENTRY_DUPLICATE_NAME);
    app.click(SLOT_BUTTON_SAVE);
    EXPECT_EQ(read_file(app.dir.file("a.txt")), "a.txt");
    EXPECT_EQ(read_file(app.dir.file("b.txt")), "b.txt");

    app.run("click " + new_name_cell(1));
    app.run("key backspace");
    app.run("type z");
    EXPECT_EQ(entry_list.items[1].flags, 0u);
    app.click(SLOT_BUTTON_SAVE);
    EXPECT_EQ(list_dir(app.dir.path), (std::vector<std::string>{"a.txt", "z.txt"}));
    EXPECT_EQ(read_file(app.dir.file("z.txt")), "b.txt");
}

// A row Apply could not rename is painted amber (not the conflict red),
// keeps its edit, and F8 puts a caret in every such row, from either field.
TEST(Session, FailedRowsAreMarkedAndF8PutsCaretsInThem) {
    AppRun app;
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) write_file(app.dir.file(n), n);
    app.start();
    app.run("drop " + app.dir.file("a.txt") + " " + app.dir.file("b.txt") + " " + app.dir.file("c.txt"));
    set_new_name(0, "one.txt");
    set_new_name(1, "no/such/two.txt");
    set_new_name(2, "three.txt");
    remove_tree(app.dir.file("c.txt"));
    testing::internal::CaptureStdout();
    app.click(SLOT_BUTTON_SAVE);  // "Apply changes"
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Renamed 1 of 3 files; 2 failed\n"), std::string::npos) << out;
    EXPECT_EQ(names_in_rows(), "one.txt,no/such/two.txt,three.txt");
    EXPECT_EQ(stale_pixels(), 0);
    // The band colour of each row, near the new-name column's right edge.
    const Rect& r = element_table[SLOT_EDIT_RIGHT].rect;
    auto band = [&](i32 row) {
        const Bitmap& b = headless.screen;
        return b.pixels[(size_t)(r.y + 1 + row * ROW_HEIGHT + 1) * b.width + r.x + r.w - 6];
    };
    const u32 failed_even = band(2), failed_odd = band(1), plain = band(0);
    EXPECT_NE(failed_even, plain);
    EXPECT_NE(failed_odd, failed_even);
    // A clash is red, and red wins over the failure mark.
    set_new_name(2, "one.txt");
    check_duplicate_names();
    dirty_all();
    paint_window(ui.main_window);
    EXPECT_NE(band(2), failed_even);
    set_new_name(2, "three.txt");
    check_duplicate_names();

    app.run("click " + AppRun::at(SLOT_INPUT_SEARCH));
    app.run("key f8");
    EXPECT_EQ(ui.text_focus, SLOT_EDIT_RIGHT);
    EXPECT_EQ(entry_list.items[0].selections.count, 0);
    // Before the extension, which is locked.
    EXPECT_EQ(sels_of(entry_list.items[1]), (Sels{{11, 11}}));
    EXPECT_EQ(sels_of(entry_list.items[2]), (Sels{{5, 5}}));
    EXPECT_EQ(stale_pixels(), 0);
    // Fix both in one go: the carets type into both failed rows.
    app.run("key backspace");
    EXPECT_EQ(names_in_rows(), "one.txt,no/such/tw.txt,thre.txt");
}

TEST(Session, SortTogglesReorderRowsAndAreSaved) {
    AppRun app;
    for (const char* n : {"b.png", "a.txt", "c.jpg"}) write_file(app.dir.file(n), n);
    app.start();
    app.run("drop " + app.dir.file("b.png") + " " + app.dir.file("a.txt") + " " + app.dir.file("c.jpg"));
    struct Case {
        u16 slot;
        u8 mode;
        const char* order;
    } cases[] = {
        {SLOT_TOGGLE_SORT_OLD_NAME, SORT_OLD_NAME, "a.txt,b.png,c.jpg"},
        {SLOT_TOGGLE_SORT_EXTENSION, SORT_EXTENSION, "c.jpg,b.png,a.txt"},
        {SLOT_TOGGLE_SORT_ADDED, SORT_ADDED, "b.png,a.txt,c.jpg"},
        {SLOT_TOGGLE_SORT_NEW_NAME, SORT_NEW_NAME, "a.txt,b.png,c.jpg"},
    };
    for (const Case& c : cases) {
        app.click(c.slot);
        EXPECT_EQ(sort_mode, c.mode) << c.slot;
        EXPECT_EQ(names_in_rows(), c.order) << c.slot;
        std::string saved = read_file(app.settings_path());
        ASSERT_EQ(saved.size(), 26u);
        EXPECT_EQ(saved[19], (char)c.mode);
    }
}

// A drop repaints the editor and the top bar's count, nothing else; the
// folder dropped brings its file, which is a row once.
TEST(Session, DropMarksTheEditorAndTheCount) {
    AppRun app;
    write_file(app.dir.file("one.txt"), "1");
    app.start();
    app.run("move 400 300");
    i32 presents = headless.presents.count;
    app.run("drop " + app.dir.file("one.txt") + " " + app.dir.path + " \"" + app.dir.file("no such") + "\"");
    EXPECT_EQ(names_in_rows(), "one.txt");
    ASSERT_EQ(headless.presents.count, presents + 1);
    const Rect& ed = element_table[SLOT_EDITOR].rect;
    const Rect& bar = element_table[SLOT_WINDOW_MOVE].rect;
    const Rect p = headless.presents.items[presents];
    EXPECT_TRUE(rect_is(p, bar.x < ed.x ? bar.x : ed.x, bar.y,
                        (ed.x + ed.w > bar.x + bar.w ? ed.x + ed.w : bar.x + bar.w) - (bar.x < ed.x ? bar.x : ed.x),
                        ed.y + ed.h - bar.y));
}

}  // namespace
