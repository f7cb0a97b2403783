// win32_window.cpp - the program's window on Windows: class and creation, the
// window procedure that turns messages into OsEvent records, the message pump
// and the back buffer presented with StretchDIBits.
//
// One static event record is handed to the one callback for every message,
// nested ones (sent from inside MoveWindow and friends) included.
#include "os/win32_layer.h"

#include <shellapi.h>
#include <string.h>

#include "base/geometry.h"

// Keeps a list of open windows and turns the messages Windows sends them into events for one
// callback. os_pump_messages dispatches queued messages to win32_window_proc, which finds the
// OsWindow by its handle, updates the cached geometry, flags and back buffer, fills the shared
// record and calls send_event. A window enters the list only after CreateWindowExW has returned,
// and close_window takes it out again; messages outside that span get default handling. The back
// buffer takes its size from the cached client size, so geometry has to be refreshed before the
// buffer is created or resized.
static const wchar_t WINDOW_CLASS_NAME[] = L"zel_sharedWindowClass";

static HINSTANCE class_instance = nullptr;  // set once the class is registered
static OsWindow** live_windows = nullptr;
static i32 live_window_count = 0;
static i32 live_window_capacity = 0;
static OsEventCallback event_callback = nullptr;
// A callback that does something which sends another message, such as moving the window, may find
// this record rewritten when that call returns, so it should copy the values it still needs first.
static OsEvent event_record;
static Win32ButtonPress last_press[3];  // left, middle, right

void os_set_event_callback(OsEventCallback callback) { event_callback = callback; }

// The caller fills in the fields that belong to the type beforehand; here only the type is set.
// Without a callback the event is dropped.
static void send_event(u8 type) {
    event_record.type = type;
    if (event_callback) event_callback(&event_record);
}

// Returns null for a handle that is not listed, which is the normal case while CreateWindowExW is
// still running.
static OsWindow* find_live_window(HWND hwnd) {
    for (i32 i = 0; i < live_window_count; i++)
        if (live_windows[i]->handle == (void*)hwnd) return live_windows[i];
    return nullptr;
}

// Closes the gap by shifting later entries down, so the remaining windows keep their order. The
// array keeps its capacity, and the OsWindow itself is not freed here.
static void remove_live_window(OsWindow* window) {
    for (i32 i = 0; i < live_window_count; i++) {
        if (live_windows[i] != window) continue;
        for (i32 j = i + 1; j < live_window_count; j++) live_windows[j - 1] = live_windows[j];
        live_window_count--;
        return;
    }
}

// Capacity goes 0, 4, 8, 16 and so on. When growing fails, the list, its count and its capacity
// stay as they were and the caller has to dispose of the window.
static bool add_live_window(OsWindow* window) {
    if (live_window_count == live_window_capacity) {
        i32 capacity = live_window_capacity ? live_window_capacity * 2 : 4;
        u32 bytes = (u32)capacity * sizeof(OsWindow*);
        OsWindow** grown = live_windows ? (OsWindow**)os_realloc(live_windows, bytes) : (OsWindow**)os_alloc(bytes);
        if (!grown) return false;
        live_windows = grown;
        live_window_capacity = capacity;
    }
    live_windows[live_window_count++] = window;
    return true;
}

// ---------------------------------------------------------------------------
// Scale: the program's pixels are logical; the window's are N times as many
// each way. Every position and size crosses here.

static i32 forced_scale = 0;  // --scale; 0: from the DPI
static i32 window_scale = 1;  // the factor in use

void os_set_scale(i32 factor) {
    forced_scale = factor >= 1 && factor <= OS_SCALE_MAX ? factor : 0;
    if (forced_scale) window_scale = forced_scale;
}

i32 os_get_scale() { return window_scale; }

i32 win32_scale() { return window_scale; }

// Screen pixels to logical ones, rounding toward minus infinity (monitors left
// of or above the primary one have negative coordinates).
i32 win32_logical(i32 physical) {
    const i32 n = window_scale;
    return physical >= 0 ? physical / n : -((-physical + n - 1) / n);
}

