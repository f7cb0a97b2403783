// The Windows window layer with a real window: system messages sent to it and
// the OsEvent records that reach the callback, the double-click rule, the drop
// list, closing, and what presenting the back buffer puts on the screen.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "os/win32_layer.h"

#include <shlobj.h>  // DROPFILES

namespace {

struct Seen {
    OsEvent event;
    std::string paths;  // the whole drop list, copied while it is valid
    DWORD time;         // of the message that made the event
};
// Filled by record and read by the tests, so it outlives a single test: SetUp empties it, and
// tests clear it again before a step whose events they count.
std::vector<Seen> seen;

void record(OsEvent* e) {
    Seen s;
    s.event = *e;
    s.time = (DWORD)GetMessageTime();
    if (e->type == OS_EVENT_DROP_FILES) {
        const char* p = e->drop.paths;
        while (*p) p += strlen(p) + 1;
        s.paths.assign(e->drop.paths, (size_t)(p - e->drop.paths) + 1);
    }
    seen.push_back(s);
}

// Gives each test a fresh 750 x 500 borderless window with recording switched on. Borderless
// matters to the numbers in the tests: the outer rectangle and the client rectangle are the same.
class Win32Window : public ::testing::Test {
protected:
    void SetUp() override {
        window = os_window_create(750, 500, str_make("Tarnwick", 8), OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
        // A failure here skips the test body, but TearDown still runs; that is why it checks
        // window for null.
        ASSERT_NE(window, nullptr);
        // Creation leaves messages of its own behind. They are handled before the list is emptied
        // and the callback set, so a test starts with no events.
        os_pump_messages();
        seen.clear();
        os_set_event_callback(record);
    }
    void TearDown() override {
        // Off before the close below, so that the cleanup records nothing.
        os_set_event_callback(nullptr);
        // A test may have closed the window itself. The OsWindow record can still be read then,
        // and its cleared ALIVE flag prevents a second close.
        if (window && (window->flags & OS_WINDOW_ALIVE)) SendMessageW(hwnd(), WM_CLOSE, 0, 0);
        os_pump_messages();
    }
    HWND hwnd() { return (HWND)window->handle; }
    // Under Wine a window manager's answer to an earlier move may still be on
    // its way and moves the window back for a moment, until the answer to the
    // latest one arrives: handle messages until the window is where it was put
    // (on Windows it is there at once).
    void settle_geometry(i32 x, i32 y, i32 w, i32 h) {
        // At least 10 ms a round, so it gives up after roughly two seconds. Giving up reports
        // nothing: the caller's own checks of the geometry then fail.
        for (int i = 0; i < 200; i++) {
            if (window->client_x == x && window->client_y == y && window->client_w == w && window->client_h == h) {
                // Being in place once is not enough, since a late answer may still move the
                // window. It has to be there again after 20 ms and another round of messages, or
                // the waiting goes on.
                Sleep(20);
                os_pump_messages();
                if (window->client_x == x && window->client_y == y) return;
            }
            Sleep(10);
            os_pump_messages();
        }
    }
    // The window belongs to this thread, so SendMessageW runs the window procedure directly and
    // returns when it is done. Events raised by the handler itself are in seen on return, without
    // pumping; whatever it posts still needs os_pump_messages.
    LRESULT send(UINT message, WPARAM w, LPARAM l) { return SendMessageW(hwnd(), message, w, l); }
    OsWindow* window = nullptr;
};

// Builds the memory block that the shell passes with WM_DROPFILES: a DROPFILES header followed by
// the wide strings. The tests do not free it; by the convention of that message the receiver
// releases it with DragFinish.
HDROP make_drop(const std::vector<std::wstring>& paths, POINT point) {
    // For the single path "C:\a\b.txt" this gives 2 + 11 = 13 units: ten characters, their zero,
    // the closing zero and one spare.
    size_t units = 2;  // the list ends with an empty string, even when it has no path
    for (const std::wstring& p : paths) units += p.size() + 1;
    // The zero fill is needed twice: it supplies the closing empty string, which the loop below
    // never writes, and it leaves fNC false, which makes pt a client position.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + units * sizeof(wchar_t));
    DROPFILES* header = (DROPFILES*)GlobalLock(block);
    // An offset in bytes from the start of the block, not a pointer.
    header->pFiles = sizeof(DROPFILES);
    header->pt = point;
    header->fWide = TRUE;
    wchar_t* at = (wchar_t*)(header + 1);
    for (const std::wstring& p : paths) {
        memcpy(at, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
        at += p.size() + 1;
    }
    GlobalUnlock(block);
    return (HDROP)block;
}

}  // namespace

TEST_F(Win32Window, CreatesTheBorderlessWindowWithItsBackBuffer) {
    wchar_t class_name[64] = {};
    GetClassNameW(hwnd(), class_name, 64);
    EXPECT_STREQ(class_name, L"zel_sharedWindowClass");
    // No caption; the frame's styles that Windows' own moves look for, though
    // the frame itself takes no pixel (the client is the whole window).
    // (Under Wine without the thick frame, which Wine's X11 driver turns into
    // a window manager's border.)
    const LONG frame = win32_under_wine() ? 0 : WS_THICKFRAME;
    EXPECT_EQ(GetWindowLongW(hwnd(), GWL_STYLE) &
                  (WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU),
              (LONG)(WS_POPUP | frame | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU));
    EXPECT_TRUE(GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_EQ(window->flags, OS_WINDOW_ALIVE | OS_WINDOW_FOCUSED | OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
    EXPECT_EQ(window->client_w, 750);
    EXPECT_EQ(window->client_h, 500);
    EXPECT_EQ(window->window_w, 750);
    EXPECT_EQ(window->backbuffer.width, 750);
    EXPECT_EQ(window->backbuffer.height, 500);
    EXPECT_EQ(window->backbuffer.capacity, 2097152);
    EXPECT_NE(window->backbuffer.pixels, nullptr);
}

TEST(Win32WindowStyles, StyleFromFlags) {
    struct Case {
        u32 flags;
        DWORD style, ex_style;
    } cases[] = {
        {OS_WINDOW_BORDERLESS, WS_POPUP | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE, 0},
        {OS_WINDOW_POPUP_SMALL | OS_WINDOW_HIDDEN, WS_POPUP, 0},
        {0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0},
        {OS_WINDOW_TOPMOST | OS_WINDOW_HIDDEN, WS_OVERLAPPEDWINDOW, WS_EX_TOPMOST},
    };
    for (const Case& c : cases) {
        DWORD style = 0, ex_style = 0;
        win32_style_from_flags(c.flags, &style, &ex_style);
        EXPECT_EQ(style, c.style) << c.flags;
        EXPECT_EQ(ex_style, c.ex_style) << c.flags;
    }
}

// The answers that let Windows move, size and snap a borderless window: none
// until the program names its caption and edges (it drags itself), then the
// caption and the eight edge codes, and no edges while maximized.
TEST_F(Win32Window, HitTestAnswersForTheSystemsMoves) {
    auto at = [&](i32 x, i32 y) {
        return send(WM_NCHITTEST, 0, MAKELPARAM(window->client_x + x, window->client_y + y));
    };
    EXPECT_EQ(at(5, 5), HTCLIENT);
    EXPECT_EQ(at(375, 10), HTCLIENT);
    os_window_set_frame_areas(window, Rect{0, 0, 750, 30}, 4);
    struct Case {
        i32 x, y;
        LRESULT code;
    } cases[] = {
        {375, 10, HTCAPTION}, {375, 29, HTCAPTION}, {375, 30, HTCLIENT},    {375, 250, HTCLIENT},
        {0, 0, HTTOPLEFT},    {749, 0, HTTOPRIGHT}, {0, 499, HTBOTTOMLEFT}, {749, 499, HTBOTTOMRIGHT},
        {2, 250, HTLEFT},     {747, 250, HTRIGHT},  {375, 1, HTTOP},        {375, 497, HTBOTTOM},
        {4, 250, HTCLIENT},   {-1, 250, HTNOWHERE}, {750, 250, HTNOWHERE},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.code) << c.x << "," << c.y;
    os_window_set_frame_areas(window, Rect{0, 0, 0, 0}, 0);
    EXPECT_EQ(at(375, 10), HTCLIENT);
    EXPECT_EQ(at(0, 0), HTCLIENT);
}

// Maximized and restored by the system (Win+Up and Win+Down, the task bar's
// menu): the program hears of the mode, the maximized client covers the work
// area and not more, and the program's own "windowed" restores the system's
// state before it places the window.
TEST_F(Win32Window, SystemMaximizeIsTheProgramsMode) {
    ShowWindow(hwnd(), SW_MAXIMIZE);
    os_pump_messages();
    auto states = [&]() {
        std::vector<u8> v;
        for (const Seen& e : seen)
            if (e.event.type == OS_EVENT_WINDOW_STATE) v.push_back(e.event.window_state.state);
        return v;
    };
    ASSERT_FALSE(states().empty());
    EXPECT_EQ(states()[0], OS_WINDOW_STATE_MAXIMIZED);
    // Under Wine the X window manager may take the state back at once (the
    // program then hears of that too); on Windows the window stays maximized.
    if (!IsZoomed(hwnd())) {
        EXPECT_EQ(states().back(), OS_WINDOW_STATE_NORMAL);
        GTEST_SKIP() << "the window manager took the maximized state back";
    }
    ASSERT_EQ(states(), std::vector<u8>{OS_WINDOW_STATE_MAXIMIZED});
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST), &info));
    const RECT& work = info.rcWork;
    EXPECT_EQ(window->client_x, work.left);
    EXPECT_EQ(window->client_y, work.top);
    EXPECT_EQ(window->client_w, work.right - work.left);
    EXPECT_EQ(window->client_h, work.bottom - work.top);
    os_window_set_state(window, OS_WINDOW_STATE_NORMAL);
    os_pump_messages();
    EXPECT_FALSE(IsZoomed(hwnd()));
    EXPECT_EQ(states(), (std::vector<u8>{OS_WINDOW_STATE_MAXIMIZED, OS_WINDOW_STATE_NORMAL}));
    EXPECT_EQ(window->client_w, 750);
    EXPECT_EQ(window->client_h, 500);
}

TEST_F(Win32Window, KeysCharactersAndTheAltKey) {
    struct Case {
        UINT message;
        WPARAM w;
        // The bits of a real key message: 29 says Alt is held, 30 that the key was down before, 31
        // that it is being released. A release therefore carries 0xC0000000, bits 30 and 31.
        LPARAM l;
        u8 type;    // 0: no event
        u32 value;  // key or character code
        // 1 for a press, 3 for a repeat, 0 for a release. Compared for key events only.
        u8 state;
    } cases[] = {
        {WM_KEYDOWN, 'A', 0, OS_EVENT_KEY, 'A', 1},
        {WM_KEYDOWN, 'A', 1 << 30, OS_EVENT_KEY, 'A', 3},  // auto-repeat: already down
        {WM_KEYUP, 'A', (LPARAM)0xC0000000u, OS_EVENT_KEY, 'A', 0},
        {WM_SYSKEYDOWN, VK_MENU, 1 << 29, OS_EVENT_KEY, 18, 1},
        {WM_SYSKEYUP, VK_MENU, (LPARAM)0xC0000000u, OS_EVENT_KEY, 18, 0},
        {WM_CHAR, 'x', 0, OS_EVENT_CHAR, 'x', 0},
        {WM_CHAR, 13, 0, OS_EVENT_CHAR, 10, 0},
        {WM_CHAR, 0xD83D, 0, OS_EVENT_CHAR, 0xD83D, 0},  // half of a pair arrives as it is
        {WM_CHAR, 8, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        seen.clear();
        LRESULT r = send(c.message, c.w, c.l);
        if (!c.type) {
            EXPECT_TRUE(seen.empty()) << c.message;
            continue;
        }
        ASSERT_EQ(seen.size(), 1u) << c.message << " " << c.w;
        const OsEvent& e = seen[0].event;
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.window, window);
        if (c.type == OS_EVENT_KEY) {
            EXPECT_EQ(e.key.key, c.value);
            EXPECT_EQ(e.key.state, c.state);
        } else {
            EXPECT_EQ(e.character.code, c.value);
        }
        // Both Alt rows must be answered with 0, the result for a handled message. Left to
        // DefWindowProc, releasing Alt would ask for the window menu.
        if (c.w == VK_MENU) {
            EXPECT_EQ(r, 0);
        }
    }
    // A menu or close command could have been posted instead of carried out at once, so the queue
    // is emptied before the flag is checked.
    os_pump_messages();
    EXPECT_TRUE(window->flags & OS_WINDOW_ALIVE);  // Alt alone opened no menu and closed nothing
}

TEST_F(Win32Window, AltF4ClosesOnce) {
    send(WM_SYSKEYDOWN, VK_MENU, 1 << 29);
    send(WM_SYSKEYDOWN, VK_F4, 1 << 29);
    os_pump_messages();
    // The window is already gone, as it is when a user lets go of F4 after the close. This late
    // release must not produce a second close event.
    send(WM_SYSKEYUP, VK_F4, (LPARAM)0xE0000000u);
    os_pump_messages();
    int closes = 0;
    // The key presses are recorded too, so the close events are counted instead of checking the
    // size of the list.
    for (const Seen& s : seen) closes += s.event.type == OS_EVENT_WINDOW_CLOSE;
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window->flags & OS_WINDOW_ALIVE);
    EXPECT_FALSE(IsWindow(hwnd()));
    EXPECT_FALSE(window->flags & OS_WINDOW_BACKBUFFER);
    EXPECT_EQ(window->backbuffer.pixels, nullptr);
}

