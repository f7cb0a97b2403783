// x11_desktop.cpp - monitors, window placement and cursors on an X server.
//
// Monitors come from RandR (1.5 monitors, else 1.3 CRTCs, else the whole
// screen); the work area is the window manager's _NET_WORKAREA cut to the
// monitor. Placement needs no window manager; always on top and minimize do.
#include "base/geometry.h"
#include "os/x11_internal.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <string.h>

// Stays null until a first monitor is added. x11_enumerate_monitors also takes a non-null list as
// the sign that its work is done.
static OsMonitor* x11_monitors;
static i32 x11_monitor_count;
static i32 x11_monitor_capacity;

static Cursor* x11_cursors;  // 32 entries; 0 hides the pointer
static Cursor x11_hidden_cursor;
// The id last set, kept apart from the windows so that x11_apply_cursor can give a window the
// current cursor at any time.
static u8 x11_cursor_id = OS_CURSOR_ARROW;

// ---------------------------------------------------------------------------
// Monitors

static Str x11_copy_name(const char* name) {
    // A null name gives an empty, zero-terminated string; only a failed allocation gives a null
    // pointer. The copy is needed because callers release the Xlib string or structure that holds
    // the name soon afterwards.
    i64 len = name ? (i64)strlen(name) : 0;
    char* block = (char*)os_alloc((u32)len + 1);
    if (!block) return Str{0, nullptr};
    if (len) memcpy(block, name, (size_t)len);
    block[len] = 0;
    return Str{len, block};
}

// Appends one monitor with defaults: work area equal to the whole monitor, 60 Hz, no flags and no
// name. The returned pointer is good only until the next call, since growing the array may move
// it. Coordinates are server pixels.
static OsMonitor* x11_add_monitor(i32 x, i32 y, i32 w, i32 h) {
    if (x11_monitor_count == x11_monitor_capacity) {
        // Capacity goes 8, 16, 32 and so on. If growing fails, the old array and its count are
        // left as they were, so the monitors found so far stay usable.
        i32 capacity = x11_monitor_capacity ? x11_monitor_capacity * 2 : 8;
        OsMonitor* grown = x11_monitors ? (OsMonitor*)os_realloc(x11_monitors, (u32)capacity * sizeof(OsMonitor))
                                        : (OsMonitor*)os_alloc((u32)capacity * sizeof(OsMonitor));
        if (!grown) return nullptr;
        x11_monitors = grown;
        x11_monitor_capacity = capacity;
    }
    OsMonitor* m = &x11_monitors[x11_monitor_count++];
    memset(m, 0, sizeof(*m));
    m->monitor = Rect{x, y, w, h};
    m->work_area = m->monitor;
    m->refresh_rate = 60;
    return m;
}

// Refresh rate is the pixel clock divided by the pixels in a whole frame, blanking included,
// rounded to the nearest integer. With a clock of 148500000 and totals of 2200 by 1125, that is
// 148500000 / 2475000 = 60. An unknown mode, zero totals or a result of 1 or less gives 60.
static i32 x11_mode_rate(XRRScreenResources* resources, RRMode id) {
    for (int i = 0; i < resources->nmode; i++) {
        XRRModeInfo* mode = &resources->modes[i];
        if (mode->id != id) continue;
        if (mode->hTotal == 0 || mode->vTotal == 0) return 60;
        i32 rate = (i32)((double)mode->dotClock / ((double)mode->hTotal * (double)mode->vTotal) + 0.5);
        return rate <= 1 ? 60 : rate;
    }
    return 60;
}

// The refresh rate of the CRTC that shows the given output, if any.
static i32 x11_output_rate(XRRScreenResources* resources, RROutput output) {
    // The RandR 1.5 path goes on without screen resources and passes null here, so that case has
    // to yield the default rate.
    if (!resources) return 60;
    XRROutputInfo* info = XRRGetOutputInfo(x11.display, resources, output);
    if (!info) return 60;
    i32 rate = 60;
    // An output without a CRTC is showing nothing and has no mode to measure.
    if (info->crtc) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(x11.display, resources, info->crtc);
        if (crtc) {
            rate = x11_mode_rate(resources, crtc->mode);
            XRRFreeCrtcInfo(crtc);
        }
    }
    XRRFreeOutputInfo(info);
    return rate;
}