// The window's DPI (its monitor's, for a per-monitor aware process), or the
// system's where the call is missing (Windows before 10, older Wine).
static i32 dpi_of(HWND hwnd) {
    typedef UINT(WINAPI * GetDpiForWindowCall)(HWND);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    GetDpiForWindowCall get_dpi =
        user32 ? (GetDpiForWindowCall)(void*)GetProcAddress(user32, "GetDpiForWindow") : nullptr;
    UINT dpi = hwnd && get_dpi ? get_dpi(hwnd) : 0;
    if (dpi == 0) {
        HDC screen = GetDC(nullptr);
        dpi = screen ? (UINT)GetDeviceCaps(screen, LOGPIXELSX) : 96;
        if (screen) ReleaseDC(nullptr, screen);
    }
    return dpi ? (i32)dpi : 96;
}

static i32 scale_of(HWND hwnd) { return forced_scale ? forced_scale : os_scale_for_dpi(dpi_of(hwnd)); }

static void refresh_geometry(OsWindow* window) {
    HWND hwnd = (HWND)window->handle;
    RECT outer, client;
    if (!GetWindowRect(hwnd, &outer) || !GetClientRect(hwnd, &client)) return;
    POINT origin = {0, 0};
    ClientToScreen(hwnd, &origin);
    const i32 n = window_scale;
    window->window_x = win32_logical(outer.left);
    window->window_y = win32_logical(outer.top);
    window->window_w = (outer.right - outer.left) / n;
    window->window_h = (outer.bottom - outer.top) / n;
    window->client_w = (client.right - client.left) / n;
    window->client_h = (client.bottom - client.top) / n;
    window->client_x = win32_logical(origin.x);
    window->client_y = win32_logical(origin.y);
}

// A borderless window keeps the styles of a framed one that Windows looks at
// for its own moves (WS_THICKFRAME, the minimize and maximize boxes, the system
// menu): Win+arrows, Aero Snap and the task bar's menu then work on it. The
// frame itself is taken away in WM_NCCALCSIZE, so the client is the window.
static const DWORD BORDERLESS_STYLE = WS_POPUP | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

bool win32_under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void win32_style_from_flags(u32 flags, DWORD* style, DWORD* ex_style) {
    if (flags & OS_WINDOW_POPUP_SMALL) *style = WS_POPUP;
    else if (flags & OS_WINDOW_BORDERLESS) *style = BORDERLESS_STYLE;
    else *style = WS_OVERLAPPEDWINDOW;
    if (!(flags & OS_WINDOW_HIDDEN)) *style |= WS_VISIBLE;
    if (flags & OS_WINDOW_TOPMOST) *ex_style |= WS_EX_TOPMOST;
}

// The first window, whose thread's WaitMessage os_wake_window ends. A
// message to the window, not to the thread: a modal loop (a move of the
// window) would drop a thread message.
static HWND wake_target = nullptr;

void os_wake_window() {
    if (wake_target) PostMessageW(wake_target, WM_NULL, 0, 0);  // nothing handles it
}