TEST_F(Win32Window, CloseDestroysAndReportsOnceThenStaysQuiet) {
    HWND h = hwnd();
    send(WM_CLOSE, 0, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event.type, OS_EVENT_WINDOW_CLOSE);
    EXPECT_FALSE(IsWindow(h));
    seen.clear();
    // Called directly because SendMessageW cannot reach a destroyed window. The handle was saved
    // before the close for this.
    win32_window_proc(h, WM_KEYDOWN, 'A', 0);  // a straggler for the dead window
    EXPECT_TRUE(seen.empty());
    os_window_set_rect(window, 0, 0, 10, 10, 1);  // placement on a closed window does nothing
    os_backbuffer_present(window, Rect{0, 0, 10, 10});
    EXPECT_TRUE(seen.empty());
}

TEST_F(Win32Window, WheelFocusAndSize) {
    struct Case {
        i16 delta;
        i32 notches;
    } wheel[] = {{120, 1}, {40, 0}, {60, 0}, {-240, -2}, {-119, 0}, {360, 3}};
    for (const Case& c : wheel) {
        seen.clear();
        // The delta travels as the signed high word of wParam; the cast keeps the bit pattern of a
        // negative one, 0xFF10 for -240.
        send(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)c.delta), 0);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].event.type, OS_EVENT_MOUSE_WHEEL);
        EXPECT_EQ(seen[0].event.wheel.notches, c.notches) << c.delta;
    }

    seen.clear();
    send(WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(window->flags & OS_WINDOW_FOCUSED);
    send(WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(window->flags & OS_WINDOW_FOCUSED);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event.focus.gained, 0);
    EXPECT_EQ(seen[1].event.focus.gained, 1);

    // Shrinking keeps the block; growing past it reallocates.
    seen.clear();
    os_window_set_rect(window, 40, 30, 300, 200, 1);
    EXPECT_EQ(window->client_w, 300);
    EXPECT_EQ(window->client_h, 200);
    EXPECT_EQ(window->backbuffer.width, 300);
    EXPECT_EQ(window->backbuffer.height, 200);
    EXPECT_EQ(window->backbuffer.capacity, 2097152);
    // The last event of each kind decides, as a later one overwrites the result. Nothing is pumped
    // between the call and this loop.
    bool moved = false, resized = false;
    for (const Seen& s : seen) {
        if (s.event.type == OS_EVENT_WINDOW_MOVE) moved = s.event.move.x == 40 && s.event.move.y == 30;
        if (s.event.type == OS_EVENT_WINDOW_RESIZE)
            resized = s.event.resize.width == 300 && s.event.resize.height == 200;
    }
    EXPECT_TRUE(moved);  // delivered inside the call
    EXPECT_TRUE(resized);
    os_window_set_rect(window, 0, 0, 1100, 800, 1);
    // 1100 x 800 x 4 is 3,520,000 bytes, more than the 2,097,152 held so far.
    EXPECT_EQ(window->backbuffer.capacity, 4194304);
    EXPECT_EQ(window->client_x, 0);
    EXPECT_EQ(window->client_y, 0);
}

