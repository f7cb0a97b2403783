// headless.h - the window backend without a window system, for tests and the
// script runner.
//
// The "screen" is a list of monitors (by default one 1920 x 1080 monitor at
// (0, 0) with the work area (0, 0, 1920, 1040)). Windows are records only: the
// backend keeps their geometry, presents the back buffer into an image that
// tests can read, and delivers events that tests push into a queue.
//
// Event flow: the headless_push_* functions append to a queue; os_pump_messages
// hands every queued event to the installed callback, in order, exactly like a
// system message pump. Window placement (os_window_set_rect and friends) calls
// the callback synchronously with OS_EVENT_WINDOW_MOVE / OS_EVENT_WINDOW_RESIZE
// before it returns, as the system does.
//
// Pointer: the backend keeps the pointer's screen position. The push functions
// take CLIENT coordinates of the current window (where a person would point)
// and convert them with the window's client origin at the time of the push.
// The first move into the client area after the pointer was outside delivers
// OS_EVENT_MOUSE_ENTER followed by OS_EVENT_MOUSE_MOVE (a real pointer crossing
// the edge sends several motion messages); a move out of the client area while
// no button is held delivers OS_EVENT_MOUSE_LEAVE once. While a button is held
// the window has the pointer captured, so moves outside still give MOVE.
//
// The window manager's own moves and resizes are queued by
// headless_push_system_rect and reach the program when pumped, like any
// system message; a size limit (wm_max_w/h) imitates one that refuses sizes.
//
// Minimizing only sets `minimized` and takes the focus away; the geometry stays.
// Gaining focus (headless_push_focus(1)) ends the minimized state.
//
// Everything the backend does is recorded in the global `headless` below.
// headless_reset() puts it back to a fresh state (call it between tests).
#pragma once

#include "os/os.h"

struct HeadlessRects {
    i32 count;
    i32 capacity;
    Rect* items;
};

struct HeadlessState {
    OsWindow* window;          // the last window created, null before
    char title[64];            // its title as given (cut to fit), "Window" for an empty one
    u32 create_flags;          // the flags os_window_create was given
    HeadlessRects presents;    // every rectangle os_backbuffer_present copied, in order
    Bitmap screen;             // the window's pixels as presented (the back buffer's size times scale)
    i32 pointer_x, pointer_y;  // screen position
    u8 pointer_inside;
    u8 buttons_held;   // bit 0 left, 1 middle, 2 right (mouse capture)
    u8 cursor;         // last id given to os_set_cursor below 32 (0: hidden)
    i32 cursor_calls;  // os_set_cursor calls with an id below 32
    u8 minimized;
    i32 topmost_changes;  // times the window entered or left the topmost band
    i32 set_rect_calls;
    i32 set_position_calls;
    i32 center_calls;
    i32 events_dropped;  // pumped while no callback or no live window
    i32 waits;           // os_wait_for_message calls
    u8 clipboard_has_text;
    i64 clipboard_len;
    char* clipboard;      // clipboard_len bytes and a 0; valid while clipboard_has_text
    u8 fail_next_window;  // set by a test: the next os_window_create returns null
    u8 window_state;      // last OS_WINDOW_STATE_* given to os_window_set_state
    i32 state_changes;    // os_window_set_state calls that changed it
    // A window manager that refuses sizes: with a limit set (0: none), a client
    // size the program asks for beyond it is granted at first, as X11 reports a
    // request, and then cut to the limit by a queued system resize.
    i32 wm_max_w, wm_max_h;
    // The file chooser: how often it was opened, and what it answers (set by
    // a test with headless_set_chooser_answer; none: it is closed unchosen).
    i32 chooser_opens;
    char* chooser_answer;  // 0-separated paths and one more 0, or null
    i32 chooser_answer_count;
    u8 chooser_none;  // set by a test: the desktop has no chooser
    // The scale factor (os_set_scale; 1 after a reset): the window and every
    // coordinate stay logical, and `screen` holds each presented pixel as a
    // scale x scale block, as a screen of that DPI would show it.
    i32 scale;
};

extern HeadlessState headless;

// Frees what the backend holds and returns to the default monitor, an empty
// queue, no window, no callback, an empty clipboard.
void headless_reset();

// Replaces the monitor list by one monitor (screen rectangle and work area).
// Call before the program first asks for the monitors.
void headless_set_monitor(Rect screen, Rect work_area);
// Appends a further monitor to the list (after headless_set_monitor).
void headless_add_monitor(Rect screen, Rect work_area);

// Queue. Coordinates are client pixels of the current window (see above).
void headless_push_mouse_move(i32 x, i32 y);
void headless_push_button(u16 button, u8 state);   // at the pointer; state 0 up, 1 down, 2 double
void headless_push_wheel(i32 notches);             // at the pointer
void headless_push_wheel_horizontal(i32 notches);  // at the pointer; positive is to the right
void headless_push_key(u16 key, u8 state);         // virtual-key code; state 0 up, 1 down, 3 repeat
void headless_push_char(u32 code);
// Paths as given (use '/' separators); delivered as the 0-separated list of os.h.
void headless_push_drop(const char* const* paths, i32 count);
// What the file chooser answers from now on: these paths, queued as a drop
// when it opens (count 0: the user closes it without a choice).
void headless_set_chooser_answer(const char* const* paths, i32 count);
void headless_push_focus(u8 gained);  // gaining focus also ends minimized state
void headless_push_close();           // the system's close command
// The window manager or the user moves and sizes the window (Alt-drag,
// tiling, resize keys): the new client rectangle in screen pixels. Delivered
// as the system does, a move and a resize event for what changed.
void headless_push_system_rect(Rect client);
// The window manager changes the window's mode itself (OS_WINDOW_STATE_*); push
// the rectangle it gives with headless_push_system_rect after this.
void headless_push_system_state(u8 state);
i32 headless_queue_count();

// Clipboard as another program would change it.
void headless_set_clipboard(Str text);
void headless_set_clipboard_non_text();  // e.g. an image: no text to read

// Client origin of the current window, or (0, 0) without one.
i32 headless_client_x();
i32 headless_client_y();