OsWindow* os_window_create(i32 width, i32 height, Str title, u32 flags) {
    flags &= 0xFFFF;
    win32_load_cursors();
    if (!class_instance) {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW window_class = {};
        window_class.cbSize = sizeof window_class;
        // No CS_DBLCLKS: double clicks are told apart by the layer itself.
        window_class.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
        window_class.lpfnWndProc = win32_window_proc;
        window_class.hInstance = instance;
        window_class.lpszClassName = WINDOW_CLASS_NAME;
        // The program's icon (resource 1), in the task bar's and the title's
        // sizes; none in a build without resources (the test programs).
        window_class.hIcon = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                               GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR);
        window_class.hIconSm =
            (HICON)LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                              GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
        if (!RegisterClassExW(&window_class)) {
            os_print("Tarnwick: the window class could not be registered (error %u)\n", (u32)GetLastError());
            return nullptr;
        }
        class_instance = instance;
    }

    DWORD style = 0, ex_style = 0;
    win32_style_from_flags(flags, &style, &ex_style);
    // Wine's X11 driver asks the X window manager for a border for a thick
    // frame, which then takes its width off the client now and then; Wine has
    // no snapping to gain from it.
    if ((flags & OS_WINDOW_BORDERLESS) && win32_under_wine()) style &= ~(DWORD)WS_THICKFRAME;
    window_scale = scale_of(nullptr);  // the primary monitor's until the window has one
    width *= window_scale;
    height *= window_scale;
    i32 x = CW_USEDEFAULT, y = CW_USEDEFAULT, w, h;
    if (flags & OS_WINDOW_POPUP_SMALL) {
        x = 0;
        y = 0;
        w = 100;
        h = 100;
    } else if (flags & OS_WINDOW_BORDERLESS) {
        w = width;  // no frame: the window is its client
        h = height;
    } else {
        RECT r = {0, 0, width, height};
        AdjustWindowRectEx(&r, style, FALSE, ex_style);
        w = r.right - r.left;
        h = r.bottom - r.top;
    }

    wchar_t* wide_title = title.len > 0 ? win32_utf8_to_wide(title, 0, nullptr) : nullptr;
    HWND hwnd = CreateWindowExW(ex_style, WINDOW_CLASS_NAME, wide_title ? wide_title : L"Window", style, x, y, w, h,
                                nullptr, nullptr, class_instance, nullptr);
    if (wide_title) os_free(wide_title);
    if (!hwnd) {
        os_print("Tarnwick: the window could not be made (error %u)\n", (u32)GetLastError());
        return nullptr;
    }

    OsWindow* window = (OsWindow*)os_alloc_zeroed(sizeof(OsWindow));
    if (!window || !add_live_window(window)) {
        // Without a record in the list the window could never report anything.
        if (window) os_free(window);
        DestroyWindow(hwnd);
        return nullptr;
    }
    window->handle = hwnd;
    if (!wake_target) wake_target = hwnd;
    window->device_context = GetDC(hwnd);
    // Each logical pixel a block of the screen's: nearest pixel, no smoothing.
    SetStretchBltMode((HDC)window->device_context, COLORONCOLOR);
    // Opened on another monitor than the primary one: its factor, same logical size.
    const i32 own = scale_of(hwnd);
    if (own != window_scale && !(flags & OS_WINDOW_POPUP_SMALL)) {
        RECT r;
        GetWindowRect(hwnd, &r);
        const i32 n = window_scale;
        window_scale = own;
        SetWindowPos(hwnd, nullptr, 0, 0, (r.right - r.left) / n * own, (r.bottom - r.top) / n * own,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The back-buffer flag means "the buffer exists" and is set by its creation.
    window->flags = (u16)((flags & ~OS_WINDOW_BACKBUFFER) | OS_WINDOW_ALIVE | OS_WINDOW_FOCUSED);
    // The first WM_NCCALCSIZE came during CreateWindowExW, before the window
    // had its record: ask again, now that the frame can be taken away.
    if (flags & OS_WINDOW_BORDERLESS)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    refresh_geometry(window);
    DragAcceptFiles(hwnd, TRUE);
    if (flags & OS_WINDOW_BACKBUFFER) os_backbuffer_create(window);
    return window;
}

// Messages that were already in the queue at an earlier peek may not end the wait, so drain the
// queue with os_pump_messages first.
void os_wait_for_message() { WaitMessage(); }

// Never blocks and returns how many messages were dispatched, 0 for an empty queue.
// TranslateMessage posts WM_CHAR back to the queue, so typed text is normally delivered within the
// same call.
i32 os_pump_messages() {
    i32 count = 0;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        count++;
    }
    return count;
}

u8 win32_detect_double_click(Win32ButtonPress* last, HWND window, DWORD time, i32 x, i32 y, DWORD double_click_time,
                             i32 limit_w, i32 limit_h) {
    i32 dx = x > last->x ? x - last->x : last->x - x;
    i32 dy = y > last->y ? y - last->y : last->y - y;
    if (last->window == window && time < (DWORD)(last->time + double_click_time) && dx < limit_w && dy < limit_h) {
        last->window = nullptr;  // a third quick click is a single press again
        return 1;
    }
    last->window = window;
    last->time = time;
    last->x = x;
    last->y = y;
    return 0;
}

