// x11_window.cpp - the program's window on an X server: display set-up, window
// creation, event translation, the message pump and the back buffer.
//
// Needs Xlib, XShm and XKB. The back buffer lives in a MIT-SHM segment when the
// server allows it and in an os_alloc block otherwise. Geometry changes that
// the program asks for are reported inside the call that asks (as Win32 does);
// later ConfigureNotify events only when they differ from what we already have.
#include "base/geometry.h"
#include "base/utf8.h"
#include "os/x11_internal.h"
#include "os/x11_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

X11State x11;

// The double-click time and rectangle of a default Windows desktop.
enum { X11_DOUBLE_CLICK_MS = 500, X11_DOUBLE_CLICK_PIXELS = 4 };

// A drag source that vanishes mid-drop, or a requestor that closes during a
// clipboard transfer, causes BadWindow; Xlib's default handler would exit.
static int x11_error_handler(Display*, XErrorEvent* error) {
    x11.last_error = error->error_code;
    return 0;
}

static const char* const x11_atom_names[X11_ATOM_COUNT] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "_NET_WM_PING",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_STATE",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WORKAREA",
    "_NET_CURRENT_DESKTOP",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_ACTIVE_WINDOW",
    "_MOTIF_WM_HINTS",
    "UTF8_STRING",
    "CLIPBOARD",
    "TARGETS",
    "TIMESTAMP",
    "MULTIPLE",
    "TEXT",
    "INCR",
    "ATOM_PAIR",
    "TARNWICK_CLIPBOARD",
    "TARNWICK_DROP",
    "TARNWICK_TIME",
    "XdndAware",
    "XdndEnter",
    "XdndPosition",
    "XdndStatus",
    "XdndLeave",
    "XdndDrop",
    "XdndFinished",
    "XdndSelection",
    "XdndTypeList",
    "XdndActionCopy",
    "text/uri-list",
};

// Our pixels are 0xAARRGGBB words, which a little-endian 24-bit TrueColor visual
// with these masks at 32 bits per pixel shows unchanged.
static bool x11_visual_fits(Display* d, Visual* v, int depth) {
    if (v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(d, &count);
    bool fits = false;
    for (int i = 0; i < count; i++) {
        if (formats[i].depth == depth && formats[i].bits_per_pixel == 32) fits = true;
    }
    if (formats) XFree(formats);
    return fits && ImageByteOrder(d) == LSBFirst;
}

static void x11_open_input_method() {
    // Xutf8LookupString needs a locale the input method accepts; fall back to
    // C.UTF-8 when the environment names none, so typed text still arrives.
    const char* locale = setlocale(LC_CTYPE, "");
    if (!locale || !XSupportsLocale() || strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        if (!setlocale(LC_CTYPE, "C.UTF-8")) setlocale(LC_CTYPE, "C");
    }
    XSetLocaleModifiers("");
    x11.im = XOpenIM(x11.display, nullptr, nullptr, nullptr);
    if (!x11.im) {
        XSetLocaleModifiers("@im=none");
        x11.im = XOpenIM(x11.display, nullptr, nullptr, nullptr);
    }
}

// Long work on another thread wakes the wait through this pipe (os_wake_window).
static int wake_pipe[2] = {-1, -1};

void os_wake_window() {
    if (wake_pipe[1] < 0) return;
    const char byte = 1;
    // A full pipe is a wake already on its way.
    while (write(wake_pipe[1], &byte, 1) < 0 && errno == EINTR) {}
}

static void drain_wakes() {
    char drain[64];
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], drain, sizeof drain) > 0) {}
}

bool x11_open_display() {
    if (x11.display) return true;
    // Start-up asks for the monitors before it creates the window: say it once.
    static bool failed = false;
    if (failed) return false;
    failed = true;
    const char* name = getenv("DISPLAY");
    if (!name || !name[0]) {
        os_print("Tarnwick needs an X display: DISPLAY is not set.\n");
        return false;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        os_print("Tarnwick needs an X display: cannot open display \"%s\".\n", name);
        return false;
    }
    x11.display = d;
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    x11.screen = DefaultScreen(d);
    x11.scale = x11.forced_scale ? x11.forced_scale : x11_scale_from(getenv("GDK_SCALE"), XResourceManagerString(d));
    x11.root = RootWindow(d, x11.screen);
    XSetErrorHandler(x11_error_handler);

    x11.visual = DefaultVisual(d, x11.screen);
    x11.depth = DefaultDepth(d, x11.screen);
    x11.colormap = DefaultColormap(d, x11.screen);
    if (!x11_visual_fits(d, x11.visual, x11.depth)) {
        XVisualInfo info;
        if (!XMatchVisualInfo(d, x11.screen, 24, TrueColor, &info) || !x11_visual_fits(d, info.visual, 24)) {
            os_print("Tarnwick needs an X display with 24-bit TrueColor.\n");
            XCloseDisplay(d);
            x11.display = nullptr;
            return false;
        }
        x11.visual = info.visual;
        x11.depth = 24;
        x11.colormap = XCreateColormap(d, x11.root, x11.visual, AllocNone);
    }

    XInternAtoms(d, (char**)x11_atom_names, X11_ATOM_COUNT, False, x11.atoms);
    x11.has_shm = XShmQueryExtension(d) ? 1 : 0;
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(d, True, &detectable);
    x11_open_input_method();
    failed = false;

    XSetWindowAttributes attributes = {};
    attributes.event_mask = PropertyChangeMask;
    x11.helper = XCreateWindow(d, x11.root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attributes);
    return true;
}

OsWindow* x11_find_window(Window xid) {
    for (i32 i = 0; i < x11.window_count; i++) {
        if (((X11Window*)x11.windows[i]->handle)->xid == xid) return x11.windows[i];
    }
    return nullptr;
}

void x11_dispatch(OsWindow* window) {
    x11.event.window = window;
    if (x11.callback) x11.callback(&x11.event);
}

