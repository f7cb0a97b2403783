// win32_desktop.cpp - monitors, window placement, mouse cursors and the
// clipboard on Windows.
//
// The monitor list is read once; display changes afterwards are not seen.
#include "os/win32_layer.h"

#include <string.h>

// ---------------------------------------------------------------------------
// Cursors.

enum { CURSOR_TABLE_SIZE = 32 };
static HCURSOR* cursor_table = nullptr;  // ids 0 and OS_CURSOR_COUNT..31 stay empty: no pointer

void win32_load_cursors() {
    HCURSOR* table = (HCURSOR*)os_alloc_zeroed(CURSOR_TABLE_SIZE * sizeof(HCURSOR));
    if (!table) return;
    static const LPCWSTR system_cursors[OS_CURSOR_COUNT] = {
        nullptr, IDC_ARROW, IDC_HAND, IDC_IBEAM, IDC_SIZEALL, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZENESW,
    };
    for (i32 id = 1; id < OS_CURSOR_COUNT; id++) table[id] = LoadCursorW(nullptr, system_cursors[id]);
    if (cursor_table) os_free(cursor_table);
    cursor_table = table;
}

// Loads the table on first use. An id past the table leaves the pointer as it is, while an empty
// slot hides it: id 20 passes a null handle to SetCursor, id 40 returns early.
void os_set_cursor(u8 id) {
    if (!cursor_table) win32_load_cursors();
    if (id >= CURSOR_TABLE_SIZE || !cursor_table) return;
    SetCursor(cursor_table[id]);
}

// ---------------------------------------------------------------------------
// Clipboard.

Str os_clipboard_get_text() {
    Str result = {0, nullptr};
    if (!OpenClipboard(nullptr)) return result;
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    if (wide) {
        const wchar_t* text = (const wchar_t*)GlobalLock(wide);
        if (text) {
            // The block need not be terminated: never read past its size.
            SIZE_T limit = GlobalSize(wide) / sizeof(wchar_t);
            // The limit counts units, not bytes: "Hi" with its terminator is a 6-byte block, so
            // limit is 3 and the scan stops at n = 2.
            SIZE_T n = 0;
            while (n < limit && text[n]) n++;
            if (n > 0 && n < 0x1FFFFFFF) result = win32_wide_to_utf8(text, (i32)n, 0);
            GlobalUnlock(wide);
        }
    } else {
        HANDLE bytes = GetClipboardData(CF_TEXT);
        const char* text = bytes ? (const char*)GlobalLock(bytes) : nullptr;
        if (text) {
            SIZE_T limit = GlobalSize(bytes);
            SIZE_T n = 0;
            while (n < limit && text[n]) n++;
            // The upper bound keeps n + 1 from wrapping to 0 in 32 bits. CF_TEXT bytes are copied
            // without conversion.
            char* copy = n > 0 && n < 0xFFFFFFFF ? (char*)os_alloc((u32)n + 1) : nullptr;
            if (copy) {
                memcpy(copy, text, n);
                copy[n] = 0;
                result = Str{(i64)n, copy};
            }
            GlobalUnlock(bytes);
        }
    }
    CloseClipboard();
    // An allocated but empty result is released here, so callers see no text in one form only:
    // length 0 and a null pointer.
    if (result.data && result.len == 0) {
        os_free((void*)result.data);
        result = Str{0, nullptr};
    }
    return result;
}

// SetClipboardData requires movable global memory, hence GlobalAlloc instead of os_alloc. The
// block comes back unlocked and belongs to the caller until the clipboard accepts it.
static HGLOBAL global_copy(const void* bytes, SIZE_T size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return nullptr;
    void* p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    memcpy(p, bytes, size);
    GlobalUnlock(block);
    return block;
}

// Returns 0 on success, 1 when the wide text cannot be made, 2 when the byte block cannot, and 3
// when the clipboard will not open or refuses a format. Both blocks are built before the clipboard
// is opened, so running out of memory leaves its old content alone.
i32 os_clipboard_set_text(Str text) {
    if (text.len < 0 || (text.len > 0 && !text.data)) text = Str{0, ""};
    i32 units = 0;
    wchar_t* wide = win32_utf8_to_wide(text, 0, &units);
    if (!wide) return 1;
    // The extra unit carries the terminator: "ab" gives units = 2 and a block of 6 bytes.
    HGLOBAL wide_block = global_copy(wide, (SIZE_T)(units + 1) * sizeof(wchar_t));
    os_free(wide);
    if (!wide_block) return 1;
    HGLOBAL byte_block = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)text.len + 1);
    char* p = byte_block ? (char*)GlobalLock(byte_block) : nullptr;
    if (!p) {
        if (byte_block) GlobalFree(byte_block);
        GlobalFree(wide_block);
        return 2;
    }
    if (text.len > 0) memcpy(p, text.data, (size_t)text.len);
    p[text.len] = 0;
    GlobalUnlock(byte_block);

    // A copy that did not reach the clipboard is a failure, not a success:
    // the blocks stay ours then and are freed.
    if (!OpenClipboard(nullptr)) {
        GlobalFree(wide_block);
        GlobalFree(byte_block);
        return 3;
    }
    EmptyClipboard();
    i32 result = 0;
    // An accepted block belongs to the system and must not be freed here; only a refused one is
    // still ours. The formats are handled separately, so a result of 3 can still leave one of them
    // on the clipboard.
    if (!SetClipboardData(CF_UNICODETEXT, wide_block)) {
        GlobalFree(wide_block);
        result = 3;
    }
    if (!SetClipboardData(CF_TEXT, byte_block)) {
        GlobalFree(byte_block);
        result = 3;
    }
    CloseClipboard();
    return result;
}