// Fills the list from RandR, or leaves it empty when the extension is absent or too old;
// x11_enumerate_monitors then falls back to the whole screen.
static void x11_enumerate_randr() {
    Display* d = x11.display;
    int event_base, error_base, major = 0, minor = 0;
    if (!XRRQueryExtension(d, &event_base, &error_base) || !XRRQueryVersion(d, &major, &minor)) return;
    // Version 1.3 brought both the "current" resources query, which reads what the server already
    // knows without probing the hardware, and the primary output query used further down.
    if (major < 1 || (major == 1 && minor < 3)) return;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(d, x11.root);

    if (major > 1 || minor >= 5) {
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(d, x11.root, True, &count);
        // The primary monitor comes first: it is the one the program places itself on.
        for (int pass = 0; pass < 2 && monitors; pass++) {
            for (int i = 0; i < count; i++) {
                XRRMonitorInfo* info = &monitors[i];
                // Pass 0 lets through only primary monitors and pass 1 only the others, so each
                // entry is added at most once. Entries without an area are dropped in both passes.
                if ((pass == 0) != (info->primary != 0) || info->width < 1 || info->height < 1) continue;
                OsMonitor* m = x11_add_monitor(info->x, info->y, info->width, info->height);
                if (!m) break;
                if (info->primary) m->flags |= OS_MONITOR_PRIMARY;
                char* name = XGetAtomName(d, info->name);
                m->device_name = x11_copy_name(name);
                if (name) XFree(name);
                // A monitor can span several outputs; the first one stands for all of them.
                if (info->noutput > 0) m->refresh_rate = x11_output_rate(resources, info->outputs[0]);
                // The handle is the monitor's name atom here but an output id in the CRTC path
                // below, so its meaning depends on which path filled the list.
                m->handle = (void*)(uintptr_t)info->name;
            }
        }
        if (monitors) XRRFreeMonitors(monitors);
        // With nothing added, control goes on to the CRTC path, which still needs the resources;
        // that is why they are released only on this early return.
        if (x11_monitor_count > 0) {
            if (resources) XRRFreeScreenResources(resources);
            return;
        }
    }

    if (!resources) return;
    RROutput primary = XRRGetOutputPrimary(d, x11.root);
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < resources->noutput; i++) {
            // If the server names no primary output, pass 0 matches nothing and pass 1 adds the
            // outputs in server order, none of them flagged primary.
            bool is_primary = resources->outputs[i] == primary;
            if ((pass == 0) != is_primary) continue;
            XRROutputInfo* output = XRRGetOutputInfo(d, resources, resources->outputs[i]);
            if (!output) continue;
            // A connected output without a CRTC is switched off and covers no part of the screen.
            if (output->connection == RR_Connected && output->crtc) {
                XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, resources, output->crtc);
                if (crtc && crtc->mode && crtc->width > 0 && crtc->height > 0) {
                    OsMonitor* m = x11_add_monitor(crtc->x, crtc->y, (i32)crtc->width, (i32)crtc->height);
                    if (m) {
                        if (is_primary) m->flags |= OS_MONITOR_PRIMARY;
                        m->device_name = x11_copy_name(output->name);
                        m->refresh_rate = x11_mode_rate(resources, crtc->mode);
                        m->handle = (void*)(uintptr_t)resources->outputs[i];
                    }
                }
                if (crtc) XRRFreeCrtcInfo(crtc);
            }
            XRRFreeOutputInfo(output);
        }
    }
    XRRFreeScreenResources(resources);
}