// Returns the paths one after another, each ending in 0, with one more 0 after the last; the
// caller frees the block with os_free. Dropping C:\a and D:\b gives "C:/a", 0, "D:/b", 0, 0 and a
// count of 2. Null means the list was too large or memory ran out, and the count is then 0.
char* win32_build_drop_list(HDROP drop, i32* count) {
    *count = 0;
    // Index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    // Each UTF-16 unit takes at most 3 UTF-8 bytes (a pair 4 for 2 units),
    // plus one 0 per path and the final 0.
    u64 units = 0;
    for (UINT i = 0; i < n; i++) units += DragQueryFileW(drop, i, nullptr, 0);
    u64 bytes = 4 * units + n + 1;
    // The size is passed on as 32 bits, so a larger total must be refused before the cast cuts it.
    if (bytes > 0xFFFFFFFFu) return nullptr;
    char* list = (char*)os_alloc((u32)bytes);
    if (!list) return nullptr;
    u64 at = 0;
    for (UINT i = 0; i < n; i++) {
        // Ask for the length first and fetch into a buffer that fits, so a long
        // path is never cut (a cut path could name a different file).
        UINT length = DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0) continue;
        // The reported length leaves out the terminating 0, hence the extra unit here and in the
        // fetch below.
        wchar_t* path = (wchar_t*)os_alloc((length + 1) * sizeof(wchar_t));
        if (!path) continue;
        UINT got = DragQueryFileW(drop, i, path, length + 1);
        Str utf8 = got == length ? win32_wide_to_utf8(path, (i32)length, 1) : Str{0, nullptr};
        os_free(path);
        // The 2 reserves room for this path's 0 and the list's final 0. A path that fails is
        // skipped and not counted, so the count matches what is in the list.
        if (!utf8.data || utf8.len == 0 || at + (u64)utf8.len + 2 > bytes) {
            if (utf8.data) os_free((void*)utf8.data);
            continue;
        }
        // Replacing byte by byte is fine in UTF-8, because every byte of a multi-byte character is
        // 0x80 or above and can't equal a backslash.
        for (i64 k = 0; k < utf8.len; k++) list[at + k] = utf8.data[k] == '\\' ? '/' : utf8.data[k];
        at += (u64)utf8.len;
        list[at++] = 0;
        os_free((void*)utf8.data);
        (*count)++;
    }
    list[at] = 0;
    return list;
}

static void close_window(OsWindow* window) {
    window->flags &= (u16)~OS_WINDOW_ALIVE;
    if (window->flags & OS_WINDOW_BACKBUFFER) os_backbuffer_free(window);
    HWND hwnd = (HWND)window->handle;
    if (window->device_context) ReleaseDC(hwnd, (HDC)window->device_context);
    window->device_context = nullptr;
    DestroyWindow(hwnd);  // its own destroy messages find the window no longer alive
    remove_live_window(window);
    // A later window may get the same handle: its first press pairs with none of these.
    for (Win32ButtonPress& press : last_press)
        if (press.window == hwnd) press.window = nullptr;
    send_event(OS_EVENT_WINDOW_CLOSE);
}

static void read_cursor(i32* x, i32* y) {
    POINT p = {0, 0};
    GetCursorPos(&p);
    *x = win32_logical(p.x);
    *y = win32_logical(p.y);
}

static void mouse_button(u16 button, u8 down, HWND hwnd, LPARAM lparam) {
    u8 state = 0;
    if (down) {
        SetCapture(hwnd);
        Win32ButtonPress* last = &last_press[button - OS_BUTTON_LEFT];
        i32 x = (i32)(i16)LOWORD(lparam), y = (i32)(i16)HIWORD(lparam);
        state = win32_detect_double_click(last, hwnd, (DWORD)GetMessageTime(), x, y, GetDoubleClickTime(),
                                          GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK))
                    ? 2
                    : 1;
    } else {
        ReleaseCapture();
    }
    event_record.button.button = button;
    read_cursor(&event_record.button.x, &event_record.button.y);
    event_record.button.state = state;
    send_event(OS_EVENT_MOUSE_BUTTON);
}

// Where the system's own move and resize start (client coordinates): a drag
// there is Windows' drag, with Aero Snap. Empty until the program sets them.
static Rect frame_caption;
static i32 frame_border;
static u8 window_zoomed;  // the system has the window maximized

void os_window_set_frame_areas(OsWindow* window, Rect caption, i32 border) {
    if (!window) return;
    frame_caption = caption;
    frame_border = border > 0 ? border : 0;
}