// ---------------------------------------------------------------------------
// Monitors.

static OsMonitor* monitors = nullptr;
static i32 monitor_count = 0;
static i32 monitor_capacity = 0;
static OsMonitor no_monitor;  // answered when not even the list can be had

// EnumDisplayMonitors calls this once per monitor. Returning FALSE when the list cannot grow ends
// the enumeration, and the monitors gathered so far stay valid. Capacity starts at 8, so the ninth
// monitor doubles it to 16.
static BOOL CALLBACK add_monitor(HMONITOR handle, HDC, LPRECT rect, LPARAM) {
    if (monitor_count == monitor_capacity) {
        i32 capacity = monitor_capacity * 2;
        OsMonitor* grown = (OsMonitor*)os_realloc(monitors, (u32)capacity * sizeof(OsMonitor));
        if (!grown) return FALSE;
        memset(grown + monitor_capacity, 0, (size_t)(capacity - monitor_capacity) * sizeof(OsMonitor));
        monitors = grown;
        monitor_capacity = capacity;
    }
    OsMonitor* m = &monitors[monitor_count++];
    memset(m, 0, sizeof(*m));
    m->handle = handle;
    m->monitor.x = rect->left;
    m->monitor.y = rect->top;

    MONITORINFOEXW info = {};
    // The size has to be set before the call; it also tells the system that this is the extended
    // structure with room for the device name.
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(handle, &info)) {
        m->work_area = Rect{rect->left, rect->top, 0, 0};
    } else {
        if (info.dwFlags & MONITORINFOF_PRIMARY) m->flags |= OS_MONITOR_PRIMARY;
        // Edges become a position and a size. A monitor left of the primary has negative edges:
        // left -1280 and right 0 give x = -1280 and w = 1280.
        m->work_area = Rect{info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
                            info.rcWork.bottom - info.rcWork.top};
        m->device_name = win32_wide_to_utf8(info.szDevice, (i32)wcsnlen(info.szDevice, CCHDEVICENAME), 0);
        DEVMODEW mode = {};
        mode.dmSize = sizeof(mode);
        if (EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)) {
            m->monitor.w = (i32)mode.dmPelsWidth;
            m->monitor.h = (i32)mode.dmPelsHeight;
            m->refresh_rate = (i32)mode.dmDisplayFrequency;
        }
    }
    if (m->device_name.data == nullptr) m->device_name = Str{0, ""};
    // Windows reports 0 or 1 for the hardware's default rate, which is no usable number, so 60
    // stands in.
    if (m->refresh_rate <= 1) m->refresh_rate = 60;
    // Without a usable display mode, the size comes from the enumeration rectangle.
    if (m->monitor.w < 1 || m->monitor.h < 1) {
        m->monitor.w = rect->right - rect->left;
        m->monitor.h = rect->bottom - rect->top;
    }
    return TRUE;
}

// A non-null list marks the work as done. The callback runs before EnumDisplayMonitors returns,
// and it needs the capacity set first, since doubling 0 would give no room. If the first
// allocation fails, the next call tries again.
static void enumerate_monitors() {
    if (monitors) return;
    monitors = (OsMonitor*)os_alloc_zeroed(8 * sizeof(OsMonitor));
    if (!monitors) return;
    monitor_capacity = 8;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, 0);
}

// The list keeps screen pixels; each call gives it in logical pixels of the
// factor in use (which a move to another monitor may have changed).
static Rect* physical_screens = nullptr;
static Rect* physical_work = nullptr;

static Rect logical_rect(Rect r) {
    const i32 n = win32_scale();
    return Rect{win32_logical(r.x), win32_logical(r.y), r.w / n, r.h / n};
}

OsMonitor* os_get_monitors() {
    enumerate_monitors();
    if (!monitors) return &no_monitor;
    if (!physical_screens && monitor_count > 0) {
        physical_screens = (Rect*)os_alloc((u32)monitor_count * 2 * sizeof(Rect));
        if (!physical_screens) return monitors;  // then at 1x, as enumerated
        physical_work = physical_screens + monitor_count;
        for (i32 i = 0; i < monitor_count; i++) {
            physical_screens[i] = monitors[i].monitor;
            physical_work[i] = monitors[i].work_area;
        }
    }
    for (i32 i = 0; physical_screens && i < monitor_count; i++) {
        monitors[i].monitor = logical_rect(physical_screens[i]);
        monitors[i].work_area = logical_rect(physical_work[i]);
    }
    return monitors;
}