// The window manager's work area of the current desktop, if it publishes one.
static bool x11_read_work_area(Rect* out) {
    Display* d = x11.display;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Desktop 0 is assumed when the window manager does not publish a current desktop.
    long desktop = 0;
    if (XGetWindowProperty(d, x11.root, x11.atoms[X11_ATOM_NET_CURRENT_DESKTOP], 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 1) {
        desktop = *(long*)data;  // format-32 properties come back as C longs
    }
    if (data) XFree(data);
    // Cleared so that the second XFree below cannot release the first reply again if the next
    // query returns no data.
    data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, x11.root, x11.atoms[X11_ATOM_NET_WORKAREA], 0, 1024, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
        long* values = (long*)data;
        // The property holds four values (x, y, width, height) per desktop. Desktop 2 needs 2 * 4
        // + 4 = 12 values; if the window manager published only 4, the first rectangle is used
        // instead.
        if (desktop < 0 || (unsigned long)(desktop * 4 + 4) > count) desktop = 0;
        if (count >= 4) {
            *out = Rect{(i32)values[desktop * 4], (i32)values[desktop * 4 + 1], (i32)values[desktop * 4 + 2],
                        (i32)values[desktop * 4 + 3]};
            found = out->w > 0 && out->h > 0;
        }
    }
    if (data) XFree(data);
    return found;
}

// Builds the list once, in server pixels; later calls return at the first test. The steps are
// ordered: the monitors must exist before the work area can be cut to them.
static void x11_enumerate_monitors() {
    if (x11_monitors) return;
    if (!x11_open_display()) {
        // Callers read the first monitor unconditionally; without a display
        // (window creation then fails) they get a plain screen-sized one.
        OsMonitor* m = x11_add_monitor(0, 0, 1920, 1080);
        if (m) m->flags |= OS_MONITOR_PRIMARY;
        return;
    }
    x11_enumerate_randr();
    if (x11_monitor_count == 0) {
        // No usable RandR answer: the whole screen is one monitor.
        OsMonitor* m =
            x11_add_monitor(0, 0, DisplayWidth(x11.display, x11.screen), DisplayHeight(x11.display, x11.screen));
        if (!m) return;
        m->flags |= OS_MONITOR_PRIMARY;
        m->device_name = x11_copy_name("screen");
    }
    Rect work;
    if (x11_read_work_area(&work)) {
        // One rectangle over all monitors: each keeps its own part of it.
        for (i32 i = 0; i < x11_monitor_count; i++) {
            // A work area of 3840x1050 at the origin over two 1920x1080 monitors side by side
            // gives each one 1920x1050 at its own x. A monitor that the work area does not touch
            // keeps its full rectangle.
            Rect r = rect_intersect(work, x11_monitors[i].monitor);
            if (r.w > 0 && r.h > 0) x11_monitors[i].work_area = r;
        }
    }
}

// The list keeps server pixels; each call gives it in logical ones.
static Rect* x11_physical_rects = nullptr;

// Returns the shared list itself, not a copy; the caller must not free it. At scale 1 server
// pixels and logical ones are the same, so nothing is converted.
OsMonitor* os_get_monitors() {
    x11_enumerate_monitors();
    if (!x11_monitors || x11.scale <= 1) return x11_monitors;
    // The server rectangles are saved before the first conversion overwrites them, two per
    // monitor: the monitor at 2 * i and its work area at 2 * i + 1. Converting from the list
    // itself would shrink it again on each call: at scale 2 a width of 3840 would become 1920,
    // then 960.
    if (!x11_physical_rects && x11_monitor_count > 0) {
        x11_physical_rects = (Rect*)os_alloc((u32)x11_monitor_count * 2 * (u32)sizeof(Rect));
        if (!x11_physical_rects) return x11_monitors;
        for (i32 i = 0; i < x11_monitor_count; i++) {
            x11_physical_rects[2 * i] = x11_monitors[i].monitor;
            x11_physical_rects[2 * i + 1] = x11_monitors[i].work_area;
        }
    }
    const i32 n = x11.scale;
    for (i32 i = 0; x11_physical_rects && i < x11_monitor_count; i++) {
        const Rect m = x11_physical_rects[2 * i], w = x11_physical_rects[2 * i + 1];
        // Sizes are divided with the remainder cut off: 2561 server pixels at scale 2 become 1280
        // logical ones.
        x11_monitors[i].monitor = Rect{x11_logical(m.x), x11_logical(m.y), m.w / n, m.h / n};
        x11_monitors[i].work_area = Rect{x11_logical(w.x), x11_logical(w.y), w.w / n, w.h / n};
    }
    return x11_monitors;
}

