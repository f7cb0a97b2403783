// The X11 backend on a real X server, called directly as the program calls
// it: geometry events delivered inside the placement calls, the back buffer's
// capacity rule, configure events read against the parent they were made in,
// topmost state, the monitor list and the clipboard's own copy.
// Needs DISPLAY (an Xvfb without a window manager); skipped without one.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <ostream>
#include <string>
#include <vector>

#include "os/os.h"
#include "os/x11_internal.h"

namespace {

struct Seen {
    u8 type;
    u32 a, b;
};
std::vector<Seen> seen;

void record(OsEvent* e) {
    switch (e->type) {
    case OS_EVENT_WINDOW_MOVE:
        seen.push_back({e->type, e->move.x, e->move.y});
        break;
    case OS_EVENT_WINDOW_RESIZE:
        seen.push_back({e->type, e->resize.width, e->resize.height});
        break;
    default:
        break;  // pointer and focus events depend on where the test runs
    }
}

std::vector<Seen> geometry_events() {
    std::vector<Seen> out = seen;
    seen.clear();
    return out;
}

bool operator==(const Seen& x, const Seen& y) { return x.type == y.type && x.a == y.a && x.b == y.b; }
void PrintTo(const Seen& s, std::ostream* out) {
    *out << (s.type == OS_EVENT_WINDOW_MOVE ? "move " : "resize ") << s.a << "," << s.b;
}

// Lets the server answer and handles whatever came back.
void drain() {
    for (int i = 0; i < 5; i++) {
        os_pump_messages();
        struct timespec t = {0, 20 * 1000 * 1000};
        nanosleep(&t, nullptr);
    }
    os_pump_messages();
}

class X11Backend : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = getenv("DISPLAY");
        if (!display || !display[0]) GTEST_SKIP() << "needs an X display";
        seen.clear();
    }
};

