// Windows desktop services: the monitor list, window placement, cursors and
// the clipboard, against the real system (Wine in the test command).
#include <gtest/gtest.h>

#include <string>

#include "os/win32_layer.h"

// Most tests here change something through the os_ layer, then check it both in the layer's own
// records (OsWindow rectangles and flags) and by asking Win32 directly with calls such as
// GetWindowLongW, GetCursor or GetClipboardData. The placement tests share a fixture that gives
// each a new borderless window, while the window kinds test makes and closes its own. The
// clipboard is shared by the whole desktop session, so its tests overwrite what it held, and each
// open must be closed before the layer can use it. A Str with no length becomes an empty string
// without its data pointer being read.
static std::string from(Str s) { return s.len > 0 ? std::string(s.data, (size_t)s.len) : std::string(); }

TEST(Win32Monitors, FirstMonitorIsFilledIn) {
    ASSERT_GE(os_get_monitor_count(), 1);
    OsMonitor* m = os_get_monitors();
    EXPECT_EQ(m, os_get_monitors());  // read once
    EXPECT_GT(m->monitor.w, 0);
    EXPECT_GT(m->monitor.h, 0);
    EXPECT_GT(m->work_area.w, 0);
    EXPECT_LE(m->work_area.w, m->monitor.w);
    // Windows may report 0 or 1 to mean the display's default rate, so 2 is the lowest value that
    // is a real frequency.
    EXPECT_GE(m->refresh_rate, 2);
    EXPECT_GT(m->device_name.len, 0);
    EXPECT_EQ(m->device_name.data[m->device_name.len], 0);
    EXPECT_NE(m->handle, nullptr);
    bool primary = false;
    // The primary monitor may stand at any index, so the whole array is searched.
    for (i32 i = 0; i < os_get_monitor_count(); i++) primary |= (m[i].flags & OS_MONITOR_PRIMARY) != 0;
    EXPECT_TRUE(primary);
}

class Win32Placement : public ::testing::Test {
protected:
    void SetUp() override {
        window = os_window_create(766, 539, str_make("", 0), OS_WINDOW_BORDERLESS);
        ASSERT_NE(window, nullptr);
    }
    // gtest runs this even when the ASSERT in SetUp failed, hence the null check. SendMessageW
    // returns once WM_CLOSE has been handled, and the pump then clears what is still queued before
    // the next test.
    void TearDown() override {
        if (window && (window->flags & OS_WINDOW_ALIVE)) SendMessageW((HWND)window->handle, WM_CLOSE, 0, 0);
        os_pump_messages();
    }
    OsWindow* window = nullptr;
};

TEST_F(Win32Placement, EmptyTitleAndNoBackBuffer) {
    wchar_t title[32] = {};
    GetWindowTextW((HWND)window->handle, title, 32);
    EXPECT_STREQ(title, L"Window");
    EXPECT_FALSE(window->flags & OS_WINDOW_BACKBUFFER);
    EXPECT_EQ(window->backbuffer.pixels, nullptr);
}

TEST_F(Win32Placement, CenterUsesTheWorkAreaSizeOnly) {
    Rect work = os_get_monitors()->work_area;
    os_window_center(window);
    // Each half is rounded down by itself: with a work area of 1920 by 1040 this is 960 - 383 =
    // 577, and below 520 - 269 = 251. The area's own x and y take no part.
    EXPECT_EQ(window->window_x, work.w / 2 - 766 / 2);
    EXPECT_EQ(window->window_y, work.h / 2 - 539 / 2);
    EXPECT_EQ(window->window_w, 766);
    EXPECT_EQ(window->window_h, 539);
}

TEST_F(Win32Placement, PositionKeepsSizeAndTopmostChangesOnce) {
    os_window_set_position(window, 100, 50, 1);
    EXPECT_EQ(window->client_x, 100);
    EXPECT_EQ(window->client_y, 50);
    EXPECT_EQ(window->client_w, 766);
    HWND h = (HWND)window->handle;
    for (int i = 0; i < 2; i++) {
        os_window_set_topmost(window, 1);
        EXPECT_TRUE(window->flags & OS_WINDOW_TOPMOST);
        EXPECT_TRUE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
    }
    // The flag guards the call: with the flag set but the window not topmost,
    // turning it on again must not touch the window.
    SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    os_window_set_topmost(window, 1);
    EXPECT_FALSE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Made topmost again by hand, so that the check after the next call proves the call removed
    // the style; otherwise it would be gone already.
    SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    os_window_set_topmost(window, 0);
    EXPECT_FALSE(window->flags & OS_WINDOW_TOPMOST);
    EXPECT_FALSE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(Win32Placement, MinimizeAndRestore) {
    os_window_set_minimized(window, 1);
    EXPECT_TRUE(IsIconic((HWND)window->handle));
    os_window_set_minimized(window, 0);
    EXPECT_FALSE(IsIconic((HWND)window->handle));
    os_window_set_minimized(nullptr, 1);  // nothing to do, nothing breaks
}

TEST(Win32WindowKinds, SmallPopupAndFramedClientRects) {
    OsWindow* small = os_window_create(640, 480, str_make("p", 1), OS_WINDOW_POPUP_SMALL | OS_WINDOW_HIDDEN);
    ASSERT_NE(small, nullptr);
    HWND h = (HWND)small->handle;
    EXPECT_EQ(small->window_x, 0);  // the requested size is ignored
    EXPECT_EQ(small->window_y, 0);
    EXPECT_EQ(small->window_w, 100);
    EXPECT_EQ(small->window_h, 100);
    EXPECT_FALSE(IsWindowVisible(h));
    SendMessageW(h, WM_CLOSE, 0, 0);

    // A framed window: client rectangles are widened by the frame it really has.
    OsWindow* framed = os_window_create(300, 200, str_make("f", 1), OS_WINDOW_HIDDEN);
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->client_w, 300);
    EXPECT_EQ(framed->client_h, 200);
    EXPECT_GT(framed->window_w, 300);
    EXPECT_GT(framed->window_h, 200);
    // The last argument 1 means the rectangle is the client area's, and the frame lies outside it.
    os_window_set_rect(framed, 120, 80, 400, 250, 1);
    EXPECT_EQ(framed->client_x, 120);
    EXPECT_EQ(framed->client_y, 80);
    EXPECT_EQ(framed->client_w, 400);
    EXPECT_EQ(framed->client_h, 250);
    os_window_set_position(framed, 10, 20, 1);
    EXPECT_EQ(framed->client_x, 10);
    EXPECT_EQ(framed->client_y, 20);
    EXPECT_EQ(framed->client_w, 400);
    os_window_set_position(framed, 10, 20, 0);  // the outer corner this time
    EXPECT_EQ(framed->window_x, 10);
    EXPECT_EQ(framed->window_y, 20);
    SendMessageW((HWND)framed->handle, WM_CLOSE, 0, 0);
    os_pump_messages();
}