i32 os_get_monitor_count() {
    x11_enumerate_monitors();
    return x11_monitor_count;
}

// ---------------------------------------------------------------------------
// Placement

static bool x11_alive(OsWindow* window) { return window && (window->flags & OS_WINDOW_ALIVE) && x11.display; }

// Takes the outer rectangle in logical pixels, raises an empty or negative size to 1, and converts
// to server pixels only for the request and for x11_set_geometry.
static void x11_place(OsWindow* window, i32 x, i32 y, i32 w, i32 h) {
    X11Window* xw = (X11Window*)window->handle;
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    // Configure events made before the server sees this request are stale.
    xw->geometry_serial = NextRequest(x11.display);
    xw->placed = 1;
    x = x11_physical(x), y = x11_physical(y), w = x11_physical(w), h = x11_physical(h);
    XMoveResizeWindow(x11.display, xw->xid, x, y, (unsigned)w, (unsigned)h);
    // The move and size reach the program inside this call, as on Win32.
    x11_set_geometry(window, x, y, w, h);
    if (!xw->map_requested && x11_alive(window)) x11_set_normal_hints(window);
    XFlush(x11.display);
}

void os_window_set_rect(OsWindow* window, i32 x, i32 y, i32 w, i32 h, u8 client) {
    if (!x11_alive(window)) return;
    // The caller gave the client area, so the frame is added by comparing the two known
    // rectangles. With the window at x 100 and its client area at x 104, a wanted client x of 200
    // becomes a window x of 196; the width grows by the difference between both widths.
    if (client) {
        x += window->window_x - window->client_x;
        y += window->window_y - window->client_y;
        w += window->window_w - window->client_w;
        h += window->window_h - window->client_h;
    }
    x11_place(window, x, y, w, h);
}

void os_window_set_position(OsWindow* window, i32 x, i32 y, u8 client) {
    if (!x11_alive(window)) return;
    if (client) {
        x += window->window_x - window->client_x;
        y += window->window_y - window->client_y;
    }
    x11_place(window, x, y, window->window_w, window->window_h);
}

void os_window_center(OsWindow* window) {
    if (!x11_alive(window)) return;
    OsMonitor* m = os_get_monitors();
    if (!m) return;
    // Centred in the work area's size, without its origin, like the Win32 layer.
    i32 x = m->work_area.w / 2 - window->window_w / 2;
    // Both operands are logical pixels: a work area height of 1040 and a window height of 600 give
    // 520 - 300 = 220. A window taller than the work area gets a negative y.
    i32 y = m->work_area.h / 2 - window->window_h / 2;
    x11_place(window, x, y, window->window_w, window->window_h);
}