TEST_F(X11Backend, PlacementReportsGeometryInsideTheCallAndOnlyWhenItChanges) {
    OsWindow* w = os_window_create(750, 500, str_make("Tarnwick", 8), OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->flags, OS_WINDOW_ALIVE | OS_WINDOW_FOCUSED | OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
    EXPECT_EQ(w->client_w, 750);
    EXPECT_EQ(w->client_h, 500);
    EXPECT_EQ(w->backbuffer.width, 750);
    EXPECT_EQ(w->backbuffer.height, 500);
    EXPECT_EQ(w->backbuffer.capacity, 2097152);
    ASSERT_NE(w->backbuffer.pixels, nullptr);

    // Before the callback is installed the events are dropped.
    os_window_set_position(w, 10, 10, 1);
    EXPECT_EQ(w->client_x, 10);
    os_set_event_callback(record);

    os_window_set_rect(w, 100, 120, 640, 480, 1);
    EXPECT_EQ(geometry_events(),
              (std::vector<Seen>{{OS_EVENT_WINDOW_MOVE, 100, 120}, {OS_EVENT_WINDOW_RESIZE, 640, 480}}));
    EXPECT_EQ(w->client_x, 100);
    EXPECT_EQ(w->client_y, 120);
    EXPECT_EQ(w->window_w, 640);
    EXPECT_EQ(w->window_h, 480);
    EXPECT_EQ(w->backbuffer.width, 640);
    EXPECT_EQ(w->backbuffer.height, 480);
    EXPECT_EQ(w->backbuffer.capacity, 2097152);  // a smaller window keeps the block

    // Showing the window and the server's confirmations add nothing.
    Rect all = {0, 0, 640, 480};
    for (i32 i = 0; i < 640 * 480; i++) w->backbuffer.pixels[i] = 0xFF336699u;
    os_backbuffer_present(w, all);
    drain();
    EXPECT_EQ(geometry_events(), std::vector<Seen>{});

    os_window_set_rect(w, 100, 120, 640, 480, 1);
    EXPECT_EQ(geometry_events(), std::vector<Seen>{});
    os_window_set_position(w, -20, 30, 0);
    EXPECT_EQ(geometry_events(), (std::vector<Seen>{{OS_EVENT_WINDOW_MOVE, 0xFFEC, 30}}));  // 16-bit values

    // Growing past the capacity takes a larger block.
    os_window_set_rect(w, 0, 0, 1200, 900, 1);
    EXPECT_EQ(w->backbuffer.capacity, 8388608);
    EXPECT_EQ(w->backbuffer.width, 1200);
    os_backbuffer_present(w, Rect{-50, -50, 5000, 5000});  // clipped to the buffer
    drain();
    geometry_events();

    OsMonitor* m = os_get_monitors();
    ASSERT_NE(m, nullptr);
    os_window_set_rect(w, 0, 0, 766, 539, 0);
    geometry_events();
    os_window_center(w);
    EXPECT_EQ(w->window_x, m->work_area.w / 2 - 766 / 2);
    EXPECT_EQ(w->window_y, m->work_area.h / 2 - 539 / 2);
    drain();
    EXPECT_EQ(geometry_events().size(), 1u);  // the move of the centring, nothing after it

    os_set_event_callback(nullptr);
}

// A window manager reparents the window into a frame of its own, possibly
// before the program has read the configure event of its own placement. That
// event was made while the root was the parent: its coordinates are the
// window's on the screen, whatever the frame looks like by the time it is read.
// Plays the window manager on a second connection, with a frame that is not
// in place yet when the program reads its events.
TEST_F(X11Backend, ConfigureEventsAreReadAgainstTheParentTheyWereMadeIn) {
    OsWindow* w = os_window_create(400, 300, str_make("Tarnwick", 8), OS_WINDOW_BORDERLESS);
    ASSERT_NE(w, nullptr);
    const Window xid = ((X11Window*)w->handle)->xid;
    os_set_event_callback(record);
    os_window_set_position(w, 585, 290, 1);
    EXPECT_EQ(geometry_events(), (std::vector<Seen>{{OS_EVENT_WINDOW_MOVE, 585, 290}}));
    XSync(x11.display, False);  // the server has moved the window; its ConfigureNotify waits in our queue

    Display* wm = XOpenDisplay(nullptr);
    ASSERT_NE(wm, nullptr);
    const Window root = DefaultRootWindow(wm);
    XSetWindowAttributes a = {};
    a.override_redirect = True;
    const Window frame =
        XCreateWindow(wm, root, 0, 0, 400, 300, 0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
    XReparentWindow(wm, xid, frame, 0, 0);
    XSync(wm, False);
    drain();
    EXPECT_EQ(geometry_events(), std::vector<Seen>{});
    EXPECT_EQ(w->client_x, 585);
    EXPECT_EQ(w->client_y, 290);

    // Inside the frame a real event is relative to the frame: placed and then
    // resized by the window manager, the window is where the frame is.
    XMoveWindow(wm, frame, 585, 290);
    XResizeWindow(wm, xid, 380, 280);
    XSync(wm, False);
    drain();
    EXPECT_EQ(geometry_events(), (std::vector<Seen>{{OS_EVENT_WINDOW_RESIZE, 380, 280}}));
    XMoveWindow(wm, frame, 50, 60);
    XResizeWindow(wm, xid, 400, 300);
    XSync(wm, False);
    drain();
    EXPECT_EQ(geometry_events(),
              (std::vector<Seen>{{OS_EVENT_WINDOW_MOVE, 50, 60}, {OS_EVENT_WINDOW_RESIZE, 400, 300}}));

    // Handed back to the root, as when the window manager ends, the window lives on.
    XReparentWindow(wm, xid, root, 50, 60);
    XDestroyWindow(wm, frame);
    XCloseDisplay(wm);
    drain();
    EXPECT_NE(w->flags & OS_WINDOW_ALIVE, 0);
    os_set_event_callback(nullptr);
}

TEST_F(X11Backend, TopmostFollowsTheCallsAndPopupWindowsAreSmall) {
    OsWindow* w = os_window_create(300, 200, str_make("", 0), OS_WINDOW_POPUP_SMALL);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->client_w, 100);
    EXPECT_EQ(w->client_h, 100);
    EXPECT_EQ(w->flags & OS_WINDOW_BACKBUFFER, 0);
    os_window_set_topmost(w, 1);
    os_window_set_topmost(w, 1);
    EXPECT_NE(w->flags & OS_WINDOW_TOPMOST, 0);
    os_window_set_topmost(w, 0);
    EXPECT_EQ(w->flags & OS_WINDOW_TOPMOST, 0);
}

TEST_F(X11Backend, MonitorsDescribeTheScreen) {
    OsMonitor* m = os_get_monitors();
    ASSERT_NE(m, nullptr);
    ASSERT_GE(os_get_monitor_count(), 1);
    EXPECT_GT(m->monitor.w, 0);
    EXPECT_GT(m->monitor.h, 0);
    // The work area lies inside the monitor.
    EXPECT_GE(m->work_area.x, m->monitor.x);
    EXPECT_GE(m->work_area.y, m->monitor.y);
    EXPECT_LE(m->work_area.x + m->work_area.w, m->monitor.x + m->monitor.w);
    EXPECT_LE(m->work_area.y + m->work_area.h, m->monitor.y + m->monitor.h);
    EXPECT_GT(m->work_area.w, 0);
    EXPECT_GT(m->refresh_rate, 1);
    EXPECT_GT(m->device_name.len, 0);
    EXPECT_EQ(os_get_monitors(), m);  // filled once
}

TEST_F(X11Backend, ClipboardReturnsOurOwnCopyWhileWeOwnIt) {
    OsWindow* w = os_window_create(10, 10, str_make("t", 1), 0);
    ASSERT_NE(w, nullptr);
    const std::string text = "caf\xc3\xa9 one\ntwo";
    ASSERT_EQ(os_clipboard_set_text(Str{(i64)text.size(), text.data()}), 0);
    Str got = os_clipboard_get_text();
    ASSERT_NE(got.data, nullptr);
    EXPECT_EQ(std::string(got.data, (size_t)got.len), text);
    EXPECT_EQ(got.data[got.len], 0);
    os_free((void*)got.data);
}

}  // namespace