TEST(Win32Cursor, IdsPickSystemCursorsHideOrDoNothing) {
    os_set_cursor(OS_CURSOR_HAND);
    // LoadCursorW returns a shared handle for a system cursor, so comparing handles is enough.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    os_set_cursor(40);  // ignored
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    os_set_cursor(OS_CURSOR_SIZE_NESW);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENESW));
    os_set_cursor(0);
    EXPECT_EQ(GetCursor(), (HCURSOR) nullptr);
    // Shows a cursor first: after the 0 above it is still hidden, and the next check would pass
    // even if 20 did nothing.
    os_set_cursor(OS_CURSOR_IBEAM);
    os_set_cursor(20);  // an empty entry hides too
    EXPECT_EQ(GetCursor(), (HCURSOR) nullptr);
}

TEST(Win32Clipboard, TextRoundTripsInBothForms) {
    // Covers a two-byte character, a four-byte one that becomes a surrogate pair in UTF-16, and a
    // bare newline that must not turn into CR LF.
    std::string text = "caf\xc3\xa9 \xf0\x9f\x98\x80 line\nend";
    ASSERT_EQ(os_clipboard_set_text(Str{(i64)text.size(), text.data()}), 0);
    Str back = os_clipboard_get_text();
    EXPECT_EQ(from(back), text);
    ASSERT_NE(back.data, nullptr);
    EXPECT_EQ(back.data[back.len], 0);
    // The text is a copy the caller owns, unlike the handles from GetClipboardData below, which
    // stay the clipboard's and are only locked and unlocked.
    os_free((void*)back.data);

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    EXPECT_STREQ((const wchar_t*)GlobalLock(wide), L"caf\u00e9 \U0001F600 line\nend");
    GlobalUnlock(wide);
    HANDLE bytes = GetClipboardData(CF_TEXT);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string((const char*)GlobalLock(bytes)), text);  // the byte form is UTF-8
    GlobalUnlock(bytes);
    CloseClipboard();
}

TEST(Win32Clipboard, NoTextGivesNothingAndLeavesItClosed) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // A bitmap makes the clipboard hold something that is not text. After SetClipboardData the
    // system owns it, so it is not deleted here.
    HBITMAP image = CreateBitmap(2, 2, 1, 32, nullptr);
    SetClipboardData(CF_BITMAP, image);
    CloseClipboard();
    Str s = os_clipboard_get_text();
    EXPECT_EQ(s.len, 0);
    EXPECT_EQ(s.data, nullptr);
    EXPECT_TRUE(OpenClipboard(nullptr));  // closed again by the reader
    CloseClipboard();
}

TEST(Win32Clipboard, ABusyClipboardIsAFailure) {
    ASSERT_EQ(os_clipboard_set_text(str_make("before", 6)), 0);
    // Another thread holds the clipboard open while we try to copy.
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    struct Pair {
        HANDLE opened, done;
    } pair = {opened, done};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            Pair* pr = (Pair*)p;
            // A message-only window is enough to hold the clipboard. It is made and destroyed in
            // this thread, since a window can only be destroyed by the thread that created it.
            HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
            OpenClipboard(owner);
            SetEvent(pr->opened);
            WaitForSingleObject(pr->done, 10000);
            CloseClipboard();
            DestroyWindow(owner);
            return 0;
        },
        &pair, 0, nullptr);
    // Without this wait the copy could run before the other thread has the clipboard, and succeed.
    ASSERT_EQ(WaitForSingleObject(opened, 10000), WAIT_OBJECT_0);
    i32 result = os_clipboard_set_text(str_make("after", 5));
    // The thread must let go and end before the text is read back, as that read opens the
    // clipboard too.
    SetEvent(done);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(opened);
    CloseHandle(done);
    EXPECT_EQ(result, 3);
    Str s = os_clipboard_get_text();
    // The old text is still there, so the failed copy did not empty the clipboard.
    EXPECT_EQ(from(s), "before");
    if (s.data) os_free((void*)s.data);
}