// Asks the window manager to add (1) or remove (0) one or two _NET_WM_STATE atoms.
static void x11_send_wm_state(OsWindow* window, long action, Atom first, Atom second) {
    X11Window* xw = (X11Window*)window->handle;
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = xw->xid;
    ev.xclient.message_type = x11.atoms[X11_ATOM_NET_WM_STATE];
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = action;
    ev.xclient.data.l[1] = (long)first;
    ev.xclient.data.l[2] = (long)second;
    ev.xclient.data.l[3] = 1;  // from a normal application
    // The message goes to the root window with the substructure masks because that is where the
    // window manager listens; it decides whether to change the state. A second atom of None means
    // there is only one to change.
    XSendEvent(x11.display, x11.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(x11.display);
}

// Writes the property directly, replacing the whole list, from the topmost flag and the wanted
// state. Once a window is managed, changes go through x11_send_wm_state instead.
void x11_write_wm_state(OsWindow* window) {
    X11Window* xw = (X11Window*)window->handle;
    // Three places are enough: topmost takes one, and maximized (two atoms) and fullscreen (one)
    // exclude each other.
    Atom atoms[3];
    int count = 0;
    if (window->flags & OS_WINDOW_TOPMOST) atoms[count++] = x11.atoms[X11_ATOM_NET_WM_STATE_ABOVE];
    if (xw->state == OS_WINDOW_STATE_MAXIMIZED) {
        atoms[count++] = x11.atoms[X11_ATOM_NET_WM_STATE_MAXIMIZED_VERT];
        atoms[count++] = x11.atoms[X11_ATOM_NET_WM_STATE_MAXIMIZED_HORZ];
    } else if (xw->state == OS_WINDOW_STATE_FULLSCREEN) {
        atoms[count++] = x11.atoms[X11_ATOM_NET_WM_STATE_FULLSCREEN];
    }
    XChangeProperty(x11.display, xw->xid, x11.atoms[X11_ATOM_NET_WM_STATE], XA_ATOM, 32, PropModeReplace,
                    (unsigned char*)atoms, count);
}

void os_window_set_state(OsWindow* window, u8 state) {
    if (!x11_alive(window) || state > OS_WINDOW_STATE_FULLSCREEN) return;
    X11Window* xw = (X11Window*)window->handle;
    u8 old = xw->state;
    if (old == state) return;
    // Stored before the window manager answers, so that x11_wm_state_changed recognizes the
    // program's own request when it comes back and sends no event for it.
    xw->state = state;
    if (!xw->map_requested) return;  // written into _NET_WM_STATE when the window is mapped
    xw->state_pending = 1;
    // Leave the old state first, so the window manager never holds both.
    Atom* a = x11.atoms;
    if (old == OS_WINDOW_STATE_MAXIMIZED)
        x11_send_wm_state(window, 0, a[X11_ATOM_NET_WM_STATE_MAXIMIZED_VERT], a[X11_ATOM_NET_WM_STATE_MAXIMIZED_HORZ]);
    else if (old == OS_WINDOW_STATE_FULLSCREEN) x11_send_wm_state(window, 0, a[X11_ATOM_NET_WM_STATE_FULLSCREEN], None);
    if (state == OS_WINDOW_STATE_MAXIMIZED)
        x11_send_wm_state(window, 1, a[X11_ATOM_NET_WM_STATE_MAXIMIZED_VERT], a[X11_ATOM_NET_WM_STATE_MAXIMIZED_HORZ]);
    else if (state == OS_WINDOW_STATE_FULLSCREEN)
        x11_send_wm_state(window, 1, a[X11_ATOM_NET_WM_STATE_FULLSCREEN], None);
}

// Reads the property back and tells the program only about changes it did not ask for. Going from
// maximized to fullscreen, the property may first read as normal: that differs from the wanted
// state while state_pending is set, so it is ignored. When fullscreen appears it matches, and only
// the pending mark is cleared.
void x11_wm_state_changed(OsWindow* window) {
    X11Window* xw = (X11Window*)window->handle;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x11.display, xw->xid, x11.atoms[X11_ATOM_NET_WM_STATE], 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) != Success) {
        return;
    }
    // A missing property also counts as success, without data, and so reads as the normal state.
    bool vert = false, horz = false, full = false;
    if (data && format == 32) {
        const long* atoms = (const long*)data;
        for (unsigned long i = 0; i < count; i++) {
            Atom a = (Atom)atoms[i];
            vert = vert || a == x11.atoms[X11_ATOM_NET_WM_STATE_MAXIMIZED_VERT];
            horz = horz || a == x11.atoms[X11_ATOM_NET_WM_STATE_MAXIMIZED_HORZ];
            full = full || a == x11.atoms[X11_ATOM_NET_WM_STATE_FULLSCREEN];
        }
    }
    if (data) XFree(data);
    // Fullscreen wins if both modes are listed, and a window maximized in one direction only
    // counts as normal.
    u8 state = full ? OS_WINDOW_STATE_FULLSCREEN : vert && horz ? OS_WINDOW_STATE_MAXIMIZED : OS_WINDOW_STATE_NORMAL;
    if (state == xw->state) {
        xw->state_pending = 0;  // what the program asked for, or what it knows already
        return;
    }
    // Leaving one mode for another takes the window manager two steps; the
    // one between is not the user's choice.
    if (xw->state_pending) return;
    // The new state is stored before the event goes out, so a handler that calls
    // os_window_set_state is compared against the state it has just been told.
    xw->state = state;
    x11.event.type = OS_EVENT_WINDOW_STATE;
    x11.event.window_state.state = state;
    x11_dispatch(window);
}