TEST_F(Win32Window, MovesAndSizesFromOutsideReachTheCallback) {
    // Another program or the system (Aero snap, the keyboard) moves and sizes
    // the window: the events carry the new client rectangle, signed.
    struct Case {
        i32 x, y, w, h;
    } cases[] = {{200, 150, 900, 620}, {-300, 40, 640, 480}, {10, -20, 750, 500}};
    for (const Case& c : cases) {
        seen.clear();
        SetWindowPos(hwnd(), nullptr, c.x, c.y, c.w, c.h, SWP_NOZORDER | SWP_NOACTIVATE);
        os_pump_messages();
        settle_geometry(c.x, c.y, c.w, c.h);
        EXPECT_EQ(window->client_x, c.x);
        EXPECT_EQ(window->client_y, c.y);
        EXPECT_EQ(window->client_w, c.w);
        EXPECT_EQ(window->backbuffer.width, c.w);
        EXPECT_EQ(window->backbuffer.height, c.h);
        // These stay 0 if no event arrives, which fails the checks below, since no row expects a
        // 0.
        i32 moved_x = 0, moved_y = 0, width = 0, height = 0;
        for (const Seen& e : seen) {
            if (e.event.type == OS_EVENT_WINDOW_MOVE) {
                // The low 16 bits are widened with their sign: -300 travels as 0xFED4 and comes
                // back as -300.
                moved_x = (i16)(e.event.move.x & 0xFFFF);
                moved_y = (i16)(e.event.move.y & 0xFFFF);
            }
            if (e.event.type == OS_EVENT_WINDOW_RESIZE) {
                width = (i32)e.event.resize.width;
                height = (i32)e.event.resize.height;
            }
        }
        EXPECT_EQ(moved_x, c.x);
        EXPECT_EQ(moved_y, c.y);
        EXPECT_EQ(width, c.w);
        EXPECT_EQ(height, c.h);
    }

    // Minimized, the window has the size of an icon somewhere off screen: no
    // event says so, and the geometry stays what the user sees on restoring.
    seen.clear();
    ShowWindow(hwnd(), SW_MINIMIZE);
    os_pump_messages();
    for (const Seen& e : seen) {
        if (e.event.type == OS_EVENT_WINDOW_RESIZE) {
            EXPECT_GT(e.event.resize.width, 0u);
        }
        EXPECT_NE(e.event.type, OS_EVENT_WINDOW_MOVE);
    }
    // The numbers here and after restoring are those of the last row above, {10, -20, 750, 500};
    // changing that row means changing them.
    EXPECT_EQ(window->client_x, 10);
    EXPECT_EQ(window->client_w, 750);
    EXPECT_EQ(window->backbuffer.width, 750);
    ShowWindow(hwnd(), SW_RESTORE);
    os_pump_messages();
    EXPECT_EQ(window->client_x, 10);
    EXPECT_EQ(window->client_y, -20);
    EXPECT_EQ(window->client_w, 750);
    EXPECT_EQ(window->client_h, 500);
}