LRESULT win32_hit_test(OsWindow* window, i32 x, i32 y) {
    const i32 w = window->client_w, h = window->client_h, b = frame_border;
    if (x < 0 || y < 0 || x >= w || y >= h) return HTNOWHERE;
    // A maximized window has no edges to drag.
    if (b > 0 && !IsZoomed((HWND)window->handle)) {
        const bool left = x < b, right = x >= w - b, top = y < b, bottom = y >= h - b;
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    const Rect c = frame_caption;
    if (x >= c.x && y >= c.y && x < c.x + c.w && y < c.y + c.h) return HTCAPTION;
    return HTCLIENT;
}

LRESULT CALLBACK win32_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    OsWindow* window = find_live_window(hwnd);
    // Default handling is the wide one: the class and window are Unicode, and
    // the ANSI handler would read the wide title and text as bytes.
    if (!window || !(window->flags & OS_WINDOW_ALIVE)) return DefWindowProcW(hwnd, message, wparam, lparam);
    event_record.window = window;

    switch (message) {
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_QUIT:
    case WM_NCDESTROY:
        close_window(window);
        if (message == WM_CLOSE) return 0;  // already destroyed
        break;
    case WM_MOVE:
        // A minimized window is parked far off screen: not a place the user chose.
        if (IsIconic(hwnd)) break;
        refresh_geometry(window);
        event_record.move.x = (u32)window->client_x & 0xFFFF;
        event_record.move.y = (u32)window->client_y & 0xFFFF;
        send_event(OS_EVENT_WINDOW_MOVE);
        break;
    case WM_NCCALCSIZE:
        if (!(window->flags & OS_WINDOW_BORDERLESS)) break;
        // No frame: the client is the whole window. Maximized by the system
        // (Win+Up, a drag to the top), the window reaches past the monitor's
        // work area by its frame's width, which stays outside the client.
        // Asked with wparam FALSE (Wine does, following its window manager),
        // lparam is the one rectangle itself.
        if (IsZoomed(hwnd)) {
            MONITORINFO info = {};
            info.cbSize = sizeof info;
            if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) {
                RECT* r = wparam ? &((NCCALCSIZE_PARAMS*)lparam)->rgrc[0] : (RECT*)lparam;
                if (r->left < info.rcWork.left) r->left = info.rcWork.left;
                if (r->top < info.rcWork.top) r->top = info.rcWork.top;
                if (r->right > info.rcWork.right) r->right = info.rcWork.right;
                if (r->bottom > info.rcWork.bottom) r->bottom = info.rcWork.bottom;
            }
        }
        return 0;
    case WM_NCACTIVATE:
        // Without a frame there is nothing to repaint; -1 keeps the system from
        // drawing one (on systems without composition).
        if (window->flags & OS_WINDOW_BORDERLESS) return DefWindowProcW(hwnd, message, wparam, -1);
        break;
    case WM_NCHITTEST:
        if (!(window->flags & OS_WINDOW_BORDERLESS)) break;
        return win32_hit_test(window, win32_logical((i16)LOWORD(lparam)) - window->client_x,
                              win32_logical((i16)HIWORD(lparam)) - window->client_y);
    case 0x02E0: {  // WM_DPICHANGED: moved to a monitor of another DPI, or the user changed it
        const i32 scale = forced_scale ? forced_scale : os_scale_for_dpi((i32)LOWORD(wparam));
        const RECT* suggested = (const RECT*)lparam;
        RECT outer;
        GetWindowRect(hwnd, &outer);
        const i32 n = window_scale;
        window_scale = scale;
        // The same logical size at the new factor, where the system suggests.
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, (outer.right - outer.left) / n * scale,
                     (outer.bottom - outer.top) / n * scale, SWP_NOZORDER | SWP_NOACTIVATE);
        refresh_geometry(window);
        if (window->flags & OS_WINDOW_BACKBUFFER) os_backbuffer_resize(window);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_SIZE:
        if (wparam == SIZE_MINIMIZED) break;  // the size of an icon, not of the window
        // The system maximized or restored the window itself (Win+arrows, Aero
        // Snap, the task bar's menu): the program's mode follows, as it does
        // a window manager's on X11; the new geometry comes right after.
        if (window->flags & OS_WINDOW_BORDERLESS) {
            u8 zoomed = wparam == SIZE_MAXIMIZED ? 1 : 0;
            if (zoomed != window_zoomed) {
                window_zoomed = zoomed;
                event_record.window_state.state = zoomed ? OS_WINDOW_STATE_MAXIMIZED : OS_WINDOW_STATE_NORMAL;
                send_event(OS_EVENT_WINDOW_STATE);
            }
        }
        refresh_geometry(window);
        if (window->flags & OS_WINDOW_BACKBUFFER) os_backbuffer_resize(window);
        event_record.resize.width = (u32)window->client_w & 0xFFFF;
        event_record.resize.height = (u32)window->client_h & 0xFFFF;
        send_event(OS_EVENT_WINDOW_RESIZE);
        break;
    case WM_GETMINMAXINFO:
        if (window->min_w > 0 || window->min_h > 0) {
            // The minimum is a client size; the tracking size is the outer one.
            MINMAXINFO* info = (MINMAXINFO*)lparam;
            RECT outer = {}, client = {};
            GetWindowRect(hwnd, &outer);
            GetClientRect(hwnd, &client);
            i32 frame_w = (outer.right - outer.left) - client.right,
                frame_h = (outer.bottom - outer.top) - client.bottom;
            if (window->min_w > 0) info->ptMinTrackSize.x = window->min_w * window_scale + frame_w;
            if (window->min_h > 0) info->ptMinTrackSize.y = window->min_h * window_scale + frame_h;
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (message == WM_SETFOCUS) window->flags |= OS_WINDOW_FOCUSED;
        else window->flags &= (u16)~OS_WINDOW_FOCUSED;
        event_record.focus.gained = message == WM_SETFOCUS ? 1 : 0;
        send_event(OS_EVENT_FOCUS);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        event_record.key.key = (u16)wparam;
        event_record.key.state = !down ? 0 : (lparam & (1 << 30)) ? 3 : 1;
        send_event(OS_EVENT_KEY);
        // Alt alone would open the system menu and take the keyboard away.
        if (wparam == VK_MENU) return 0;
        break;
    }
    case WM_CHAR:
        if (wparam == 8) break;  // backspace is a key, not text
        event_record.character.code = wparam == 13 ? 10 : (u32)(wparam & 0xFFFF);
        send_event(OS_EVENT_CHAR);
        break;
    case WM_MOUSEMOVE:
        read_cursor(&event_record.mouse.x, &event_record.mouse.y);
        if (window->pointer_flags & 1) {
            send_event(OS_EVENT_MOUSE_MOVE);
        } else {
            window->pointer_flags |= 1;
            send_event(OS_EVENT_MOUSE_ENTER);
            TRACKMOUSEEVENT track = {};
            track.cbSize = sizeof(track);
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = hwnd;
            TrackMouseEvent(&track);
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        mouse_button(OS_BUTTON_LEFT, message == WM_LBUTTONDOWN, hwnd, lparam);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        mouse_button(OS_BUTTON_RIGHT, message == WM_RBUTTONDOWN, hwnd, lparam);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        mouse_button(OS_BUTTON_MIDDLE, message == WM_MBUTTONDOWN, hwnd, lparam);
        break;
    case WM_MOUSEWHEEL:
        read_cursor(&event_record.wheel.x, &event_record.wheel.y);
        event_record.wheel.notches = (i32)(i16)HIWORD(wparam) / WHEEL_DELTA;
        event_record.wheel.horizontal = 0;
        send_event(OS_EVENT_MOUSE_WHEEL);
        break;
    case 0x020E:  // WM_MOUSEHWHEEL: a positive delta is a tilt to the right
        read_cursor(&event_record.wheel.x, &event_record.wheel.y);
        event_record.wheel.notches = (i32)(i16)HIWORD(wparam) / WHEEL_DELTA;
        event_record.wheel.horizontal = 1;
        send_event(OS_EVENT_MOUSE_WHEEL);
        break;
    case WM_DROPFILES: {
        HDROP drop = (HDROP)wparam;
        POINT point = {0, 0};
        DragQueryPoint(drop, &point);
        i32 count = 0;
        char* list = win32_build_drop_list(drop, &count);
        DragFinish(drop);
        if (list) {
            event_record.drop.x = win32_logical(point.x);
            event_record.drop.y = win32_logical(point.y);
            event_record.drop.paths = list;
            event_record.drop.count = count;
            event_record.drop.shift = GetKeyState(VK_SHIFT) < 0 ? 1 : 0;
            send_event(OS_EVENT_DROP_FILES);
            os_free(list);
        }
        return 0;
    }
    case WIN32_MESSAGE_CHOSEN_FILES: {
        char* list = (char*)lparam;
        if (!list) return 0;
        event_record.drop.x = -1;
        event_record.drop.y = -1;
        event_record.drop.paths = list;
        event_record.drop.count = (i32)wparam;
        event_record.drop.shift = 0;  // a choice of files, no folders to walk
        send_event(OS_EVENT_DROP_FILES);
        os_free(list);
        return 0;
    }
    case WM_MOUSELEAVE:
        read_cursor(&event_record.mouse.x, &event_record.mouse.y);
        window->pointer_flags &= (u8)~1;
        send_event(OS_EVENT_MOUSE_LEAVE);
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// ---------------------------------------------------------------------------
// Back buffer.

static void clear_backbuffer(OsWindow* window) {
    window->backbuffer.pixels = nullptr;
    window->backbuffer.capacity = 0;
    window->backbuffer.width = 0;
    window->backbuffer.height = 0;
}

// Meant for a window without pixels, since an existing block would be forgotten and not freed.
void os_backbuffer_create(OsWindow* window) {
    if (!window) return;
    Bitmap* b = &window->backbuffer;
    clear_backbuffer(window);
    window->flags |= OS_WINDOW_BACKBUFFER;
    i32 w = window->client_w > 0 ? window->client_w : 0;
    i32 h = window->client_h > 0 ? window->client_h : 0;
    i32 capacity = bitmap_capacity(w, h);
    // Without memory the buffer stays 0 x 0 with no pixels: painting and
    // presenting then have nothing to touch, and the next size message retries.
    void* pixels = capacity > 0 ? os_alloc((u32)capacity) : nullptr;
    if (!pixels) return;
    b->pixels = (u32*)pixels;
    b->capacity = capacity;
    b->width = w;
    b->height = h;
}

void os_backbuffer_resize(OsWindow* window) {
    if (!window) return;
    Bitmap* b = &window->backbuffer;
    i32 w = window->client_w > 0 ? window->client_w : 0;
    i32 h = window->client_h > 0 ? window->client_h : 0;
    i32 needed = bitmap_capacity(w, h);
    // The block only grows. A smaller window keeps it and changes just width and height, and since
    // rows are as wide as the new width, old pixels no longer line up and the frame has to be
    // painted again.
    if (b->capacity < needed || !b->pixels) {
        void* grown = b->pixels ? os_realloc(b->pixels, (u32)needed) : os_alloc((u32)needed);
        if (!grown) {
            // The buffer flag stays set after this failure, so the next WM_SIZE tries once more.
            if (b->pixels) os_free(b->pixels);
            clear_backbuffer(window);
            return;
        }
        b->pixels = (u32*)grown;
        b->capacity = needed;
    }
    b->width = w;
    b->height = h;
}

void os_backbuffer_free(OsWindow* window) {
    if (!window) return;
    if (window->backbuffer.pixels) os_free(window->backbuffer.pixels);
    clear_backbuffer(window);
    window->flags &= (u16)~OS_WINDOW_BACKBUFFER;
}

void os_backbuffer_present(OsWindow* window, Rect r) {
    if (!window || !(window->flags & OS_WINDOW_ALIVE) || !(window->flags & OS_WINDOW_BACKBUFFER)) return;
    Bitmap* b = &window->backbuffer;
    if (!b->pixels) return;
    // Never let the copy read outside the buffer.
    i32 x0 = r.x > 0 ? r.x : 0, y0 = r.y > 0 ? r.y : 0;
    i32 x1 = r.x + r.w < b->width ? r.x + r.w : b->width;
    i32 y1 = r.y + r.h < b->height ? r.y + r.h : b->height;
    if (x1 <= x0 || y1 <= y0) return;
    r = Rect{x0, y0, x1 - x0, y1 - y0};

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = b->width;
    info.bmiHeader.biHeight = -b->height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The source rectangle is counted from the bottom row even for a top-down
    // bitmap, hence height - y - h.
    const i32 n = window_scale;
    StretchDIBits((HDC)window->device_context, r.x * n, r.y * n, r.w * n, r.h * n, r.x, b->height - r.y - r.h, r.w, r.h,
                  b->pixels, &info, DIB_RGB_COLORS, SRCCOPY);
}
