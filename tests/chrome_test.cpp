// The window chrome: resizing and moving with snapping, window modes, the
// window buttons and the settings file they write.
#include <gtest/gtest.h>

#include "tests/session_support.h"
#include "ui/chrome.h"
#include "ui/ui_state.h"

namespace {

struct Point {
    i32 x, y;
};

Point centre(u16 slot) {
    const Rect& r = element_table[slot].rect;
    return Point{r.x + r.w / 2, r.y + r.h / 2};
}

std::string drag_line(u16 slot, i32 dx, i32 dy) {
    Point p = centre(slot);
    return "drag " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.x + dx) + " " +
           std::to_string(p.y + dy);
}

// A windowed 500 x 400 client area at (100, 100) from the settings file.
struct Windowed : AppRun {
    // workarea: a set-up line such as "workarea 40 30 1880 1010" (a panel on the
    // left and one on top), or empty for the whole 1920 x 1040 default.
    explicit Windowed(u8 mode = WINDOW_MODE_WINDOWED, const std::string& workarea = "") {
        write_file(settings_path(), settings_bytes(Rect{100, 100, 500, 400}, mode, 0, 0, 0.4f, 1));
        if (!workarea.empty()) run(workarea);
        start();
    }
    Rect saved_in_file() {
        std::string b = read_file(settings_path());
        return Rect{settings_i32(b, 2), settings_i32(b, 6), settings_i32(b, 10), settings_i32(b, 14)};
    }
    u8 mode_in_file() {
        std::string b = read_file(settings_path());
        return b.size() == 26 ? (u8)b[18] : 255;
    }
};

bool client_is(i32 x, i32 y, i32 w, i32 h) {
    return ui.main_window->client_x == x && ui.main_window->client_y == y && ui.main_window->client_w == w &&
           ui.main_window->client_h == h;
}

TEST(ChromeResize, EdgesKeepTheMinimumSizeAndSnapToTheScreen) {
    struct Case {
        u16 slot;
        i32 dx, dy;
        Rect want;
    } cases[] = {
        // 300 to the right on a 500-wide window: 250 wide, the right edge stays at 600.
        {SLOT_SCALE_LEFT, 300, 0, {350, 100, 250, 400}},
        // The left edge at x = 5 snaps to 0; the right edge stays.
        {SLOT_SCALE_LEFT, -95, 0, {0, 100, 600, 400}},
        // At x = 10 it is outside the snap distance.
        {SLOT_SCALE_LEFT, -90, 0, {10, 100, 590, 400}},
        // The bottom edge 9 pixels above the work area's height snaps onto it.
        {SLOT_SCALE_BOTTOM_RIGHT, 0, 531, {100, 100, 500, 940}},
        {SLOT_SCALE_BOTTOM_RIGHT, 0, 520, {100, 100, 500, 920}},
        // Right edge within reach of the work area's width; height at its minimum.
        {SLOT_SCALE_BOTTOM_RIGHT, 1315, -500, {100, 100, 1820, 40}},
        // The top edge stops 40 pixels above the bottom edge, and snaps to y = 0.
        {SLOT_SCALE_TOP, 0, 380, {100, 460, 500, 40}},
        {SLOT_SCALE_TOP, 0, -95, {100, 0, 500, 500}},
        {SLOT_SCALE_TOP, 0, -90, {100, 10, 500, 490}},
    };
    for (const Case& c : cases) {
        Windowed app;
        app.run(drag_line(c.slot, c.dx, c.dy));
        const Rect& w = c.want;
        EXPECT_TRUE(rect_is(ui.window_rect, w.x, w.y, w.w, w.h))
            << c.slot << " " << c.dx << ": " << ui.window_rect.x << "," << ui.window_rect.y << "," << ui.window_rect.w
            << "," << ui.window_rect.h;
        EXPECT_TRUE(rect_is(ui.saved_rect, w.x, w.y, w.w, w.h));
        EXPECT_TRUE(client_is(w.x, w.y, w.w, w.h));
        EXPECT_EQ(ui.main_window->backbuffer.width, w.w);
        Rect f = app.saved_in_file();
        EXPECT_TRUE(rect_is(f, w.x, w.y, w.w, w.h));
        // Laid out for the new size: the close button sits at the right end.
        EXPECT_GT(element_table[SLOT_CLOSE].rect.x + element_table[SLOT_CLOSE].rect.w, w.w - 20);
    }
}

