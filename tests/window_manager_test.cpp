// The window manager's part: moves and resizes the program did not ask for
// (Alt-drag, tiling, a size the window manager refused), the minimum size and
// window mode told to it, and the double click on the title bar.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/session_support.h"
#include "ui/chrome.h"
#include "ui/editor.h"

namespace {

std::string rect_text(Rect r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
}

std::string wmrect(Rect r) {
    return "wmrect " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
           std::to_string(r.h);
}

// A program started from a settings file: the windowed 500 x 400 client area at (100, 100).
struct Started : AppRun {
    explicit Started(u8 mode = WINDOW_MODE_WINDOWED, const std::string& exe = "tarnwick") : AppRun(exe) {
        write_file(settings_path(), settings_bytes(Rect{100, 100, 500, 400}, mode, 0, 0, 0.4f, 1));
        start();
    }
    std::string file() { return read_file(settings_path()); }
    Rect saved_in_file() {
        std::string b = file();
        return Rect{settings_i32(b, 2), settings_i32(b, 6), settings_i32(b, 10), settings_i32(b, 14)};
    }
};

// Every presented pixel is the back buffer's: nothing stale or scrambled is on screen.
::testing::AssertionResult screen_shows_the_back_buffer() {
    const Bitmap& b = ui.main_window->backbuffer;
    const Bitmap& s = headless.screen;
    if (s.width != b.width || s.height != b.height)
        return ::testing::AssertionFailure()
               << "screen " << s.width << "x" << s.height << ", back buffer " << b.width << "x" << b.height;
    for (i32 i = 0; i < b.width * b.height; i++)
        if (s.pixels[i] != b.pixels[i])
            return ::testing::AssertionFailure()
                   << "first difference at (" << i % b.width << ", " << i / b.width << ")";
    return ::testing::AssertionSuccess();
}

std::vector<u32> back_buffer_pixels() {
    const Bitmap& b = ui.main_window->backbuffer;
    return std::vector<u32>(b.pixels, b.pixels + (size_t)b.width * b.height);
}

TEST(SystemGeometry, TheRectanglesFollowWhatTheWindowManagerDid) {
    struct Case {
        u8 mode;
        Rect system;         // client rectangle the window manager gave
        Rect window, saved;  // window_rect and saved_rect afterwards
        bool saves;          // the settings file changes
    } cases[] = {
        // Windowed: the user's rectangle, remembered as a resize of the program's own is.
        {WINDOW_MODE_WINDOWED, {300, 200, 900, 600}, {300, 200, 900, 600}, {300, 200, 900, 600}, true},
        {WINDOW_MODE_WINDOWED, {40, 60, 500, 400}, {40, 60, 500, 400}, {40, 60, 500, 400}, true},
        {WINDOW_MODE_WINDOWED, {100, 100, 640, 480}, {100, 100, 640, 480}, {100, 100, 640, 480}, true},
        // Negative coordinates (a monitor to the left) survive the 16-bit event fields.
        {WINDOW_MODE_WINDOWED, {-300, -20, 500, 400}, {-300, -20, 500, 400}, {-300, -20, 500, 400}, true},
        // Maximized and fullscreen rectangles are the mode's: the windowed one stays.
        {WINDOW_MODE_MAXIMIZED, {0, 0, 1000, 700}, {0, 0, 1000, 700}, {100, 100, 500, 400}, false},
        {WINDOW_MODE_FULLSCREEN, {10, 0, 1900, 1080}, {10, 0, 1900, 1080}, {100, 100, 500, 400}, false},
    };
    for (const Case& c : cases) {
        Started app(c.mode);
        std::string before = app.file();
        app.run(wmrect(c.system));
        SCOPED_TRACE(rect_text(c.system));
        EXPECT_EQ(rect_text(ui.window_rect), rect_text(c.window));
        EXPECT_EQ(rect_text(ui.saved_rect), rect_text(c.saved));
        EXPECT_EQ(ui.window_mode, c.mode);
        if (c.saves) EXPECT_EQ(rect_text(app.saved_in_file()), rect_text(c.saved));
        else EXPECT_EQ(app.file(), before);
        // Laid out and painted whole at the new size.
        EXPECT_EQ(ui.main_window->backbuffer.width, c.window.w);
        EXPECT_EQ(ui.main_window->backbuffer.height, c.window.h);
        EXPECT_EQ(rect_text(element_table[SLOT_ROOT].rect), rect_text(Rect{0, 0, c.window.w, c.window.h}));
        EXPECT_TRUE(screen_shows_the_back_buffer());
    }
}

TEST(SystemGeometry, PortableModeFollowsButWritesNothing) {
    Started app(WINDOW_MODE_WINDOWED, "tarnwick-PORTABLE");
    remove_tree(app.settings_path());
    app.run(wmrect(Rect{300, 200, 900, 600}));
    EXPECT_EQ(rect_text(ui.window_rect), "300,200,900,600");
    EXPECT_FALSE(path_exists(app.settings_path()));
}

TEST(SystemGeometry, TheProgramsOwnMovesAreNotFollowedTwice) {
    // The program's own resize reaches it as a resize event inside the call:
    // it must not write the settings file a second time or lay out again.
    Started app;
    app.click(SLOT_MAXIMIZE);
    EXPECT_EQ(rect_text(ui.window_rect), "0,0,1920,1040");
    EXPECT_EQ(rect_text(ui.saved_rect), "100,100,500,400");
    app.click(SLOT_WINDOWIZE);
    EXPECT_EQ(rect_text(ui.window_rect), "100,100,500,400");
    EXPECT_EQ(rect_text(app.saved_in_file()), "100,100,500,400");
}

TEST(SystemGeometry, AfterAMoveAClickHitsTheButtonTheUserSees) {
    // The fault seen on a real desktop: after the window manager moved the
    // window, a click on "UPPER CASE" ran "+ Incremental (0)".
    struct Case {
        Rect system;
    } cases[] = {{{400, 300, 500, 400}}, {{100, 160, 500, 400}}, {{0, 0, 800, 600}}};
    for (const Case& c : cases) {
        Started app;
        for (const char* n : {"a.txt", "b.txt", "c.txt"}) write_file(app.dir.file(n), n);
        app.run("drop " + app.dir.file("a.txt") + " " + app.dir.file("b.txt") + " " + app.dir.file("c.txt"));
        app.run(wmrect(c.system));
        // A block selection over all three names, then the button, both at
        // client positions of the moved window.
        const Rect& r = element_table[SLOT_EDIT_RIGHT].rect;
        app.run("drag " + std::to_string(r.x + 2) + " " + std::to_string(r.y + 1 + ROW_HEIGHT / 2) + " " +
                std::to_string(r.x + r.w - 4) + " " + std::to_string(r.y + 1 + 2 * ROW_HEIGHT + ROW_HEIGHT / 2));
        app.click(SLOT_BUTTON_UPPERCASE);
        EXPECT_EQ(ui.hovered_element, SLOT_BUTTON_UPPERCASE) << rect_text(c.system);
        app.click(SLOT_BUTTON_SAVE);
        EXPECT_EQ(list_dir(app.dir.path), (std::vector<std::string>{"A.txt", "B.txt", "C.txt"})) << rect_text(c.system);
        EXPECT_EQ(read_file(app.dir.file("B.txt")), "b.txt");
    }
}

TEST(SystemGeometry, APictureAfterAResizeIsThatOfAProgramStartedAtThatSize) {
    std::vector<u32> resized;
    {
        Started app;
        app.run(wmrect(Rect{100, 100, 900, 620}));
        resized = back_buffer_pixels();
        EXPECT_TRUE(screen_shows_the_back_buffer());
    }
    AppRun fresh;
    write_file(fresh.settings_path(), settings_bytes(Rect{100, 100, 900, 620}, WINDOW_MODE_WINDOWED, 0, 0, 0.4f, 1));
    fresh.start();
    ASSERT_EQ(ui.main_window->backbuffer.width, 900);
    EXPECT_TRUE(resized == back_buffer_pixels());
}

TEST(SystemGeometry, ARefusedSizeLeavesNoGarbage) {
    // The window manager grants at most 1200 x 800, answering after the
    // request as an X11 window manager does.
    struct Case {
        u16 button;
        u8 mode;
    } cases[] = {{SLOT_FULLSCREEN, WINDOW_MODE_FULLSCREEN}, {SLOT_MAXIMIZE, WINDOW_MODE_MAXIMIZED}};
    for (const Case& c : cases) {
        Started app;
        app.run("wmlimit 1200 800");
        app.click(c.button);
        EXPECT_EQ(ui.window_mode, c.mode);
        EXPECT_EQ(rect_text(ui.window_rect), "0,0,1200,800");
        EXPECT_EQ(ui.main_window->client_w, 1200);
        EXPECT_EQ(ui.main_window->backbuffer.width, 1200);
        EXPECT_EQ(rect_text(element_table[SLOT_ROOT].rect), "0,0,1200,800");
        EXPECT_TRUE(screen_shows_the_back_buffer());
        // Back to windowed, which fits: the saved rectangle was kept.
        app.click(SLOT_WINDOWIZE);
        EXPECT_EQ(rect_text(ui.window_rect), "100,100,500,400");
        EXPECT_TRUE(screen_shows_the_back_buffer());
    }
}

TEST(SystemGeometry, AMinimizedSizeIsNotALayout) {
    // Some systems report a size of 0 for a minimized window.
    Started app;
    headless_push_system_rect(Rect{100, 100, 0, 0});
    app.run("move 10 10");
    EXPECT_EQ(rect_text(ui.window_rect), "100,100,500,400");
    EXPECT_EQ(rect_text(app.saved_in_file()), "100,100,500,400");
}

TEST(SystemGeometry, HoverFollowsAWindowMovedUnderAStillPointer) {
    Started app;
    app.move_to(SLOT_BUTTON_UPPERCASE);
    ASSERT_EQ(ui.hovered_element, SLOT_BUTTON_UPPERCASE);
    // The window moves 300 pixels right under the pointer, which is now over
    // what lies 300 pixels left of the button: no longer the button.
    app.run(wmrect(Rect{400, 100, 500, 400}));
    EXPECT_NE(ui.hovered_element, SLOT_BUTTON_UPPERCASE);
}

TEST(WindowManagerHints, MinimumSizeAndModeAreTold) {
    Started app;
    EXPECT_EQ(ui.main_window->min_w, MIN_WINDOW_WIDTH);
    EXPECT_EQ(ui.main_window->min_h, MIN_WINDOW_HEIGHT);
    EXPECT_EQ(MIN_WINDOW_WIDTH, 250);
    EXPECT_EQ(MIN_WINDOW_HEIGHT, 40);
    EXPECT_EQ(headless.window_state, OS_WINDOW_STATE_NORMAL);
    struct Step {
        std::string line;
        u8 state;
    } steps[] = {
        {"click " + AppRun::at(SLOT_MAXIMIZE), OS_WINDOW_STATE_MAXIMIZED},
        {"key f11", OS_WINDOW_STATE_FULLSCREEN},
        {"key f11", OS_WINDOW_STATE_NORMAL},
        {"click " + AppRun::at(SLOT_FULLSCREEN), OS_WINDOW_STATE_FULLSCREEN},
    };
    for (const Step& s : steps) {
        app.run(s.line);
        EXPECT_EQ(headless.window_state, s.state) << s.line;
    }
    // Positions of the buttons change with the mode: windowize from the full screen.
    app.click(SLOT_WINDOWIZE);
    EXPECT_EQ(headless.window_state, OS_WINDOW_STATE_NORMAL);
    EXPECT_EQ(rect_text(ui.window_rect), "100,100,500,400");
}

TEST(WindowManagerHints, ASavedModeIsToldAtStartUp) {
    struct Case {
        u8 mode, state;
    } cases[] = {{WINDOW_MODE_WINDOWED, OS_WINDOW_STATE_NORMAL},
                 {WINDOW_MODE_MAXIMIZED, OS_WINDOW_STATE_MAXIMIZED},
                 {WINDOW_MODE_FULLSCREEN, OS_WINDOW_STATE_FULLSCREEN}};
    for (const Case& c : cases) {
        Started app(c.mode);
        EXPECT_EQ(headless.window_state, c.state) << (int)c.mode;
    }
}

TEST(WindowManagerHints, AModeTheWindowManagerChoseIsFollowed) {
    // Its keys or a panel's menu: the state first, then the rectangle, as openbox sends them.
    struct Case {
        u8 start;
        const char* state;
        Rect system;
        u8 mode;
        Rect saved;
    } cases[] = {
        {WINDOW_MODE_WINDOWED, "maximized", {0, 0, 1920, 1040}, WINDOW_MODE_MAXIMIZED, {100, 100, 500, 400}},
        {WINDOW_MODE_WINDOWED, "fullscreen", {0, 0, 1920, 1080}, WINDOW_MODE_FULLSCREEN, {100, 100, 500, 400}},
        {WINDOW_MODE_MAXIMIZED, "normal", {120, 90, 500, 400}, WINDOW_MODE_WINDOWED, {120, 90, 500, 400}},
        {WINDOW_MODE_FULLSCREEN, "maximized", {0, 0, 1920, 1040}, WINDOW_MODE_MAXIMIZED, {100, 100, 500, 400}},
    };
    for (const Case& c : cases) {
        Started app(c.start);
        app.run(std::string("wmstate ") + c.state);
        app.run(wmrect(c.system));
        SCOPED_TRACE(c.state);
        EXPECT_EQ(ui.window_mode, c.mode);
        EXPECT_EQ(rect_text(ui.window_rect), rect_text(c.system));
        EXPECT_EQ(rect_text(ui.saved_rect), rect_text(c.saved));
        EXPECT_EQ((u8)app.file()[18], c.mode);
        EXPECT_EQ(rect_text(app.saved_in_file()), rect_text(c.saved));
        EXPECT_TRUE(screen_shows_the_back_buffer());
    }
    // Maximized by the window manager, windowed again by the program's own
    // button: back at the place the user had before.
    Started app;
    app.run("wmstate maximized");
    app.run(wmrect(Rect{0, 0, 1920, 1040}));
    app.click(SLOT_WINDOWIZE);
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_WINDOWED);
    EXPECT_EQ(rect_text(ui.window_rect), "100,100,500,400");
    EXPECT_EQ(headless.window_state, OS_WINDOW_STATE_NORMAL);
    // The mode the program is in already changes nothing.
    std::string before = app.file();
    app.run("wmstate normal");
    EXPECT_EQ(app.file(), before);
}