TEST_F(Win32Window, MinimumSizeIsTheTrackingMinimum) {
    MINMAXINFO before = {};
    send(WM_GETMINMAXINFO, 0, (LPARAM)&before);
    os_window_set_min_size(window, 250, 40);
    EXPECT_EQ(window->min_w, 250);
    EXPECT_EQ(window->min_h, 40);
    MINMAXINFO info = {};
    // Asks the question Windows asks before a sizing drag, so the limit can be read without
    // dragging.
    send(WM_GETMINMAXINFO, 0, (LPARAM)&info);
    // A borderless window: the outer size is the client size.
    EXPECT_EQ(info.ptMinTrackSize.x, 250);
    EXPECT_EQ(info.ptMinTrackSize.y, 40);
    // Telling the mode changes nothing on Windows: the rectangle says it all.
    RECT r0, r1;
    GetWindowRect(hwnd(), &r0);
    os_window_set_state(window, OS_WINDOW_STATE_MAXIMIZED);
    os_pump_messages();
    GetWindowRect(hwnd(), &r1);
    EXPECT_EQ(r0.right - r0.left, r1.right - r1.left);
    EXPECT_FALSE(IsZoomed(hwnd()));
}

TEST_F(Win32Window, PointerEntersMovesAndLeaves) {
    send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    send(WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
    send(WM_MOUSELEAVE, 0, 0);
    send(WM_MOUSEMOVE, 0, MAKELPARAM(7, 5));
    std::vector<u8> types;
    for (const Seen& s : seen) types.push_back(s.event.type);
    // The first move after the pointer was outside is reported as an enter and not also as a move.
    // That makes seen[1] below the one move event.
    EXPECT_EQ(types,
              (std::vector<u8>{OS_EVENT_MOUSE_ENTER, OS_EVENT_MOUSE_MOVE, OS_EVENT_MOUSE_LEAVE, OS_EVENT_MOUSE_ENTER}));
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(seen[1].event.mouse.x, p.x);  // screen position, not the message's client one
    EXPECT_EQ(seen[1].event.mouse.y, p.y);
}

TEST_F(Win32Window, ButtonsAndDoubleClicks) {
    struct Case {
        UINT message;
        u16 button;
        u8 state;
    } cases[] = {
        {WM_LBUTTONDOWN, OS_BUTTON_LEFT, 1}, {WM_LBUTTONUP, OS_BUTTON_LEFT, 0},
        {WM_LBUTTONDOWN, OS_BUTTON_LEFT, 2}, {WM_LBUTTONUP, OS_BUTTON_LEFT, 0},
        {WM_LBUTTONDOWN, OS_BUTTON_LEFT, 1},  // a third quick click is single again
        {WM_LBUTTONUP, OS_BUTTON_LEFT, 0},   {WM_RBUTTONDOWN, OS_BUTTON_RIGHT, 1},
        {WM_RBUTTONUP, OS_BUTTON_RIGHT, 0},  {WM_MBUTTONDOWN, OS_BUTTON_MIDDLE, 1},
        {WM_MBUTTONUP, OS_BUTTON_MIDDLE, 0},
    };
    // Posted messages carry the time they were posted at, and the second
    // press is a double click only if it came within the double-click time
    // of the first. A busy machine may post them further apart: then post
    // them again, once that time has passed since the last press (so no
    // press of one round pairs with one of the next), until a round falls
    // within it.
    const DWORD double_click_time = GetDoubleClickTime();
    std::vector<Seen> buttons;  // the system may add pointer moves of its own
    for (int round = 0; round < 20; round++) {
        if (round > 0) Sleep(double_click_time + 50);
        os_pump_messages();
        seen.clear();
        for (const Case& c : cases) PostMessageW(hwnd(), c.message, 0, MAKELPARAM(10, 10));
        os_pump_messages();
        buttons.clear();
        for (const Seen& s : seen)
            if (s.event.type == OS_EVENT_MOUSE_BUTTON) buttons.push_back(s);
        ASSERT_EQ(buttons.size(), sizeof(cases) / sizeof(cases[0]));
        if (buttons[2].time - buttons[0].time < double_click_time) break;
    }
    ASSERT_LT(buttons[2].time - buttons[0].time, double_click_time) << "no round posted the first two presses in time";
    for (size_t i = 0; i < buttons.size(); i++) {
        EXPECT_EQ(buttons[i].event.button.button, cases[i].button) << i;
        EXPECT_EQ(buttons[i].event.button.state, cases[i].state) << i;
    }
    EXPECT_EQ(GetCapture(), (HWND) nullptr);
}

// A quick press at the same place in another window, or in a window made
// after the first one was closed, is a single press.
TEST_F(Win32Window, DoubleClicksStayInOneWindow) {
    for (bool close_first : {false, true}) {
        OsWindow* first = os_window_create(750, 500, str_make("Tarnwick", 8), OS_WINDOW_BORDERLESS);
        ASSERT_NE(first, nullptr);
        os_pump_messages();
        seen.clear();
        PostMessageW((HWND)first->handle, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
        PostMessageW((HWND)first->handle, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
        os_pump_messages();
        OsWindow* second = window;
        if (close_first) {
            SendMessageW((HWND)first->handle, WM_CLOSE, 0, 0);
            second = os_window_create(750, 500, str_make("Tarnwick", 8), OS_WINDOW_BORDERLESS);
            ASSERT_NE(second, nullptr);
        }
        PostMessageW((HWND)second->handle, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
        PostMessageW((HWND)second->handle, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
        os_pump_messages();
        std::vector<u8> presses;
        for (const Seen& s : seen)
            if (s.event.type == OS_EVENT_MOUSE_BUTTON && s.event.button.button == OS_BUTTON_LEFT &&
                s.event.button.state != 0)
                presses.push_back(s.event.button.state);
        EXPECT_EQ(presses, (std::vector<u8>{1, 1})) << (close_first ? "after a closed window" : "in two windows");
        SendMessageW((HWND)(close_first ? second : first)->handle, WM_CLOSE, 0, 0);
        os_pump_messages();
        Sleep(GetDoubleClickTime() + 50);  // no press of this round pairs with one of the next
    }
}

TEST(Win32DoubleClick, TimeAndDistanceRule) {
    struct Step {
        DWORD time;
        i32 x, y;
        u8 expected;
        int window = 1;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"quick pair", {{1000, 5, 5, 0}, {1400, 5, 5, 1}}},
        {"third click", {{1000, 5, 5, 0}, {1100, 5, 5, 1}, {1200, 5, 5, 0}, {1300, 5, 5, 1}}},
        {"too late", {{1000, 5, 5, 0}, {1500, 5, 5, 0}}},
        {"edge of time", {{1000, 5, 5, 0}, {1499, 5, 5, 1}}},
        {"too far right", {{1000, 5, 5, 0}, {1100, 9, 5, 0}}},
        {"just near", {{1000, 5, 5, 0}, {1100, 8, 2, 1}}},
        {"too far up", {{1000, 5, 5, 0}, {1100, 5, 1, 0}}},
        {"counter wrap", {{0xFFFFFF00u, 5, 5, 0}, {0xFFFFFF10u, 5, 5, 0}}},  // sum wraps: unsigned rule
        {"other window", {{1000, 5, 5, 0, 1}, {1100, 5, 5, 0, 2}}},
        {"back in the first window", {{1000, 5, 5, 0, 1}, {1100, 5, 5, 0, 2}, {1200, 5, 5, 0, 1}}},
        {"at boot", {{10, 5, 5, 0}}},  // no press before it
    };
    for (const Case& c : cases) {
        Win32ButtonPress last = {nullptr, 0, 0, 0};
        for (size_t i = 0; i < c.steps.size(); i++) {
            const Step& s = c.steps[i];
            EXPECT_EQ(win32_detect_double_click(&last, (HWND)(intptr_t)s.window, s.time, s.x, s.y, 500, 4, 4),
                      s.expected)
                << c.what << " step " << i;
        }
    }
}

TEST_F(Win32Window, DropGivesWholeSlashedPaths) {
    std::wstring long_path = L"C:\\deep";
    while (long_path.size() < 1500) long_path += L"\\caf\u00e9-\u65e5\u672c-\U0001F600";
    // The loop adds 11 UTF-16 units a round, the emoji counting as two, and stops at 1503; with
    // this ending the path has 1512, far past MAX_PATH.
    long_path += L"\\last.txt";
    std::string long_utf8;
    {
        // The expected text comes from the layer's own converter, so this row checks length and
        // slashes rather than the conversion. The result belongs to the caller and is freed after
        // copying.
        Str s = win32_wide_to_utf8(long_path.c_str(), (i32)long_path.size(), 1);
        long_utf8.assign(s.data, (size_t)s.len);
        os_free((void*)s.data);
        for (char& c : long_utf8)
            if (c == '\\') c = '/';
    }
    ASSERT_GT(long_path.size(), 1024u);

    struct Case {
        std::vector<std::wstring> paths;
        // Built with explicit lengths, because a string made from the literal alone would end at
        // its first zero. The second row has 8 + 1 + 4 + 1 + 1 = 15 bytes.
        std::string expected;
        i32 count;
    } cases[] = {
        {{L"C:\\a\\b.txt"}, std::string("C:/a/b.txt\0\0", 12), 1},
        {{L"C:\\x y\\1", L"D:\\2"}, std::string("C:/x y/1\0D:/2\0\0", 15), 2},
        {{long_path}, long_utf8 + std::string("\0\0", 2), 1},
        {{L"C:\\lone\xD800.txt", L"C:\\ok"}, std::string("C:/ok\0\0", 7), 1},  // no exact UTF-8 form
        {{}, std::string("\0", 1), 0},
    };
    for (const Case& c : cases) {
        seen.clear();
        send(WM_DROPFILES, (WPARAM)make_drop(c.paths, POINT{33, 44}), 0);
        // One event comes for each drop, even for the row without paths, whose count is 0.
        ASSERT_EQ(seen.size(), 1u);
        const OsEvent& e = seen[0].event;
        EXPECT_EQ(e.type, OS_EVENT_DROP_FILES);
        EXPECT_EQ(e.drop.count, c.count);
        EXPECT_EQ(e.drop.x, 33);
        EXPECT_EQ(e.drop.y, 44);
        EXPECT_EQ(seen[0].paths, c.expected);
    }
}

TEST_F(Win32Window, PresentCopiesTheSameRectangleToTheScreen) {
    Bitmap* b = &window->backbuffer;
    // The colour depends on the position, so a copy taken from the wrong place shows: (39, 59)
    // holds 0xFF00273B.
    for (i32 y = 0; y < b->height; y++)
        for (i32 x = 0; x < b->width; x++) b->pixels[y * b->width + x] = 0xFF000000u | (u32)(x << 8) | (u32)y;
    HDC dc = (HDC)window->device_context;
    // Paint the client area white first so untouched pixels show.
    RECT all = {0, 0, b->width, b->height};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    os_backbuffer_present(window, Rect{10, 20, 30, 40});
    // GDI may batch drawing calls; this completes them before pixels are read back.
    GdiFlush();
    auto screen = [&](int x, int y) { return (u32)GetPixel(dc, x, y) & 0xFFFFFF; };  // 0x00BBGGRR
    // Swaps red and blue, because the buffer holds 0xAARRGGBB and GetPixel answers 0x00BBGGRR:
    // 0xFF00273B is expected as 0x3B2700.
    auto expected = [&](int x, int y) {
        u32 p = b->pixels[y * b->width + x];
        return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
    };
    // The rectangle is x, y, width, height, so it covers columns 10 to 39 and rows 20 to 59. These
    // are its corners and a middle point; the outside points lie one pixel past each edge.
    const int inside[][2] = {{10, 20}, {39, 20}, {10, 59}, {39, 59}, {25, 40}};
    for (const auto& p : inside) EXPECT_EQ(screen(p[0], p[1]), expected(p[0], p[1])) << p[0] << "," << p[1];
    const int outside[][2] = {{9, 20}, {40, 20}, {10, 19}, {10, 60}};
    for (const auto& p : outside) EXPECT_EQ(screen(p[0], p[1]), 0xFFFFFFu) << p[0] << "," << p[1];
    // Rectangles reaching past the buffer are cut to it.
    os_backbuffer_present(window, Rect{740, 490, 100, 100});
    GdiFlush();
    // Of the 100 x 100 asked for at (740, 490) only 10 x 10 lies in the buffer; this is its last
    // pixel.
    EXPECT_EQ(screen(749, 499), expected(749, 499));
}

// At a scale of 2 the program's pixels are logical: the window is twice the
// size it reports, each presented pixel is a 2 x 2 block, a drop arrives at
// its logical point, a placement is taken in logical pixels, and the hit test
// reads logical points too.
TEST(Win32Scale, LogicalPixelsAtTwice) {
    os_set_scale(2);
    OsWindow* w = os_window_create(300, 200, str_make("Scaled", 6), OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
    ASSERT_NE(w, nullptr);
    os_pump_messages();
    HWND hwnd = (HWND)w->handle;
    EXPECT_EQ(os_get_scale(), 2);
    RECT client = {};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 600);
    EXPECT_EQ(client.bottom, 400);
    EXPECT_EQ(w->client_w, 300);
    EXPECT_EQ(w->client_h, 200);
    EXPECT_EQ(w->backbuffer.width, 300);
    EXPECT_EQ(w->backbuffer.height, 200);

    // Under Wine the window manager's answer to the window's mapping may come
    // after the move and put it back for a moment: ask until it stays.
    RECT outer = {};
    for (int i = 0; i < 100; i++) {
        if (i % 25 == 0) os_window_set_rect(w, 40, 30, 320, 210, 1);
        Sleep(10);
        os_pump_messages();
        GetWindowRect(hwnd, &outer);
        if (outer.left == 80 && outer.top == 60 && w->client_w == 320) break;
    }
    EXPECT_EQ(outer.left, 80);
    EXPECT_EQ(outer.top, 60);
    EXPECT_EQ(outer.right - outer.left, 640);
    EXPECT_EQ(w->client_w, 320);
    EXPECT_EQ(w->backbuffer.width, 320);

    Bitmap* b = &w->backbuffer;
    for (i32 y = 0; y < b->height; y++)
        for (i32 x = 0; x < b->width; x++) b->pixels[y * b->width + x] = 0xFF000000u | (u32)(x << 8) | (u32)y;
    HDC dc = (HDC)w->device_context;
    RECT all = {0, 0, 640, 420};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    os_backbuffer_present(w, Rect{10, 20, 30, 40});
    GdiFlush();
    auto screen = [&](int x, int y) { return (u32)GetPixel(dc, x, y) & 0xFFFFFF; };
    auto logical = [&](int x, int y) {
        u32 p = b->pixels[y * b->width + x];
        return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
    };
    for (const auto& p : {std::pair<int, int>{10, 20}, {39, 59}, {25, 40}})
        for (int dy = 0; dy < 2; dy++)
            for (int dx = 0; dx < 2; dx++)
                EXPECT_EQ(screen(p.first * 2 + dx, p.second * 2 + dy), logical(p.first, p.second))
                    << p.first << "," << p.second << " +" << dx << "," << dy;
    EXPECT_EQ(screen(19, 40), 0xFFFFFFu);  // left of the block of (10, 20)
    EXPECT_EQ(screen(80, 40), 0xFFFFFFu);  // right of the last block

    os_window_set_frame_areas(w, Rect{0, 0, 320, 20}, 3);
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(80 + 2 * 100, 60 + 2 * 10)), HTCAPTION);
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(80 + 2 * 100, 60 + 2 * 21)), HTCLIENT);
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(80 + 2 * 319, 60 + 2 * 100)), HTRIGHT);

    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    os_pump_messages();
    os_set_scale(1);
}