// The program moves and sizes the window itself here (os.h).
void os_window_set_frame_areas(OsWindow*, Rect, i32) {}

void os_window_set_min_size(OsWindow* window, i32 width, i32 height) {
    if (!x11_alive(window)) return;
    // Zero or a negative value removes the minimum in that direction.
    window->min_w = width > 0 ? width : 0;
    window->min_h = height > 0 ? height : 0;
    x11_set_normal_hints(window);
    XFlush(x11.display);
}

void os_window_set_topmost(OsWindow* window, u8 on) {
    if (!x11_alive(window)) return;
    X11Window* xw = (X11Window*)window->handle;
    bool is_on = (window->flags & OS_WINDOW_TOPMOST) != 0;
    // Any nonzero value means on, so it is reduced to a bool before the comparison; a repeated
    // call sends nothing.
    if ((on != 0) == is_on) return;
    if (on) window->flags |= OS_WINDOW_TOPMOST;
    else window->flags &= (u16)~OS_WINDOW_TOPMOST;
    if (!xw->map_requested) return;  // the state goes into _NET_WM_STATE when the window is mapped
    x11_send_wm_state(window, on ? 1 : 0, x11.atoms[X11_ATOM_NET_WM_STATE_ABOVE], None);
}

void os_window_set_minimized(OsWindow* window, u8 minimize) {
    if (!x11_alive(window)) return;
    X11Window* xw = (X11Window*)window->handle;
    if (minimize) {
        XIconifyWindow(x11.display, xw->xid, x11.screen);
    } else {
        // Mapping brings the window back from its icon and raises it; the message that follows
        // asks the window manager to make it active as well.
        XMapRaised(x11.display, xw->xid);
        XEvent ev = {};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = xw->xid;
        ev.xclient.message_type = x11.atoms[X11_ATOM_NET_ACTIVE_WINDOW];
        ev.xclient.format = 32;
        // Marks the request as coming from a normal application. The time after it lets the window
        // manager judge whether the request is newer than the user's last action elsewhere.
        ev.xclient.data.l[0] = 1;
        ev.xclient.data.l[1] = (long)x11.last_time;
        XSendEvent(x11.display, x11.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    }
    XFlush(x11.display);
}

// ---------------------------------------------------------------------------
// Cursors

void x11_load_cursors() {
    if (!x11.display) return;
    struct CursorName {
        const char* theme;
        unsigned int font_shape;
    };
    // Indexed by cursor id, so the order here must follow the OS_CURSOR_ values. The first field
    // is the name looked up in the cursor theme, the second the shape from the X cursor font used
    // when the theme has none.
    static const CursorName names[OS_CURSOR_COUNT] = {
        {nullptr, 0},
        {"default", XC_left_ptr},
        {"pointer", XC_hand2},
        {"text", XC_xterm},
        {"all-scroll", XC_fleur},
        {"ew-resize", XC_sb_h_double_arrow},
        {"ns-resize", XC_sb_v_double_arrow},
        {"nwse-resize", XC_top_left_corner},
        {"nesw-resize", XC_top_right_corner},
    };
    // Zeroed, with 32 places to match the range check in os_set_cursor: an id below 32 that has no
    // cursor finds 0 and hides the pointer instead of reading past the table.
    Cursor* table = (Cursor*)os_alloc_zeroed(32 * sizeof(Cursor));
    if (!table) return;
    // Starts at 1 because entry 0 has no name to load and must stay 0.
    for (int id = 1; id < OS_CURSOR_COUNT; id++) {
        Cursor c = XcursorLibraryLoadCursor(x11.display, names[id].theme);
        if (!c) c = XCreateFontCursor(x11.display, names[id].font_shape);
        table[id] = c;
    }
    // X has no call to hide the pointer for a window, so a 1x1 cursor is made whose mask has no
    // bit set and therefore draws nothing. It is made once and kept when the table is loaded
    // again.
    if (!x11_hidden_cursor) {
        char zero = 0;
        Pixmap blank = XCreateBitmapFromData(x11.display, x11.root, &zero, 1, 1);
        XColor black = {};
        x11_hidden_cursor = XCreatePixmapCursor(x11.display, blank, blank, &black, &black, 0, 0);
        XFreePixmap(x11.display, blank);
    }
    // An older table stays allocated: windows may still show its cursors.
    x11_cursors = table;
}

void x11_apply_cursor(OsWindow* window) {
    if (!x11_cursors || !window || !(window->flags & OS_WINDOW_ALIVE)) return;
    Cursor c = x11_cursors[x11_cursor_id];
    XDefineCursor(x11.display, ((X11Window*)window->handle)->xid, c ? c : x11_hidden_cursor);
}

void os_set_cursor(u8 id) {
    // Loads the table on first use. If that is not possible, the id is not recorded, so a later
    // call with the same id tries again.
    if (!x11_cursors) x11_load_cursors();
    if (id >= 32 || !x11_cursors) return;
    if (id == x11_cursor_id) return;
    x11_cursor_id = id;
    for (i32 i = 0; i < x11.window_count; i++) x11_apply_cursor(x11.windows[i]);
    XFlush(x11.display);
}

// A path as this window shows it (os.h).
i32 os_display_path(Str path, char* buf, i32 cap) {
    if (!buf || cap < 1) return 0;
    i64 n = path.len > 0 && path.data ? path.len : 0;
    if (n > cap - 1) {
        // Cutting must not split a UTF-8 character, so the end moves back while the first byte
        // left out is a continuation byte. For "aé" (3 bytes) and a cap of 3, n starts at 2, byte
        // 2 is a continuation, n becomes 1, and the result is "a".
        n = cap - 1;
        while (n > 0 && ((u8)path.data[n] & 0xC0) == 0x80) n--;
    }
    for (i64 i = 0; i < n; i++) buf[i] = path.data[i];
    buf[n] = 0;
    // The length returned leaves out the terminating 0. It is 0 for an empty path and also when
    // the buffer cannot hold even the terminator.
    return (i32)n;
}

// Scale (os.h). Forced before the display opens; else chosen when it opens.
void os_set_scale(i32 factor) {
    // A factor out of range clears the forced scale. With the display already open, only the wish
    // is recorded here and the scale in use does not change.
    x11.forced_scale = factor >= 1 && factor <= OS_SCALE_MAX ? factor : 0;
    if (x11.forced_scale && !x11.display) x11.scale = x11.forced_scale;
}

// A scale that is not set yet reads as 1, so the result can always be used as a divisor.
i32 os_get_scale() { return x11.scale > 0 ? x11.scale : 1; }

// A single digit from 1 to OS_SCALE_MAX in gdk_scale decides alone; values such as "10" or "1.5"
// fail the test for the end of the string and the dpi is used instead. Both arguments may be null,
// which leaves the default of 96 dpi.
i32 x11_scale_from(const char* gdk_scale, const char* resources) {
    if (gdk_scale && gdk_scale[0] >= '1' && gdk_scale[0] <= '0' + OS_SCALE_MAX && gdk_scale[1] == 0)
        return gdk_scale[0] - '0';
    // "Xft.dpi:\t144" on a line of its own (the resource manager's format).
    i32 dpi = 96;
    for (const char* p = resources; p && *p;) {
        const char* line_end = strchr(p, '\n');
        const size_t len = line_end ? (size_t)(line_end - p) : strlen(p);
        if (len > 8 && strncmp(p, "Xft.dpi:", 8) == 0) {
            // For "Xft.dpi:\t144", i starts at 8 just after the key, skips the tab and reads 1,
            // 14, 144. The limit on value stops the digits before the number can overflow. A line
            // without digits leaves dpi alone, and if the key appears twice the later usable line
            // wins.
            i32 value = 0;
            size_t i = 8;
            while (i < len && (p[i] == ' ' || p[i] == '\t')) i++;
            while (i < len && p[i] >= '0' && p[i] <= '9' && value < 100000) value = value * 10 + (p[i++] - '0');
            if (value > 0) dpi = value;  // a fraction (".5") is cut off
        }
        p = line_end ? line_end + 1 : p + len;
    }
    return os_scale_for_dpi(dpi);
}