i32 os_get_monitor_count() {
    enumerate_monitors();
    return monitor_count;
}

// ---------------------------------------------------------------------------
// Window placement. The system answers each call with move and size
// messages, which refresh the OsWindow geometry before the call returns.

static bool window_usable(OsWindow* window) { return window && (window->flags & OS_WINDOW_ALIVE); }

// CloseWindow minimizes the window and does not destroy it; OpenIcon restores it.
void os_window_set_minimized(OsWindow* window, u8 minimize) {
    if (!window_usable(window)) return;
    if (minimize) CloseWindow((HWND)window->handle);
    else OpenIcon((HWND)window->handle);
}

// The frame around the client in screen pixels: left, top, and the extra width
// and height (all 0 for a borderless window).
static void frame_of(HWND hwnd, i32* left, i32* top, i32* extra_w, i32* extra_h) {
    RECT outer = {}, client = {};
    POINT origin = {0, 0};
    GetWindowRect(hwnd, &outer);
    GetClientRect(hwnd, &client);
    ClientToScreen(hwnd, &origin);
    *left = origin.x - outer.left;
    *top = origin.y - outer.top;
    *extra_w = (outer.right - outer.left) - client.right;
    *extra_h = (outer.bottom - outer.top) - client.bottom;
}

// Logical rectangles in, screen pixels to the system (os.h, Scale).
void os_window_set_rect(OsWindow* window, i32 x, i32 y, i32 w, i32 h, u8 client) {
    if (!window_usable(window)) return;
    const i32 n = win32_scale();
    x *= n, y *= n, w *= n, h *= n;
    if (client) {
        i32 left, top, extra_w, extra_h;
        frame_of((HWND)window->handle, &left, &top, &extra_w, &extra_h);
        x -= left, y -= top, w += extra_w, h += extra_h;
    }
    MoveWindow((HWND)window->handle, x, y, w, h, FALSE);
}

static void move_outer(OsWindow* window, i32 x, i32 y) {
    RECT outer = {};
    GetWindowRect((HWND)window->handle, &outer);
    MoveWindow((HWND)window->handle, x, y, outer.right - outer.left, outer.bottom - outer.top, FALSE);
}

void os_window_set_position(OsWindow* window, i32 x, i32 y, u8 client) {
    if (!window_usable(window)) return;
    const i32 n = win32_scale();
    x *= n, y *= n;
    if (client) {
        i32 left, top, extra_w, extra_h;
        frame_of((HWND)window->handle, &left, &top, &extra_w, &extra_h);
        x -= left, y -= top;
    }
    move_outer(window, x, y);
}

void os_window_center(OsWindow* window) {
    if (!window_usable(window)) return;
    OsMonitor* first = os_get_monitors();
    const i32 n = win32_scale();
    move_outer(window, (first->work_area.w / 2 - window->window_w / 2) * n,
               (first->work_area.h / 2 - window->window_h / 2) * n);
}

// The rectangle the program sets is the whole story on Windows: the taskbar
// steps back for a window that covers its monitor, so there is nothing to tell.
// Only a window the system maximized itself (Win+Up, Aero Snap) is restored
// first, so that the program's rectangle is not taken as the maximized one.
void os_window_set_state(OsWindow* window, u8 state) {
    if (!window_usable(window)) return;
    if (state == OS_WINDOW_STATE_NORMAL && IsZoomed((HWND)window->handle)) ShowWindow((HWND)window->handle, SW_RESTORE);
}

// Only stores the limits, with negative values becoming 0; the window's present size is not
// changed here.
void os_window_set_min_size(OsWindow* window, i32 width, i32 height) {
    if (!window_usable(window)) return;
    window->min_w = width > 0 ? width : 0;
    window->min_h = height > 0 ? height : 0;
}

// The flag remembers the last request, so repeating it makes no system call. SWP_NOMOVE and
// SWP_NOSIZE make the four zeros ignored.
void os_window_set_topmost(OsWindow* window, u8 on) {
    if (!window_usable(window)) return;
    bool is_on = (window->flags & OS_WINDOW_TOPMOST) != 0;
    if (on && !is_on) {
        window->flags |= OS_WINDOW_TOPMOST;
        SetWindowPos((HWND)window->handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else if (!on && is_on) {
        window->flags &= (u16)~OS_WINDOW_TOPMOST;
        SetWindowPos((HWND)window->handle, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
}

// A path as this window shows it (os.h).
i32 os_display_path(Str path, char* buf, i32 cap) {
    if (!buf || cap < 1) return 0;
    i64 n = path.len > 0 && path.data ? path.len : 0;
    if (n > cap - 1) {
        n = cap - 1;
        while (n > 0 && ((u8)path.data[n] & 0xC0) == 0x80) n--;
    }
    for (i64 i = 0; i < n; i++) buf[i] = path.data[i] == '/' ? '\\' : path.data[i];
    buf[n] = 0;
    return (i32)n;
}