// The factor from the desktop's settings: GDK_SCALE when it is a whole factor,
// else Xft.dpi through the one rule (1x up to 143 DPI, 2x from 144, 3x from 240).
TEST(X11Scale, FromGdkScaleAndXftDpi) {
    struct Case {
        const char* gdk_scale;
        const char* resources;
        i32 scale;
    } cases[] = {
        {nullptr, nullptr, 1},
        {nullptr, "Xft.antialias:\t1\nXft.dpi:\t96\n", 1},
        {nullptr, "Xft.dpi:\t143\n", 1},
        {nullptr, "Xft.dpi:\t144\n", 2},
        {nullptr, "Xft.dpi: 192", 2},
        {nullptr, "Xcursor.size:\t48\nXft.dpi:\t240\nXft.hinting:\t1\n", 3},
        {nullptr, "Xft.dpi:\t144.5\n", 2},
        {nullptr, "Xft.dpix:\t300\n", 1},  // another resource
        {"2", "Xft.dpi:\t96\n", 2},
        {"3", nullptr, 3},
        {"1", "Xft.dpi:\t192\n", 1},
        {"0", "Xft.dpi:\t192\n", 2},   // no factor: the DPI decides
        {"1.5", "Xft.dpi:\t96\n", 1},  // no whole factor
        {"9", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gdk_scale ? c.gdk_scale : "-") + " " + (c.resources ? c.resources : "-"));
        EXPECT_EQ(x11_scale_from(c.gdk_scale, c.resources), c.scale);
    }
}