bool x11_wm_running() {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool running = false;
    if (XGetWindowProperty(x11.display, x11.root, x11.atoms[X11_ATOM_NET_SUPPORTING_WM_CHECK], 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data && count == 1) {
        running = *(long*)data != 0;
    }
    if (data) XFree(data);
    return running;
}

void x11_set_normal_hints(OsWindow* window) {
    X11Window* xw = (X11Window*)window->handle;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    // A position only once the program chose one; else the window manager places it.
    hints->flags = PSize | (xw->placed ? PPosition | USPosition : 0);
    hints->x = x11_physical(window->window_x);
    hints->y = x11_physical(window->window_y);
    hints->width = x11_physical(window->window_w);
    hints->height = x11_physical(window->window_h);
    if (window->min_w > 0 || window->min_h > 0) {
        hints->flags |= PMinSize;
        hints->min_width = x11_physical(window->min_w);
        hints->min_height = x11_physical(window->min_h);
    }
    hints->flags |= PWinGravity;
    hints->win_gravity = StaticGravity;  // positions are those of the window itself, not a frame
    XSetWMNormalHints(x11.display, xw->xid, hints);
    XFree(hints);
}

// The program places its window right after creating it; mapping waits until
// then so that the window appears where it belongs, not first at (0, 0).
void x11_map_if_needed(OsWindow* window) {
    if (!window || !(window->flags & OS_WINDOW_ALIVE)) return;
    X11Window* xw = (X11Window*)window->handle;
    if (xw->map_requested || (window->flags & OS_WINDOW_HIDDEN)) return;
    xw->map_requested = 1;
    x11_set_normal_hints(window);
    x11_write_wm_state(window);
    XMapRaised(x11.display, xw->xid);
    XFlush(x11.display);
}

static void x11_map_all() {
    for (i32 i = 0; i < x11.window_count; i++) x11_map_if_needed(x11.windows[i]);
}

static void x11_set_title(Window xid, Str title) {
    char buffer[256];
    if (title.len <= 0 || !title.data) title = str_make("Window", 6);
    i64 len = title.len < (i64)sizeof(buffer) - 1 ? title.len : (i64)sizeof(buffer) - 1;
    memcpy(buffer, title.data, (size_t)len);
    buffer[len] = 0;
    XChangeProperty(x11.display, xid, XA_WM_NAME, XA_STRING, 8, PropModeReplace, (unsigned char*)buffer, (int)len);
    XChangeProperty(x11.display, xid, x11.atoms[X11_ATOM_NET_WM_NAME], x11.atoms[X11_ATOM_UTF8_STRING], 8,
                    PropModeReplace, (unsigned char*)buffer, (int)len);
}

static void x11_set_window_properties(OsWindow* window, Str title, u32 flags) {
    Display* d = x11.display;
    Window xid = ((X11Window*)window->handle)->xid;
    x11_set_title(xid, title);

    XClassHint class_hint;
    class_hint.res_name = (char*)"tarnwick";
    class_hint.res_class = (char*)"Tarnwick";
    XSetClassHint(d, xid, &class_hint);

    XWMHints* wm_hints = XAllocWMHints();
    if (wm_hints) {
        wm_hints->flags = InputHint | StateHint;
        wm_hints->input = True;
        wm_hints->initial_state = NormalState;
        XSetWMHints(d, xid, wm_hints);
        XFree(wm_hints);
    }

    Atom protocols[2] = {x11.atoms[X11_ATOM_WM_DELETE_WINDOW], x11.atoms[X11_ATOM_NET_WM_PING]};
    XSetWMProtocols(d, xid, protocols, 2);
    long pid = (long)getpid();
    XChangeProperty(d, xid, x11.atoms[X11_ATOM_NET_WM_PID], XA_CARDINAL, 32, PropModeReplace, (unsigned char*)&pid, 1);
    char host[256];
    if (gethostname(host, sizeof(host)) == 0) {
        host[sizeof(host) - 1] = 0;
        XChangeProperty(d, xid, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace, (unsigned char*)host,
                        (int)strlen(host));
    }

    if (flags & (OS_WINDOW_BORDERLESS | OS_WINDOW_POPUP_SMALL)) {
        // flags = decorations present, decorations = none.
        long motif[5] = {2, 0, 0, 0, 0};
        XChangeProperty(d, xid, x11.atoms[X11_ATOM_MOTIF_WM_HINTS], x11.atoms[X11_ATOM_MOTIF_WM_HINTS], 32,
                        PropModeReplace, (unsigned char*)motif, 5);
    }

    long version = 5;
    XChangeProperty(d, xid, x11.atoms[X11_ATOM_XDND_AWARE], XA_ATOM, 32, PropModeReplace, (unsigned char*)&version, 1);
}

OsWindow* os_window_create(i32 width, i32 height, Str title, u32 flags) {
    flags &= 0xFFFF;
    if (!x11_open_display()) return nullptr;
    Display* d = x11.display;
    x11_load_cursors();

    i32 x = 0, y = 0;
    if (flags & OS_WINDOW_POPUP_SMALL) {
        width = 100;
        height = 100;
    }
    if (width < 1) width = 1;
    if (height < 1) height = 1;

    if (x11.window_count == x11.window_capacity) {
        i32 capacity = x11.window_capacity ? x11.window_capacity * 2 : 4;
        OsWindow** grown = (OsWindow**)os_realloc(x11.windows, (u32)capacity * sizeof(OsWindow*));
        if (!grown && x11.windows) return nullptr;
        if (!grown) grown = (OsWindow**)os_alloc((u32)capacity * sizeof(OsWindow*));
        if (!grown) return nullptr;
        x11.windows = grown;
        x11.window_capacity = capacity;
    }
    OsWindow* window = (OsWindow*)os_alloc_zeroed(sizeof(OsWindow));
    X11Window* xw = (X11Window*)os_alloc_zeroed(sizeof(X11Window));
    if (!window || !xw) {
        if (window) os_free(window);
        if (xw) os_free(xw);
        return nullptr;
    }

    XSetWindowAttributes attributes = {};
    attributes.background_pixmap = None;  // the server never clears it; Expose repaints from the back buffer
    attributes.border_pixel = 0;
    attributes.colormap = x11.colormap;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | ExposureMask | StructureNotifyMask | FocusChangeMask |
                            PropertyChangeMask;
    xw->xid = XCreateWindow(d, x11.root, x11_physical(x), x11_physical(y), (unsigned)x11_physical(width),
                            (unsigned)x11_physical(height), 0, x11.depth, InputOutput, x11.visual,
                            CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &attributes);
    if (!xw->xid) {
        os_free(window);
        os_free(xw);
        return nullptr;
    }
    xw->parent = x11.root;
    xw->gc = XCreateGC(d, xw->xid, 0, nullptr);
    XSetGraphicsExposures(d, xw->gc, False);

    window->handle = xw;
    window->device_context = (void*)xw->gc;
    window->flags = (u16)(flags | OS_WINDOW_ALIVE | OS_WINDOW_FOCUSED);
    window->flags &= (u16)~OS_WINDOW_BACKBUFFER;  // set by os_backbuffer_create once the block exists
    window->client_x = window->window_x = x;
    window->client_y = window->window_y = y;
    window->client_w = window->window_w = width;
    window->client_h = window->window_h = height;
    x11_set_window_properties(window, title, flags);

    if (x11.im) {
        xw->ic = XCreateIC(x11.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, xw->xid,
                           XNFocusWindow, xw->xid, nullptr);
        if (xw->ic) {
            long im_mask = 0;
            XGetICValues(xw->ic, XNFilterEvents, &im_mask, nullptr);
            XSelectInput(d, xw->xid, attributes.event_mask | im_mask);
            XSetICFocus(xw->ic);
        }
    }

    x11.windows[x11.window_count++] = window;
    x11_apply_cursor(window);
    if (flags & OS_WINDOW_BACKBUFFER) os_backbuffer_create(window);
    XFlush(d);
    return window;
}

void os_set_event_callback(OsEventCallback callback) { x11.callback = callback; }

// ---------------------------------------------------------------------------
// Back buffer

static u32* x11_pixels_alloc(X11Window* xw, i32 capacity) {
    if (capacity <= 0) return nullptr;
    if (x11.has_shm) {
        int id = shmget(IPC_PRIVATE, (size_t)capacity, IPC_CREAT | 0600);
        if (id >= 0) {
            void* address = shmat(id, nullptr, 0);
            if (address != (void*)-1) {
                xw->shm.shmid = id;
                xw->shm.shmaddr = (char*)address;
                xw->shm.readOnly = False;
                x11.last_error = 0;
                XShmAttach(x11.display, &xw->shm);
                XSync(x11.display, False);
                shmctl(id, IPC_RMID, nullptr);  // freed by the system once both sides detach
                if (x11.last_error == 0) return (u32*)address;
                shmdt(address);
            } else {
                shmctl(id, IPC_RMID, nullptr);
            }
        }
        // A remote display (or a server refusing the segment): plain XPutImage from now on.
        x11.has_shm = 0;
        xw->shm.shmaddr = nullptr;
    }
    return (u32*)os_alloc((u32)capacity);
}

static void x11_pixels_free(X11Window* xw, u32* pixels) {
    if (!pixels) return;
    if (xw->shm.shmaddr && (char*)pixels == xw->shm.shmaddr) {
        XShmDetach(x11.display, &xw->shm);
        XSync(x11.display, False);
        shmdt(xw->shm.shmaddr);
        xw->shm.shmaddr = nullptr;
    } else {
        os_free(pixels);
    }
}

static void x11_backbuffer_clear(OsWindow* window) {
    window->backbuffer.pixels = nullptr;
    window->backbuffer.width = window->backbuffer.height = window->backbuffer.capacity = 0;
    window->flags &= (u16)~OS_WINDOW_BACKBUFFER;
}

void os_backbuffer_create(OsWindow* window) {
    if (!window) return;
    Bitmap* b = &window->backbuffer;
    i32 capacity = bitmap_capacity(window->client_w, window->client_h);
    b->pixels = x11_pixels_alloc((X11Window*)window->handle, capacity);
    if (!b->pixels) {
        // Without a block nothing may paint into it: width and height stay 0.
        x11_backbuffer_clear(window);
        return;
    }
    b->width = window->client_w;
    b->height = window->client_h;
    b->capacity = capacity;
    window->flags |= OS_WINDOW_BACKBUFFER;
}

void os_backbuffer_resize(OsWindow* window) {
    if (!window) return;
    Bitmap* b = &window->backbuffer;
    if (!b->pixels) {
        os_backbuffer_create(window);
        return;
    }
    i32 need = bitmap_capacity(window->client_w, window->client_h);
    if (b->capacity < need) {
        X11Window* xw = (X11Window*)window->handle;
        XShmSegmentInfo old_shm = xw->shm;
        u32* old = b->pixels;
        xw->shm.shmaddr = nullptr;
        u32* grown = x11_pixels_alloc(xw, need);
        XShmSegmentInfo new_shm = xw->shm;
        if (grown) memcpy(grown, old, (size_t)b->capacity);
        xw->shm = old_shm;
        x11_pixels_free(xw, old);
        xw->shm = new_shm;
        if (!grown) {
            x11_backbuffer_clear(window);
            return;
        }
        b->pixels = grown;
        b->capacity = need;
    } else if (need == 0) {
        x11_backbuffer_clear(window);
        return;
    }
    if (b->width != window->client_w || b->height != window->client_h) {
        // Rows now have another stride: the picture is garbage until repainted.
        ((X11Window*)window->handle)->unpainted = 1;
    }
    b->width = window->client_w;
    b->height = window->client_h;
}

void os_backbuffer_free(OsWindow* window) {
    if (!window) return;
    x11_pixels_free((X11Window*)window->handle, window->backbuffer.pixels);
    x11_backbuffer_clear(window);
}

static void x11_present(OsWindow* window, Rect r);

void os_backbuffer_present(OsWindow* window, Rect r) {
    if (!window || !(window->flags & OS_WINDOW_ALIVE)) return;
    X11Window* xw = (X11Window*)window->handle;
    if (xw->unpainted) {
        // The program's first picture at the new size: show what was exposed meanwhile too.
        r = rect_union(r, xw->held_expose);
        xw->unpainted = 0;
        xw->held_expose = Rect{0, 0, 0, 0};
    }
    x11_present(window, r);
}

// The logical pixels that cover an area of server pixels.
static Rect x11_logical_area(Rect r) {
    const i32 n = x11.scale > 0 ? x11.scale : 1;
    const i32 x0 = x11_logical(r.x), y0 = x11_logical(r.y);
    return Rect{x0, y0, (r.x + r.w + n - 1) / n - x0, (r.y + r.h + n - 1) / n - y0};
}

// An exposure repaints from the back buffer, unless that holds no picture of
// the current size yet: then it waits for the program's next present.
static void x11_expose(OsWindow* window, Rect r) {
    X11Window* xw = (X11Window*)window->handle;
    if (xw->unpainted) {
        xw->held_expose = rect_union(xw->held_expose, r);
        return;
    }
    x11_present(window, r);
}

// At a scale above 1: the rectangle's pixels as blocks of scale x scale, in a
// block of their own, put with XPutImage (the one shared segment holds the
// program's 1x picture).
static void x11_present_scaled(OsWindow* window, Rect r) {
    const Bitmap* b = &window->backbuffer;
    X11Window* xw = (X11Window*)window->handle;
    const i32 n = x11.scale, w = r.w * n, h = r.h * n;
    u32* block = (u32*)os_alloc((u32)bitmap_capacity(w, h));
    if (!block) return;
    for (i32 y = 0; y < r.h; y++) {
        const u32* from = b->pixels + (i64)(r.y + y) * b->width + r.x;
        u32* line = block + (i64)y * n * w;
        for (i32 x = 0; x < r.w; x++)
            for (i32 k = 0; k < n; k++) line[x * n + k] = from[x];
        for (i32 k = 1; k < n; k++) memcpy(line + (i64)k * w, line, (size_t)w * 4);
    }
    XImage* image = XCreateImage(x11.display, x11.visual, (unsigned)x11.depth, ZPixmap, 0, (char*)block, (unsigned)w,
                                 (unsigned)h, 32, w * 4);
    if (image) {
        XPutImage(x11.display, xw->xid, xw->gc, image, 0, 0, r.x * n, r.y * n, (unsigned)w, (unsigned)h);
        image->data = nullptr;
        XDestroyImage(image);
    }
    XSync(x11.display, False);  // the server has read the block before it goes
    os_free(block);
}

static void x11_present(OsWindow* window, Rect r) {
    if (!window || !(window->flags & OS_WINDOW_ALIVE) || !(window->flags & OS_WINDOW_BACKBUFFER)) return;
    Bitmap* b = &window->backbuffer;
    if (!b->pixels) return;
    X11Window* xw = (X11Window*)window->handle;
    x11_map_if_needed(window);
    r = rect_intersect(r, Rect{0, 0, b->width, b->height});
    if (r.w <= 0 || r.h <= 0) return;
    Display* d = x11.display;
    if (x11.scale > 1) {
        x11_present_scaled(window, r);
        return;
    }
    if (xw->shm.shmaddr && (char*)b->pixels == xw->shm.shmaddr) {
        XImage* image = XShmCreateImage(d, x11.visual, (unsigned)x11.depth, ZPixmap, nullptr, &xw->shm,
                                        (unsigned)b->width, (unsigned)b->height);
        if (image) {
            image->data = (char*)b->pixels;
            XShmPutImage(d, xw->xid, xw->gc, image, r.x, r.y, r.x, r.y, (unsigned)r.w, (unsigned)r.h, False);
            image->data = nullptr;
            XDestroyImage(image);
            // The server reads the segment later; the program may draw again only after it has.
            XSync(d, False);
            return;
        }
    }
    XImage* image = XCreateImage(d, x11.visual, (unsigned)x11.depth, ZPixmap, 0, (char*)b->pixels, (unsigned)b->width,
                                 (unsigned)b->height, 32, b->width * 4);
    if (!image) return;
    XPutImage(d, xw->xid, xw->gc, image, r.x, r.y, r.x, r.y, (unsigned)r.w, (unsigned)r.h);
    image->data = nullptr;  // the block is ours, not Xlib's
    XDestroyImage(image);
    XFlush(d);
}

// ---------------------------------------------------------------------------
// Geometry

// Takes a new client rectangle (server pixels) and reports what changed, in
// logical pixels, as Win32's move and size messages do.
void x11_set_geometry(OsWindow* window, i32 x, i32 y, i32 w, i32 h) {
    x = x11_logical(x), y = x11_logical(y), w = x11_logical(w), h = x11_logical(h);
    bool moved = x != window->client_x || y != window->client_y;
    bool sized = w != window->client_w || h != window->client_h;
    window->client_x = window->window_x = x;
    window->client_y = window->window_y = y;
    window->client_w = window->window_w = w;
    window->client_h = window->window_h = h;
    if (sized && (window->flags & OS_WINDOW_BACKBUFFER)) os_backbuffer_resize(window);
    if (moved) {
        x11.event.type = OS_EVENT_WINDOW_MOVE;
        x11.event.move.x = (u16)x;
        x11.event.move.y = (u16)y;
        x11_dispatch(window);
    }
    if (sized && (window->flags & OS_WINDOW_ALIVE)) {
        x11.event.type = OS_EVENT_WINDOW_RESIZE;
        x11.event.resize.width = (u16)w;
        x11.event.resize.height = (u16)h;
        x11_dispatch(window);
    }
}

static void x11_handle_configure(OsWindow* window, XConfigureEvent* ev) {
    X11Window* xw = (X11Window*)window->handle;
    // Events the server made before it saw our latest request describe an older
    // geometry; reporting them would make the window jump back and forth.
    if (ev->serial < xw->geometry_serial) return;
    int x = ev->x, y = ev->y;
    // A real event is relative to the parent the window had when the server made
    // it. Until a ReparentNotify says otherwise that is the root, and the event is
    // in root coordinates already: translating now would measure a frame the
    // window manager may have put the window into since, before it placed that
    // frame. Inside a frame, the frame's later moves come as synthetic events.
    if (!ev->send_event && xw->parent != x11.root) {
        Window child;
        XTranslateCoordinates(x11.display, xw->xid, x11.root, 0, 0, &x, &y, &child);
    }
    x11_set_geometry(window, x, y, ev->width, ev->height);
}

// ---------------------------------------------------------------------------
// Closing

static void x11_close_window(OsWindow* window, bool destroy) {
    if (!(window->flags & OS_WINDOW_ALIVE)) return;
    X11Window* xw = (X11Window*)window->handle;
    window->flags &= (u16)~OS_WINDOW_ALIVE;
    if (window->flags & OS_WINDOW_BACKBUFFER) os_backbuffer_free(window);
    if (xw->ic) {
        XDestroyIC(xw->ic);
        xw->ic = nullptr;
    }
    XFreeGC(x11.display, xw->gc);
    window->device_context = nullptr;
    if (destroy) XDestroyWindow(x11.display, xw->xid);
    XFlush(x11.display);
    for (i32 i = 0; i < x11.window_count; i++) {
        if (x11.windows[i] == window) {
            for (i32 j = i + 1; j < x11.window_count; j++) x11.windows[j - 1] = x11.windows[j];
            x11.window_count--;
            break;
        }
    }
    x11.event.type = OS_EVENT_WINDOW_CLOSE;
    x11_dispatch(window);
}

// ---------------------------------------------------------------------------
// Keyboard

static void x11_send_key(OsWindow* window, u16 key, u8 state) {
    x11.event.type = OS_EVENT_KEY;
    x11.event.key.key = key;
    x11.event.key.state = state;
    x11_dispatch(window);
}

static void x11_send_char(OsWindow* window, u32 code) {
    if (code == 8 || code == 0x7F) return;  // BackSpace and Delete edit by their key events
    if (code == 13) code = 10;
    x11.event.type = OS_EVENT_CHAR;
    x11.event.character.code = code;
    x11_dispatch(window);
}

// Sends one OS_EVENT_CHAR per code point of UTF-8 text; broken sequences are skipped.
static void x11_send_utf8(OsWindow* window, const char* text, int len) {
    int i = 0;
    while (i < len) {
        u32 code;
        i += utf8_next(text, len, i, &code);
        if (code != UTF8_INVALID) x11_send_char(window, code);
    }
}

static u32 x11_keysym_to_code_point(KeySym keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return (u32)keysym;
    if ((keysym & 0xFF000000) == 0x01000000) return (u32)(keysym & 0x00FFFFFF);
    return 0;
}

static void x11_typed_text(OsWindow* window, XKeyEvent* ev) {
    X11Window* xw = (X11Window*)window->handle;
    char buffer[64];
    KeySym keysym = NoSymbol;
    if (xw->ic) {
        Status status = 0;
        int len = Xutf8LookupString(xw->ic, ev, buffer, sizeof(buffer), &keysym, &status);
        if (status == XBufferOverflow) {
            char* big = (char*)os_alloc((u32)len + 1);
            if (!big) return;
            len = Xutf8LookupString(xw->ic, ev, big, len + 1, &keysym, &status);
            if (status == XLookupChars || status == XLookupBoth) x11_send_utf8(window, big, len);
            os_free(big);
            return;
        }
        if (status == XLookupChars || status == XLookupBoth) x11_send_utf8(window, buffer, len);
        return;
    }
    // No input method: XLookupString gives Latin-1 bytes; the KeySym says which character.
    int len = XLookupString(ev, buffer, sizeof(buffer), &keysym, nullptr);
    u32 code = x11_keysym_to_code_point(keysym);
    if (code == 0 && len == 1) code = (u8)buffer[0];  // control characters such as Ctrl+A
    if (code != 0) x11_send_char(window, code);
}

static u16 x11_key_of(XKeyEvent* ev) {
    // The first KeySym of the key is the unshifted Latin one on most layouts;
    // keys of non-Latin layouts fall back to their place on a US keyboard.
    KeySym keysym = XLookupKeysym(ev, 0);
    u16 vk = x11_vk_from_keysym((u32)keysym);
    if (vk == 0) vk = x11_vk_from_us_keycode(ev->keycode);
    return vk;
}

static void x11_key_press(OsWindow* window, XKeyEvent* ev) {
    X11Window* xw = (X11Window*)window->handle;
    u32 keycode = ev->keycode & 0xFF;
    u16 vk = x11_key_of(ev);
    u8 state = xw->keys_down[keycode] ? 3 : 1;
    xw->keys_down[keycode] = 1;
    xw->keys_vk[keycode] = vk;
    if (vk != 0) x11_send_key(window, vk, state);
    if (!(window->flags & OS_WINDOW_ALIVE)) return;
    // Ctrl with a letter types the control character of the letter's key on
    // every layout (Ctrl+A is 1 also on a Cyrillic keyboard), as on Windows.
    bool control = (ev->state & ControlMask) && !(ev->state & Mod1Mask);
    if (control && vk >= OS_KEY_A && vk <= OS_KEY_A + 25) {
        x11_send_char(window, (u32)(vk - OS_KEY_A + 1));
        return;
    }
    x11_typed_text(window, ev);
}

static void x11_key_release(OsWindow* window, XKeyEvent* ev) {
    X11Window* xw = (X11Window*)window->handle;
    u32 keycode = ev->keycode & 0xFF;
    // Servers without detectable auto-repeat send a release right before each
    // repeated press, with the same time: that pair is a repeat, not a release.
    if (XEventsQueued(x11.display, QueuedAfterReading)) {
        XEvent next;
        XPeekEvent(x11.display, &next);
        if (next.type == KeyPress && next.xkey.window == ev->window && next.xkey.keycode == ev->keycode &&
            next.xkey.time == ev->time) {
            return;
        }
    }
    u16 vk = xw->keys_down[keycode] ? xw->keys_vk[keycode] : x11_key_of(ev);
    xw->keys_down[keycode] = 0;
    if (vk != 0) x11_send_key(window, vk, 0);
}

// Keys released while another window had the focus never reach us: release
// every held key now so that no modifier sticks.
static void x11_release_all_keys(OsWindow* window) {
    X11Window* xw = (X11Window*)window->handle;
    for (int keycode = 0; keycode < 256; keycode++) {
        if (!xw->keys_down[keycode]) continue;
        xw->keys_down[keycode] = 0;
        if (xw->keys_vk[keycode] != 0) x11_send_key(window, xw->keys_vk[keycode], 0);
        if (!(window->flags & OS_WINDOW_ALIVE)) return;
    }
}

// ---------------------------------------------------------------------------
// Mouse

static void x11_send_pointer(OsWindow* window, u8 type, i32 x, i32 y) {
    x11.event.type = type;
    x11.event.mouse.x = x11_logical(x);
    x11.event.mouse.y = x11_logical(y);
    x11_dispatch(window);
}

static void x11_button_press(OsWindow* window, XButtonEvent* ev) {
    X11Window* xw = (X11Window*)window->handle;
    // Buttons 4 and 5 are the wheel, 6 and 7 the horizontal wheel (left, right).
    if (ev->button >= Button4 && ev->button <= Button5 + 2) {
        x11.event.type = OS_EVENT_MOUSE_WHEEL;
        x11.event.wheel.x = x11_logical(ev->x_root);
        x11.event.wheel.y = x11_logical(ev->y_root);
        x11.event.wheel.horizontal = ev->button > Button5;
        // One press is one notch: up and right count positive.
        x11.event.wheel.notches = ev->button == Button4 || ev->button == Button5 + 2 ? 1 : -1;
        x11_dispatch(window);
        return;
    }
    if (ev->button < Button1 || ev->button > Button3) return;
    int index = (int)ev->button - 1;
    static const u16 buttons[3] = {OS_BUTTON_LEFT, OS_BUTTON_MIDDLE, OS_BUTTON_RIGHT};
    u8 state = 1;
    i32 dx = ev->x - xw->last_press_x[index];
    i32 dy = ev->y - xw->last_press_y[index];
    if ((u32)ev->time < xw->last_press_time[index] + X11_DOUBLE_CLICK_MS && dx < X11_DOUBLE_CLICK_PIXELS &&
        -dx < X11_DOUBLE_CLICK_PIXELS && dy < X11_DOUBLE_CLICK_PIXELS && -dy < X11_DOUBLE_CLICK_PIXELS) {
        state = 2;
        xw->last_press_time[index] = 0;  // a third quick click is a single press again
    } else {
        xw->last_press_time[index] = (u32)ev->time;
        xw->last_press_x[index] = ev->x;
        xw->last_press_y[index] = ev->y;
    }
    xw->buttons_down |= (u8)(1 << index);
    x11.event.type = OS_EVENT_MOUSE_BUTTON;
    x11.event.button.button = buttons[index];
    x11.event.button.x = x11_logical(ev->x_root);
    x11.event.button.y = x11_logical(ev->y_root);
    x11.event.button.state = state;
    x11_dispatch(window);
}

static void x11_button_release(OsWindow* window, XButtonEvent* ev) {
    X11Window* xw = (X11Window*)window->handle;
    if (ev->button < Button1 || ev->button > Button3) return;  // wheel releases carry nothing
    int index = (int)ev->button - 1;
    static const u16 buttons[3] = {OS_BUTTON_LEFT, OS_BUTTON_MIDDLE, OS_BUTTON_RIGHT};
    xw->buttons_down &= (u8) ~(1 << index);
    x11.event.type = OS_EVENT_MOUSE_BUTTON;
    x11.event.button.button = buttons[index];
    x11.event.button.x = x11_logical(ev->x_root);
    x11.event.button.y = x11_logical(ev->y_root);
    x11.event.button.state = 0;
    x11_dispatch(window);
    // While a button was held the pointer belonged to us even outside the
    // window; now that it is free, a pointer outside has left.
    const i32 at_x = x11_logical(ev->x), at_y = x11_logical(ev->y);
    bool outside = at_x < 0 || at_y < 0 || at_x >= window->client_w || at_y >= window->client_h;
    if (xw->buttons_down == 0 && outside && (window->pointer_flags & 1) && (window->flags & OS_WINDOW_ALIVE)) {
        window->pointer_flags &= (u8)~1;
        x11_send_pointer(window, OS_EVENT_MOUSE_LEAVE, ev->x_root, ev->y_root);
    }
}

static void x11_pointer_moved(OsWindow* window, i32 x_root, i32 y_root) {
    if (window->pointer_flags & 1) {
        x11_send_pointer(window, OS_EVENT_MOUSE_MOVE, x_root, y_root);
    } else {
        window->pointer_flags |= 1;
        x11_send_pointer(window, OS_EVENT_MOUSE_ENTER, x_root, y_root);
    }
}

static void x11_pointer_left(OsWindow* window, XCrossingEvent* ev) {
    X11Window* xw = (X11Window*)window->handle;
    if (ev->mode == NotifyGrab) return;                             // a window manager grab, the pointer has not moved
    if (xw->buttons_down != 0 && ev->mode == NotifyNormal) return;  // dragging outside: still ours
    if (!(window->pointer_flags & 1)) return;
    window->pointer_flags &= (u8)~1;
    x11_send_pointer(window, OS_EVENT_MOUSE_LEAVE, ev->x_root, ev->y_root);
}

// ---------------------------------------------------------------------------
// Focus

// A window manager's move (Alt-drag) grabs the keyboard: a key released
// meanwhile went to it, not to us. When the grab ends, release what is up now.
static void x11_release_keys_up_now(OsWindow* window) {
    X11Window* xw = (X11Window*)window->handle;
    char keys[32];
    XQueryKeymap(x11.display, keys);
    for (int keycode = 0; keycode < 256; keycode++) {
        if (!xw->keys_down[keycode] || (keys[keycode >> 3] & (1 << (keycode & 7)))) continue;
        xw->keys_down[keycode] = 0;
        if (xw->keys_vk[keycode] != 0) x11_send_key(window, xw->keys_vk[keycode], 0);
        if (!(window->flags & OS_WINDOW_ALIVE)) return;
    }
}

static void x11_focus(OsWindow* window, XFocusChangeEvent* ev, bool gained) {
    X11Window* xw = (X11Window*)window->handle;
    if (gained && ev->mode == NotifyUngrab && (window->flags & OS_WINDOW_FOCUSED)) x11_release_keys_up_now(window);
    if (ev->mode == NotifyGrab || ev->mode == NotifyUngrab || ev->detail == NotifyPointer) return;
    if (gained) {
        if (xw->ic) XSetICFocus(xw->ic);
        if (window->flags & OS_WINDOW_FOCUSED) return;
        window->flags |= OS_WINDOW_FOCUSED;
    } else {
        if (xw->ic) XUnsetICFocus(xw->ic);
        x11_release_all_keys(window);
        if (!(window->flags & OS_WINDOW_ALIVE) || !(window->flags & OS_WINDOW_FOCUSED)) return;
        window->flags &= (u16)~OS_WINDOW_FOCUSED;
    }
    x11.event.type = OS_EVENT_FOCUS;
    x11.event.focus.gained = gained ? 1 : 0;
    x11_dispatch(window);
}

// ---------------------------------------------------------------------------
// Event translation and the pump

static void x11_note_time(XEvent* ev) {
    Time t = 0;
    switch (ev->type) {
    case KeyPress:
    case KeyRelease:
        t = ev->xkey.time;
        break;
    case ButtonPress:
    case ButtonRelease:
        t = ev->xbutton.time;
        break;
    case MotionNotify:
        t = ev->xmotion.time;
        break;
    case EnterNotify:
    case LeaveNotify:
        t = ev->xcrossing.time;
        break;
    case PropertyNotify:
        t = ev->xproperty.time;
        break;
    case SelectionClear:
        t = ev->xselectionclear.time;
        break;
    }
    if (t != 0) x11.last_time = t;
}

static void x11_answer_ping(XEvent* ev);

static void x11_handle_event(XEvent* ev) {
    if (XFilterEvent(ev, None)) return;  // taken by the input method (compose sequences...)
    x11_note_time(ev);
    if (ev->type == MappingNotify) {
        // xdotool remaps a spare keycode while it types characters missing from the layout.
        if (ev->xmapping.request != MappingPointer) XRefreshKeyboardMapping(&ev->xmapping);
        return;
    }
    if (x11_clipboard_handle_event(ev)) return;
    OsWindow* window = x11_find_window(ev->xany.window);
    if (!window) return;
    X11Window* xw = (X11Window*)window->handle;
    switch (ev->type) {
    case ClientMessage: {
        XClientMessageEvent* cm = &ev->xclient;
        if (cm->message_type == x11.atoms[X11_ATOM_WM_PROTOCOLS] && cm->format == 32) {
            Atom protocol = (Atom)cm->data.l[0];
            if (protocol == x11.atoms[X11_ATOM_WM_DELETE_WINDOW]) {
                x11_close_window(window, true);
            } else if (protocol == x11.atoms[X11_ATOM_NET_WM_PING]) {
                x11_answer_ping(ev);
            }
            return;
        }
        x11_drop_handle_client_message(window, cm);
        return;
    }
    case SelectionNotify:
        x11_drop_handle_selection_notify(window, &ev->xselection);
        return;
    case ConfigureNotify:
        x11_handle_configure(window, &ev->xconfigure);
        return;
    case MapNotify:
        xw->mapped = 1;
        // Without a window manager nobody hands the new window the keyboard.
        if (!x11_wm_running()) XSetInputFocus(x11.display, xw->xid, RevertToParent, CurrentTime);
        return;
    case UnmapNotify:
        xw->mapped = 0;
        return;
    case ReparentNotify:
        if (ev->xreparent.window == xw->xid) xw->parent = ev->xreparent.parent;
        return;
    case PropertyNotify:
        if (ev->xproperty.atom == x11.atoms[X11_ATOM_NET_WM_STATE]) x11_wm_state_changed(window);
        return;
    case DestroyNotify:
        x11_close_window(window, false);
        return;
    case Expose: {
        Rect r = x11_logical_area(Rect{ev->xexpose.x, ev->xexpose.y, ev->xexpose.width, ev->xexpose.height});
        x11_expose(window, r);
        return;
    }
    case FocusIn:
        x11_focus(window, &ev->xfocus, true);
        return;
    case FocusOut:
        x11_focus(window, &ev->xfocus, false);
        return;
    case KeyPress:
        x11_key_press(window, &ev->xkey);
        return;
    case KeyRelease:
        x11_key_release(window, &ev->xkey);
        return;
    case ButtonPress:
        x11_button_press(window, &ev->xbutton);
        return;
    case ButtonRelease:
        x11_button_release(window, &ev->xbutton);
        return;
    case MotionNotify:
        x11_pointer_moved(window, ev->xmotion.x_root, ev->xmotion.y_root);
        return;
    case EnterNotify:
        x11_pointer_moved(window, ev->xcrossing.x_root, ev->xcrossing.y_root);
        return;
    case LeaveNotify:
        x11_pointer_left(window, &ev->xcrossing);
        return;
    }
}

void os_wait_for_message() {
    if (!x11.display) return;
    x11_map_all();
    // Xlib may already hold events read with an earlier reply: poll only when it holds none.
    if (XPending(x11.display)) return;
    // The file chooser's answer and long work on another thread wake the wait too.
    struct pollfd p[3] = {{ConnectionNumber(x11.display), POLLIN, 0}, {wake_pipe[0], POLLIN, 0}, {-1, POLLIN, 0}};
    p[2].fd = x11_chooser_wake_fd();
    while (poll(p, 3, -1) < 0 && errno == EINTR) {}
    drain_wakes();
}

i32 os_pump_messages() {
    if (!x11.display) return 0;
    x11_map_all();
    i32 handled = 0;
    while (XPending(x11.display)) {
        XEvent ev;
        XNextEvent(x11.display, &ev);
        x11_handle_event(&ev);
        handled++;
    }
    x11_chooser_deliver();
    return handled;
}

// The window manager's ping, answered by sending it back to the root.
static bool x11_is_ping(XEvent* ev) {
    return ev->type == ClientMessage && ev->xclient.message_type == x11.atoms[X11_ATOM_WM_PROTOCOLS] &&
           ev->xclient.format == 32 && (Atom)ev->xclient.data.l[0] == x11.atoms[X11_ATOM_NET_WM_PING];
}

static void x11_answer_ping(XEvent* ev) {
    XEvent reply = *ev;
    reply.xclient.window = x11.root;
    XSendEvent(x11.display, x11.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
}

struct X11WaitFilter {
    Bool (*predicate)(Display*, XEvent*, XPointer);
    XPointer arg;
};

// What a wait takes from the queue: the caller's event, and what keeps the
// window answering meanwhile (exposures repainted from the back buffer, pings).
static Bool x11_wait_takes(Display* d, XEvent* ev, XPointer arg) {
    X11WaitFilter* filter = (X11WaitFilter*)arg;
    if (filter->predicate(d, ev, filter->arg)) return True;
    if (ev->type == Expose && x11_find_window(ev->xexpose.window)) return True;
    return x11_is_ping(ev) && x11_find_window(ev->xclient.window) ? True : False;
}

bool x11_wait_for_event(XEvent* out, int timeout_ms, Bool (*predicate)(Display*, XEvent*, XPointer), XPointer arg) {
    u64 start = os_ticks_to_microseconds(os_get_ticks());
    X11WaitFilter filter = {predicate, arg};
    for (;;) {
        // Serve clipboard requests while waiting, so a peer waiting for us
        // cannot deadlock with us; every other event stays queued in order.
        XEvent ev;
        while (XCheckIfEvent(x11.display, &ev, x11_wait_takes, (XPointer)&filter)) {
            if (!predicate(x11.display, &ev, arg)) {
                if (ev.type == Expose) {
                    OsWindow* window = x11_find_window(ev.xexpose.window);
                    if (window)
                        x11_expose(window, x11_logical_area(
                                               Rect{ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height}));
                } else {
                    x11_answer_ping(&ev);
                }
                continue;
            }
            if (x11_clipboard_wants_event(&ev)) {
                x11_clipboard_handle_event(&ev);
                continue;
            }
            *out = ev;
            return true;
        }
        u64 now = os_ticks_to_microseconds(os_get_ticks());
        i64 left_ms = timeout_ms - (i64)((now - start) / 1000);
        if (left_ms <= 0) return false;
        struct pollfd p = {ConnectionNumber(x11.display), POLLIN, 0};
        poll(&p, 1, (int)left_ms);
    }
}

struct X11PropertyWait {
    Window window;
    Atom property;
};

static Bool x11_is_new_value_only(Display*, XEvent* ev, XPointer arg) {
    X11PropertyWait* wait = (X11PropertyWait*)arg;
    return ev->type == PropertyNotify && ev->xproperty.window == wait->window && ev->xproperty.atom == wait->property &&
           ev->xproperty.state == PropertyNewValue;
}

static Bool x11_is_new_value(Display*, XEvent* ev, XPointer arg) {
    X11PropertyWait* wait = (X11PropertyWait*)arg;
    if (x11_clipboard_wants_event(ev)) return True;
    return ev->type == PropertyNotify && ev->xproperty.window == wait->window && ev->xproperty.atom == wait->property &&
           ev->xproperty.state == PropertyNewValue;
}

static bool x11_append(char** data, i64* size, i64* capacity, const unsigned char* bytes, i64 count) {
    if (*size + count + 1 > *capacity) {
        i64 grown = *capacity ? *capacity : 256;
        while (grown < *size + count + 1) grown *= 2;
        if (grown > 0x7FFFFFFF) return false;
        char* block = (char*)os_realloc(*data, (u32)grown);
        if (!block && *data) return false;
        if (!block) block = (char*)os_alloc((u32)grown);
        if (!block) return false;
        *data = block;
        *capacity = grown;
    }
    memcpy(*data + *size, bytes, (size_t)count);
    *size += count;
    (*data)[*size] = 0;
    return true;
}

static u64 x11_now_ms() { return os_ticks_to_microseconds(os_get_ticks()) / 1000; }

static void x11_say_cut_off(const char* what, i64 bytes, u64 ms) {
    os_print(
        "Tarnwick: the %s from another program was cut off after %llu.%llu s and %lld bytes "
        "(limits: %d s, %d MiB); nothing was taken from it.\n",
        what, (unsigned long long)(ms / 1000), (unsigned long long)(ms % 1000 / 100), (long long)bytes,
        X11_TRANSFER_MAX_MS / 1000, X11_TRANSFER_MAX_BYTES >> 20);
}

char* x11_read_property(Window window, Atom property, i64* size, Atom* type, const char* what, u8* cut_off) {
    Display* d = x11.display;
    char* data = nullptr;
    i64 used = 0, capacity = 0;
    *size = 0;
    *type = None;
    *cut_off = 0;
    const u64 start = x11_now_ms();
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* bytes = nullptr;
    // Notifications of earlier writes to the property (the INCR marker itself)
    // must not be taken for chunks: drop them before our read deletes it.
    X11PropertyWait wait = {window, property};
    XEvent stale;
    while (XCheckIfEvent(d, &stale, x11_is_new_value_only, (XPointer)&wait)) {}
    if (XGetWindowProperty(d, window, property, 0, X11_TRANSFER_MAX_BYTES / 4, True, AnyPropertyType, &actual, &format,
                           &count, &after, &bytes) != Success) {
        return nullptr;
    }
    *type = actual;
    if (after > 0) {
        // More than the limit in one property: the rest is not read (the read deleted it all).
        if (bytes) XFree(bytes);
        *cut_off = 1;
        x11_say_cut_off(what, X11_TRANSFER_MAX_BYTES + (i64)after, x11_now_ms() - start);
        return nullptr;
    }
    if (actual == x11.atoms[X11_ATOM_INCR]) {
        // The owner sends the data in chunks, each after we deleted the last one
        // (the read above deleted the INCR marker); a zero-length chunk ends it.
        // A peer that never ends is cut off after an overall time and size: we
        // stop deleting, so it stops sending, and the window goes on answering.
        if (bytes) XFree(bytes);
        Atom chunk_type = None;
        for (;;) {
            u64 spent = x11_now_ms() - start;
            if (spent >= X11_TRANSFER_MAX_MS) {
                os_free(data);
                *cut_off = 1;
                x11_say_cut_off(what, used, spent);
                return nullptr;
            }
            u64 left = X11_TRANSFER_MAX_MS - spent;
            XEvent ev;
            if (!x11_wait_for_event(&ev, left < 1000 ? (int)left : 1000, x11_is_new_value, (XPointer)&wait)) {
                if (left > 1000) {  // a second without a chunk: the peer gave up
                    os_free(data);
                    return nullptr;
                }
                continue;  // the overall limit is reached: said above
            }
            bytes = nullptr;
            if (XGetWindowProperty(d, window, property, 0, X11_TRANSFER_MAX_BYTES / 4, True, AnyPropertyType,
                                   &chunk_type, &format, &count, &after, &bytes) != Success) {
                os_free(data);
                return nullptr;
            }
            if (chunk_type == None) {  // not written yet after all
                if (bytes) XFree(bytes);
                continue;
            }
            i64 chunk = (i64)count * (format == 32 ? (i64)sizeof(long) : format / 8);
            if (after > 0 || used + chunk > X11_TRANSFER_MAX_BYTES) {
                if (bytes) XFree(bytes);
                os_free(data);
                *cut_off = 1;
                x11_say_cut_off(what, used + chunk + (i64)after, x11_now_ms() - start);
                return nullptr;
            }
            bool ok = chunk == 0 || x11_append(&data, &used, &capacity, bytes, chunk);
            if (bytes) XFree(bytes);
            if (!ok) {
                os_free(data);
                return nullptr;
            }
            if (chunk == 0) break;
        }
        *type = chunk_type;
        if (!data) x11_append(&data, &used, &capacity, (const unsigned char*)"", 0);
        *size = used;
        return data;
    }
    if (actual == None) {
        if (bytes) XFree(bytes);
        return nullptr;
    }
    i64 total = (i64)count * (format == 32 ? (i64)sizeof(long) : format / 8);
    bool ok = x11_append(&data, &used, &capacity, bytes ? bytes : (const unsigned char*)"", total);
    if (bytes) XFree(bytes);
    if (!ok) {
        os_free(data);
        return nullptr;
    }
    *size = used;
    return data;
}