TEST(TitleBar, DoubleClickTogglesMaximizedAndWindowed) {
    struct Case {
        u8 start, after;
    } cases[] = {
        {WINDOW_MODE_WINDOWED, WINDOW_MODE_MAXIMIZED},
        {WINDOW_MODE_MAXIMIZED, WINDOW_MODE_WINDOWED},
        {WINDOW_MODE_FULLSCREEN, WINDOW_MODE_FULLSCREEN},  // the title bar does nothing in fullscreen
    };
    for (const Case& c : cases) {
        Started app(c.start);
        app.run("doubleclick " + AppRun::at(SLOT_WINDOW_MOVE));
        EXPECT_EQ(ui.window_mode, c.after) << (int)c.start;
        EXPECT_EQ((u8)app.file()[18], c.after) << (int)c.start;
        EXPECT_EQ(rect_text(ui.saved_rect), "100,100,500,400");
        EXPECT_TRUE(screen_shows_the_back_buffer());
    }
    // Twice: back where it started.
    Started app;
    app.run("doubleclick " + AppRun::at(SLOT_WINDOW_MOVE));
    app.run("doubleclick " + AppRun::at(SLOT_WINDOW_MOVE));
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_WINDOWED);
    EXPECT_EQ(rect_text(ui.window_rect), "100,100,500,400");
}

TEST(TitleBar, TheDoubleClickingPressDoesNotDragAndSingleClicksDoNothing) {
    Started app;
    const Rect& m = element_table[SLOT_WINDOW_MOVE].rect;
    i32 x = m.x + m.w / 2, y = m.y + m.h / 2;
    // Two single clicks (the second not a double click) leave the mode alone.
    app.click(SLOT_WINDOW_MOVE);
    app.click(SLOT_WINDOW_MOVE);
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_WINDOWED);
    // A double click whose press then wanders: maximized, not pulled out again.
    app.run("move " + std::to_string(x) + " " + std::to_string(y));
    app.run("down");
    app.run("up");
    headless_push_button(OS_BUTTON_LEFT, 2);
    app.run("move " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_MAXIMIZED);
    app.run("move " + std::to_string(x + 40) + " " + std::to_string(y + 30));
    app.run("up");
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_MAXIMIZED);
    EXPECT_EQ(rect_text(ui.window_rect), "0,0,1920,1040");
    // The next press drags as usual: out of maximized.
    app.run("drag " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 50) + " " +
            std::to_string(y + 50));
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_WINDOWED);
}

}  // namespace