TEST(ChromeResize, MaximizedWindowResizesButStaysMaximized) {
    Windowed app(WINDOW_MODE_MAXIMIZED);
    app.run(drag_line(SLOT_SCALE_BOTTOM_RIGHT, -100, -100));
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_MAXIMIZED);
    EXPECT_TRUE(rect_is(ui.window_rect, 0, 0, 1820, 940));
    EXPECT_TRUE(rect_is(ui.saved_rect, 0, 0, 1820, 940));
    EXPECT_EQ(app.mode_in_file(), WINDOW_MODE_MAXIMIZED);
    EXPECT_TRUE(rect_is(app.saved_in_file(), 0, 0, 1820, 940));
}

TEST(ChromeMove, SnapsToTheEdgesAndSavesOnlyAtTheRelease) {
    struct Case {
        i32 dx, dy;
        i32 x, y;
    } cases[] = {
        {-95, 0, 0, 100},      // left edge at 5: snaps to 0
        {-90, 0, 10, 100},     // at 10: stays
        {1315, 0, 1420, 100},  // right edge at 1915: snaps to 1920
        {0, 535, 100, 640},    // bottom edge at 1035: snaps to 1040
        {0, -95, 100, 0},
    };
    for (const Case& c : cases) {
        Windowed app;
        std::string before = read_file(app.settings_path());
        Point p = centre(SLOT_WINDOW_MOVE);
        app.run("move " + std::to_string(p.x) + " " + std::to_string(p.y));
        app.run("down");
        app.run("move " + std::to_string(p.x + c.dx) + " " + std::to_string(p.y + c.dy));
        EXPECT_TRUE(rect_is(ui.window_rect, c.x, c.y, 500, 400)) << c.dx << "," << c.dy;
        EXPECT_TRUE(client_is(c.x, c.y, 500, 400));
        EXPECT_EQ(read_file(app.settings_path()), before);  // drag steps do not save
        app.run("up");
        EXPECT_TRUE(rect_is(app.saved_in_file(), c.x, c.y, 500, 400));
    }
}

TEST(ChromeMove, DraggingAMaximizedWindowPullsItOut) {
    Windowed app(WINDOW_MODE_MAXIMIZED);
    ASSERT_TRUE(rect_is(ui.window_rect, 0, 0, 1920, 1040));
    const Rect area = element_table[SLOT_WINDOW_MOVE].rect;
    i32 px = area.x + area.w / 3, py = area.y + area.h / 2;
    f32 f = (f32)(px - area.x) / (f32)area.w;
    app.run("move " + std::to_string(px) + " " + std::to_string(py));
    app.run("down");
    app.run("move " + std::to_string(px) + " " + std::to_string(py + 50));
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_WINDOWED);
    // The first step already keeps the grab point under the pointer: no jump
    // to the maximized window's corner.
    i32 start_x = (i32)(f * (f32)(1920 - 500));
    EXPECT_EQ(chrome.move_start_rect.x, start_x);
    EXPECT_TRUE(rect_is(ui.window_rect, start_x, 50, 500, 400));
    EXPECT_TRUE(client_is(start_x, 50, 500, 400));
    // The next step keeps the grab point at the same share of the narrower bar.
    headless_push_mouse_move(px + 20 - headless_client_x(), py + 60 - headless_client_y());
    app_loop_turn();
    EXPECT_EQ(ui.window_rect.x, start_x + 20);
    EXPECT_EQ(ui.window_rect.y, 60);
    app.run("up");
    EXPECT_EQ(app.mode_in_file(), WINDOW_MODE_WINDOWED);
    EXPECT_TRUE(rect_is(app.saved_in_file(), start_x + 20, 60, 500, 400));
}

