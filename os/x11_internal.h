// x11_internal.h - state shared by the X11 backend's sources (window, desktop
// services, clipboard, drops). Private: only os/x11_*.cpp include it, and no
// Xlib type leaves these files.
#pragma once

#include "os/os.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

// Per-window data behind OsWindow.handle.
struct X11Window {
    Window xid;
    Window parent;  // as of the event being handled: root, or a window manager's frame
    GC gc;
    XIC ic;
    u8 mapped;  // mapping waits until the program has placed the window
    u8 map_requested;
    u8 placed;                      // the program has given the window a position
    u8 state;                       // OS_WINDOW_STATE_*, as told to or by the window manager
    u8 state_pending;               // our request is on its way: changes until it shows are its steps
    u8 unpainted;                   // the back buffer changed size and the program has not presented it since
    Rect held_expose;               // exposures that wait for that present
    XShmSegmentInfo shm;            // shmaddr set while the back buffer lives in shared memory
    unsigned long geometry_serial;  // request serial of our latest move or resize
    u8 keys_down[256];              // by keycode: detects auto-repeat, released on focus loss
    u16 keys_vk[256];               // the virtual key sent for each held keycode
    u8 buttons_down;                // bit per mouse button 1..3
    u32 last_press_time[3];
    i32 last_press_x[3], last_press_y[3];
};

enum {
    X11_ATOM_WM_PROTOCOLS,
    X11_ATOM_WM_DELETE_WINDOW,
    X11_ATOM_NET_WM_PING,
    X11_ATOM_NET_WM_NAME,
    X11_ATOM_NET_WM_PID,
    X11_ATOM_NET_WM_STATE,
    X11_ATOM_NET_WM_STATE_ABOVE,
    X11_ATOM_NET_WM_STATE_MAXIMIZED_VERT,
    X11_ATOM_NET_WM_STATE_MAXIMIZED_HORZ,
    X11_ATOM_NET_WM_STATE_FULLSCREEN,
    X11_ATOM_NET_WORKAREA,
    X11_ATOM_NET_CURRENT_DESKTOP,
    X11_ATOM_NET_SUPPORTING_WM_CHECK,
    X11_ATOM_NET_ACTIVE_WINDOW,
    X11_ATOM_MOTIF_WM_HINTS,
    X11_ATOM_UTF8_STRING,
    X11_ATOM_CLIPBOARD,
    X11_ATOM_TARGETS,
    X11_ATOM_TIMESTAMP,
    X11_ATOM_MULTIPLE,
    X11_ATOM_TEXT,
    X11_ATOM_INCR,
    X11_ATOM_ATOM_PAIR,
    X11_ATOM_TARNWICK_CLIPBOARD,  // our property for clipboard conversions
    X11_ATOM_TARNWICK_DROP,       // our property for dropped data
    X11_ATOM_TARNWICK_TIME,       // zero-length property change to learn the server time
    X11_ATOM_XDND_AWARE,
    X11_ATOM_XDND_ENTER,
    X11_ATOM_XDND_POSITION,
    X11_ATOM_XDND_STATUS,
    X11_ATOM_XDND_LEAVE,
    X11_ATOM_XDND_DROP,
    X11_ATOM_XDND_FINISHED,
    X11_ATOM_XDND_SELECTION,
    X11_ATOM_XDND_TYPE_LIST,
    X11_ATOM_XDND_ACTION_COPY,
    X11_ATOM_TEXT_URI_LIST,
    X11_ATOM_COUNT
};

struct X11State {
    Display* display;
    int screen;
    Window root;
    Visual* visual;
    int depth;
    Colormap colormap;
    u8 has_shm;
    XIM im;
    Atom atoms[X11_ATOM_COUNT];
    Window helper;   // unmapped window that owns the clipboard and receives conversions
    Time last_time;  // server time of the latest event that carried one
    int last_error;  // error code seen by our handler, 0 when none

    OsWindow** windows;  // live windows
    i32 window_count;
    i32 window_capacity;

    OsEventCallback callback;
    OsEvent event;

    // The scale factor (os.h): the windows' and monitors' geometry in the
    // OsWindow and OsMonitor records is logical, the server's is scale times it.
    i32 scale;
    i32 forced_scale;  // --scale; 0: from GDK_SCALE or Xft.dpi
};

extern X11State x11;

// A server coordinate in logical pixels (rounding toward minus infinity).
inline i32 x11_logical(i32 physical) {
    const i32 n = x11.scale > 0 ? x11.scale : 1;
    return physical >= 0 ? physical / n : -((-physical + n - 1) / n);
}
inline i32 x11_physical(i32 logical) { return logical * (x11.scale > 0 ? x11.scale : 1); }
// The factor for this display: GDK_SCALE when it holds a whole factor, else
// from Xft.dpi in the X resources (96 when unset), through os_scale_for_dpi.
i32 x11_scale_from(const char* gdk_scale, const char* resources);

// Opens the display on first use; false (after printing why) when there is none.
bool x11_open_display();
OsWindow* x11_find_window(Window xid);
void x11_dispatch(OsWindow* window);  // hands x11.event to the callback, if any
bool x11_wm_running();
void x11_map_if_needed(OsWindow* window);
// WM_NORMAL_HINTS from the window's geometry, placement and minimum size.
void x11_set_normal_hints(OsWindow* window);
// _NET_WM_STATE before mapping: always on top and the window mode.
void x11_write_wm_state(OsWindow* window);
// _NET_WM_STATE changed: reports a mode the window manager chose itself.
void x11_wm_state_changed(OsWindow* window);
// Waits up to timeout_ms for an event that predicate accepts, serving the
// clipboard's requests meanwhile and leaving every other event queued.
bool x11_wait_for_event(XEvent* out, int timeout_ms, Bool (*predicate)(Display*, XEvent*, XPointer), XPointer arg);
// Limits of one transfer from another program (a drop's file list, clipboard
// text): a peer that sends more, or for longer, is cut off.
enum { X11_TRANSFER_MAX_BYTES = 64 << 20, X11_TRANSFER_MAX_MS = 5000 };
// Reads a whole property (deleting it); INCR transfers are followed to the end.
// Returns an os_alloc block with a terminating 0, or null. *type gets the type.
// Past the transfer limits it returns null, sets *cut_off and says on standard
// output that the `what` ("clipboard text") was cut off.
char* x11_read_property(Window window, Atom property, i64* size, Atom* type, const char* what, u8* cut_off);

// Cursors (x11_desktop.cpp).
void x11_load_cursors();
void x11_apply_cursor(OsWindow* window);

// Takes a new client rectangle; reports moves and resizes to the callback.
void x11_set_geometry(OsWindow* window, i32 x, i32 y, i32 w, i32 h);

// Clipboard (x11_clipboard.cpp). wants: the event belongs to the clipboard
// (requests to our owner, deletions by INCR requestors); handle: serves it and
// returns true, or returns false for events that are not the clipboard's.
bool x11_clipboard_wants_event(XEvent* ev);
bool x11_clipboard_handle_event(XEvent* ev);

// Drops (x11_drop.cpp).
// The file chooser's thread (x11_file_chooser.cpp): the pipe the event wait
// polls beside the display (-1 while no dialog is open), and the delivery of
// its answer as a drop, made by the pump.
int x11_chooser_wake_fd();
void x11_chooser_deliver();

bool x11_drop_handle_client_message(OsWindow* window, XClientMessageEvent* ev);
bool x11_drop_handle_selection_notify(OsWindow* window, XSelectionEvent* ev);