// With panels on the left and on top the work area starts at (40, 30) and
// ends at (1920, 1040): moving and resizing snap to its four edges, not to
// the screen's corner or to the work area's width and height.
TEST(ChromeMove, SnapsToTheFourEdgesOfAnOffsetWorkArea) {
    const std::string area = "workarea 40 30 1880 1010";  // snap distance 10
    struct Case {
        i32 dx, dy;
        i32 x, y;
    } cases[] = {
        {-55, 0, 40, 100},     // left edge at 45: onto the panel's edge
        {-50, 0, 50, 100},     // at 50: stays
        {-100, 0, 0, 100},     // at 0, under the panel: no snap at the screen's edge
        {1315, 0, 1420, 100},  // right edge at 1915: onto 1920
        {1305, 0, 1405, 100},  // at 1905: stays (the width alone would say 1880)
        {1175, 0, 1275, 100},  // at 1775: stays
        {0, -65, 100, 30},     // top edge at 35: onto 30
        {0, 535, 100, 640},    // bottom edge at 1035: onto 1040
    };
    for (const Case& c : cases) {
        Windowed app(WINDOW_MODE_WINDOWED, area);
        Point p = centre(SLOT_WINDOW_MOVE);
        app.run("move " + std::to_string(p.x) + " " + std::to_string(p.y));
        app.run("down");
        app.run("move " + std::to_string(p.x + c.dx) + " " + std::to_string(p.y + c.dy));
        EXPECT_TRUE(rect_is(ui.window_rect, c.x, c.y, 500, 400))
            << c.dx << "," << c.dy << ": " << ui.window_rect.x << "," << ui.window_rect.y;
        app.run("up");
    }
}

TEST(ChromeResize, EdgesSnapToTheFourEdgesOfAnOffsetWorkArea) {
    const std::string area = "workarea 40 30 1880 1010";
    struct Case {
        u16 slot;
        i32 dx, dy;
        Rect want;
    } cases[] = {
        {SLOT_SCALE_LEFT, -55, 0, {40, 100, 560, 400}},
        {SLOT_SCALE_LEFT, -100, 0, {0, 100, 600, 400}},  // under the panel: no snap at 0
        {SLOT_SCALE_TOP, 0, -65, {100, 30, 500, 470}},
        {SLOT_SCALE_BOTTOM_RIGHT, 1315, 535, {100, 100, 1820, 940}},  // onto (1920, 1040)
        {SLOT_SCALE_BOTTOM_RIGHT, 1200, 400, {100, 100, 1700, 800}},
    };
    for (const Case& c : cases) {
        Windowed app(WINDOW_MODE_WINDOWED, area);
        app.run(drag_line(c.slot, c.dx, c.dy));
        const Rect& w = c.want;
        EXPECT_TRUE(rect_is(ui.window_rect, w.x, w.y, w.w, w.h))
            << c.slot << " " << c.dx << "," << c.dy << ": " << ui.window_rect.x << "," << ui.window_rect.y << ","
            << ui.window_rect.w << "," << ui.window_rect.h;
    }
}

// After the pull out of maximized, the rest of the drag snaps the window of
// the saved size, not the maximized one.
TEST(ChromeMove, SnappingAfterThePullOutUsesTheSavedSize) {
    Windowed app(WINDOW_MODE_MAXIMIZED, "workarea 40 30 1880 1010");
    ASSERT_TRUE(rect_is(ui.window_rect, 40, 30, 1880, 1010));
    const Rect area = element_table[SLOT_WINDOW_MOVE].rect;
    i32 px = area.x + area.w / 2, py = area.y + area.h / 2;
    f32 f = (f32)(px - area.x) / (f32)area.w;
    app.run("move " + std::to_string(px) + " " + std::to_string(py));
    app.run("down");
    app.run("move " + std::to_string(px) + " " + std::to_string(py + 200));
    i32 start_x = (i32)(f * (f32)(1880 - 500)) + 40;
    ASSERT_TRUE(rect_is(ui.window_rect, start_x, 230, 500, 400));
    // Pointer travel that brings the right edge 5 pixels short of 1920 and
    // the bottom edge to 1035 (the press was at (40 + px, 30 + py) on the screen).
    i32 dx = 1415 - start_x, dy = 605;
    headless_push_mouse_move(40 + px + dx - headless_client_x(), 30 + py + dy - headless_client_y());
    app_loop_turn();
    EXPECT_TRUE(rect_is(ui.window_rect, 1420, 640, 500, 400)) << ui.window_rect.x << "," << ui.window_rect.y;
    app.run("up");
}

TEST(ChromeModes, ButtonsSwitchModesAndSaveOnlyOnChange) {
    Windowed app;
    app.click(SLOT_MAXIMIZE);
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_MAXIMIZED);
    EXPECT_TRUE(rect_is(ui.window_rect, 0, 0, 1920, 1040));
    EXPECT_TRUE(client_is(0, 0, 1920, 1040));
    EXPECT_TRUE(rect_is(ui.dirty_rect, 0, 0, 0, 0));  // repainted whole in that frame
    EXPECT_TRUE(rect_is(headless.presents.items[headless.presents.count - 1], 0, 0, 1920, 1040));
    EXPECT_EQ(app.mode_in_file(), WINDOW_MODE_MAXIMIZED);

    // Maximize while maximized: nothing happens, nothing is written.
    remove_tree(app.settings_path());
    app.click(SLOT_MAXIMIZE);
    EXPECT_FALSE(path_exists(app.settings_path()));

    app.click(SLOT_FULLSCREEN);
    EXPECT_TRUE(rect_is(ui.window_rect, 0, 0, 1920, 1080));
    EXPECT_EQ(app.mode_in_file(), WINDOW_MODE_FULLSCREEN);
    app.click(SLOT_WINDOWIZE);
    EXPECT_TRUE(rect_is(ui.window_rect, 100, 100, 500, 400));
    EXPECT_TRUE(client_is(100, 100, 500, 400));
    EXPECT_EQ(app.mode_in_file(), WINDOW_MODE_WINDOWED);

    // F11 goes to fullscreen and back.
    app.run("key f11");
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_FULLSCREEN);
    app.run("key f11");
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_WINDOWED);
    EXPECT_TRUE(rect_is(ui.window_rect, 100, 100, 500, 400));
}

TEST(ChromeModes, FullscreenIgnoresHandlesAndTheMoveArea) {
    Windowed app(WINDOW_MODE_FULLSCREEN);
    std::string before = read_file(app.settings_path());
    app.move_to(SLOT_SCALE_LEFT);
    EXPECT_EQ(ui.hovered_element, SLOT_SCALE_LEFT);
    EXPECT_EQ(headless.cursor, OS_CURSOR_ARROW);
    app.run(drag_line(SLOT_SCALE_LEFT, 200, 0));
    app.run(drag_line(SLOT_WINDOW_MOVE, 100, 100));
    EXPECT_TRUE(rect_is(ui.window_rect, 0, 0, 1920, 1080));
    EXPECT_TRUE(rect_is(ui.saved_rect, 100, 100, 500, 400));
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_FULLSCREEN);
    EXPECT_EQ(read_file(app.settings_path()), before);
}

TEST(ChromeButtons, AlwaysOnTopTogglesAndSavesEachTime) {
    Windowed app;
    app.click(SLOT_ALWAYS_ON_TOP);
    EXPECT_EQ(ui.always_on_top, 1);
    EXPECT_TRUE(ui.main_window->flags & OS_WINDOW_TOPMOST);
    EXPECT_EQ(read_file(app.settings_path())[20], 1);
    remove_tree(app.settings_path());
    app.click(SLOT_ALWAYS_ON_TOP);
    EXPECT_EQ(ui.always_on_top, 0);
    EXPECT_FALSE(ui.main_window->flags & OS_WINDOW_TOPMOST);
    EXPECT_EQ(read_file(app.settings_path())[20], 0);
    EXPECT_EQ(headless.topmost_changes, 2);
}

TEST(ChromeButtons, MinimizeKeepsTheGeometry) {
    Windowed app;
    app.click(SLOT_MINIMIZE);
    EXPECT_EQ(headless.minimized, 1);
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_WINDOWED);
    EXPECT_TRUE(rect_is(ui.window_rect, 100, 100, 500, 400));
    EXPECT_TRUE(rect_is(ui.saved_rect, 100, 100, 500, 400));
}

TEST(ChromeButtons, PortableModeWritesNoSettings) {
    AppRun app("Tarnwick-PORTABLE");
    app.start();
    app.run(drag_line(SLOT_SCALE_BOTTOM_RIGHT, -100, -100));
    app.click(SLOT_MAXIMIZE);
    app.click(SLOT_ALWAYS_ON_TOP);
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_MAXIMIZED);
    EXPECT_TRUE(rect_is(ui.saved_rect, 585, 270, 650, 400));
    EXPECT_FALSE(path_exists(app.settings_path()));
}

}  // namespace
