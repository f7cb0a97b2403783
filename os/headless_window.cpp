// headless_window.cpp - the window backend of os.h without a window system.
//
// Holds one virtual screen (a monitor list), window records, an event queue
// filled by headless_push_*, an in-memory clipboard and a record of everything
// the program asked for (headless.h). Used by the tests and the script runner.
#include "os/headless.h"

#include <string.h>

#include "base/geometry.h"

// Input and output take opposite paths through the global state here. The headless_push_*
// functions stamp events with the pointer's position and append them to a queue, which
// os_pump_messages drains into the installed callback; placement calls skip the queue, and
// place_outer calls the callback before it returns. In the other direction, the program paints
// into its window's back buffer and os_backbuffer_present copies the pixels into headless.screen.
// Events go to the window that is current when they are pumped, and headless_reset must run
// between sessions because windows, clipboard and counters outlive each call.
HeadlessState headless;

namespace {

// A window that is not borderless gets a frame like a plain desktop window, so
// the client and outer rectangles differ and the conversions are exercised.
const i32 FRAME_SIDE = 8;
const i32 FRAME_TOP = 31;
// Where the system puts a new window before the program places it.
const i32 DEFAULT_CLIENT_X = 40;
const i32 DEFAULT_CLIENT_Y = 30;

// Type 0 is internal to this backend: the pump turns it into a call of place_outer, so the
// callback sees only the move and resize events that result.
struct QueuedEvent {
    OsEvent event;     // window is filled in when the event is handed out
    Rect system_rect;  // event type 0: the window manager places the client area here
};

// The entries from head up to count are still pending. A finished pump sets both back to 0 and
// keeps the block for the next events.
struct EventQueue {
    i32 count;
    i32 capacity;
    QueuedEvent* items;
    i32 head;  // first event not yet handed out
};

// Entry 0 is the primary monitor and the one os_window_center uses. An empty list means the
// default monitor has not been added yet.
struct MonitorList {
    i32 count;
    i32 capacity;
    OsMonitor* items;
};

// Windows created before the current one; headless_reset frees them with it.
struct WindowList {
    i32 count;
    i32 capacity;
    OsWindow** items;
};

EventQueue queue;
MonitorList monitors;
WindowList older_windows;
OsEventCallback callback;
// Overwritten by each delivery. A callback that places the window causes a nested delivery into
// this same record, so it must read what it needs from its event first.
OsEvent current_event;  // the one record handed to the callback, like the system layer's

const char DEVICE_NAME[] = "HEADLESS";

// An event of that type with every other field 0.
OsEvent blank_event(u8 type) {
    OsEvent e;
    memset(&e, 0, sizeof(e));
    e.type = type;
    return e;
}

bool window_live(OsWindow* w) { return w && (w->flags & OS_WINDOW_ALIVE); }

// The rectangle is read only for events of type 0; other callers leave it empty. Growth may move
// the block, so no pointer into the items may be kept across a push.
void queue_push(const OsEvent& e, Rect system_rect = Rect{0, 0, 0, 0}) {
    if (queue.count == queue.capacity) {
        i32 cap = queue.capacity ? queue.capacity * 2 : 64;
        u32 bytes = (u32)(cap * (i32)sizeof(QueuedEvent));
        void* grown = queue.items ? os_realloc(queue.items, bytes) : os_alloc(bytes);
        if (!grown) return;  // the event is lost, as a full system queue would lose it
        queue.items = (QueuedEvent*)grown;
        queue.capacity = cap;
    }
    queue.items[queue.count].event = e;
    queue.items[queue.count].system_rect = system_rect;
    queue.count++;
}

// Only drop events own memory. The pump calls this on its copy of an entry; the queue's own entry
// keeps the old pointer, but it lies before head by then and headless_reset frees only from head
// on.
void free_event_payload(OsEvent* e) {
    if (e->type == OS_EVENT_DROP_FILES && e->drop.paths) {
        os_free(e->drop.paths);
        e->drop.paths = nullptr;
    }
}

// Dead windows get nothing through here, which is why the pump calls the callback itself for the
// close event, after it has cleared the alive flag.
void deliver(OsWindow* w, const OsEvent& e) {
    if (!callback || !window_live(w)) {
        headless.events_dropped++;
        return;
    }
    current_event = e;
    current_event.window = w;
    callback(&current_event);
}

void monitors_add(Rect screen, Rect work) {
    if (monitors.count == monitors.capacity) {
        i32 cap = monitors.capacity ? monitors.capacity * 2 : 8;
        void* grown = monitors.items ? os_realloc(monitors.items, (u32)(cap * (i32)sizeof(OsMonitor)))
                                     : os_alloc((u32)(cap * (i32)sizeof(OsMonitor)));
        if (!grown) return;
        monitors.items = (OsMonitor*)grown;
        monitors.capacity = cap;
    }
    OsMonitor* m = &monitors.items[monitors.count];
    memset(m, 0, sizeof(*m));
    // Setting the count to 0 is enough to replace the list: the next monitor added becomes primary
    // again.
    m->flags = monitors.count == 0 ? OS_MONITOR_PRIMARY : 0;
    m->work_area = work;
    m->monitor = screen;
    m->refresh_rate = 60;
    m->device_name = str_make(DEVICE_NAME, (i64)sizeof(DEVICE_NAME) - 1);
    m->handle = nullptr;
    monitors.count++;
}

// Called by whatever reads the list, so a test that sets its own monitor first does not get the
// default one as well.
void monitors_ensure() {
    if (monitors.count == 0) monitors_add(Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040});
}

// Frame widths of a window: left, top, right, bottom.
void frame_of(const OsWindow* w, i32* l, i32* t, i32* r, i32* b) {
    if (w->flags & (OS_WINDOW_BORDERLESS | OS_WINDOW_POPUP_SMALL)) {
        *l = *t = *r = *b = 0;
    } else {
        *l = *r = *b = FRAME_SIDE;
        *t = FRAME_TOP;
    }
}

// The right and bottom edges are outside: a client area at x 40 with width 100 holds 40 to 139. An
// area of width or height 0 contains no point.
bool client_contains(const OsWindow* w, i32 x, i32 y) {
    return x >= w->client_x && x < w->client_x + w->client_w && y >= w->client_y && y < w->client_y + w->client_h;
}

// Moves and sizes the outer rectangle and tells the program what changed.
void place_outer(OsWindow* w, i32 x, i32 y, i32 outer_w, i32 outer_h) {
    if (outer_w < 0) outer_w = 0;
    if (outer_h < 0) outer_h = 0;
    i32 l, t, r, b;
    frame_of(w, &l, &t, &r, &b);
    // The old client rectangle decides which events are sent: a placement that changes nothing
    // stays silent.
    i32 old_cx = w->client_x, old_cy = w->client_y, old_cw = w->client_w, old_ch = w->client_h;
    // All eight fields are set before the first delivery, so the callback sees the finished
    // geometry even in the move event.
    w->window_x = x;
    w->window_y = y;
    w->window_w = outer_w;
    w->window_h = outer_h;
    w->client_x = x + l;
    w->client_y = y + t;
    // An outer width of 10 on a framed window leaves 10 - 8 - 8 = -6, which is held to 0.
    w->client_w = outer_w - l - r > 0 ? outer_w - l - r : 0;
    w->client_h = outer_h - t - b > 0 ? outer_h - t - b : 0;
    if (w->client_x != old_cx || w->client_y != old_cy) {
        OsEvent e = blank_event(OS_EVENT_WINDOW_MOVE);
        // Only the low 16 bits travel in the event: a client x of -5 arrives as 65531. The window
        // record holds the full signed value.
        e.move.x = (u32)w->client_x & 0xFFFF;
        e.move.y = (u32)w->client_y & 0xFFFF;
        deliver(w, e);
    }
    if (w->client_w != old_cw || w->client_h != old_ch) {
        // Resized before the event goes out, so a callback that paints at once finds a buffer of
        // the new size.
        if (w->flags & OS_WINDOW_BACKBUFFER) os_backbuffer_resize(w);
        OsEvent e = blank_event(OS_EVENT_WINDOW_RESIZE);
        e.resize.width = (u32)w->client_w & 0xFFFF;
        e.resize.height = (u32)w->client_h & 0xFFFF;
        deliver(w, e);
    }
}

void rects_push(HeadlessRects* list, Rect r) {
    if (list->count == list->capacity) {
        i32 cap = list->capacity ? list->capacity * 2 : 32;
        void* grown = list->items ? os_realloc(list->items, (u32)(cap * (i32)sizeof(Rect)))
                                  : os_alloc((u32)(cap * (i32)sizeof(Rect)));
        if (!grown) return;
        list->items = (Rect*)grown;
        list->capacity = cap;
    }
    list->items[list->count++] = r;
}

// Makes the screen image the size of the back buffer, keeping what still fits.
void screen_fit(i32 width, i32 height) {
    Bitmap* s = &headless.screen;
    // The last condition lets an empty image without pixels count as fitting, so a window of size
    // 0 does not go through the rest each time.
    if (s->width == width && s->height == height && (s->pixels || width * height == 0)) return;
    u32* pixels = nullptr;
    if (width > 0 && height > 0) {
        // Zeroed, because the parts the old image does not cover have not been presented yet.
        pixels = (u32*)os_alloc_zeroed((u32)width * (u32)height * 4u);
        if (!pixels) return;
        if (s->pixels) {
            i32 w = width < s->width ? width : s->width;
            i32 h = height < s->height ? height : s->height;
            // Copied line by line because the two images have different widths, and so different
            // strides.
            for (i32 y = 0; y < h; y++) memcpy(pixels + (i64)y * width, s->pixels + (i64)y * s->width, (size_t)w * 4);
        }
    }
    if (s->pixels) os_free(s->pixels);
    s->pixels = pixels;
    s->width = pixels ? width : 0;
    s->height = pixels ? height : 0;
    s->capacity = pixels ? width * height * 4 : 0;
}

// Mouse events carry screen coordinates, fixed at the time of the push; moving the window before
// the pump does not change them.
OsEvent pointer_event(u8 type) {
    OsEvent e = blank_event(type);
    e.mouse.x = headless.pointer_x;
    e.mouse.y = headless.pointer_y;
    return e;
}

}  // namespace

// ---------------------------------------------------------------------------
// Window and pump

OsWindow* os_window_create(i32 width, i32 height, Str title, u32 flags) {
    // Works once: the flag is cleared here, and the window that was current stays current.
    if (headless.fail_next_window) {
        headless.fail_next_window = 0;
        return nullptr;
    }
    OsWindow* w = (OsWindow*)os_alloc_zeroed((u32)sizeof(OsWindow));
    if (!w) return nullptr;
    // The back buffer flag is held back here and set by os_backbuffer_create, so the flag appears
    // only once the buffer's fields are filled in.
    w->flags = (u16)((flags & 0xFFFF & ~(u32)OS_WINDOW_BACKBUFFER) | OS_WINDOW_ALIVE | OS_WINDOW_FOCUSED);
    // A small popup ignores the requested size and has no frame, so its client and outer
    // rectangles are the same 100 x 100 at (0, 0).
    if (flags & OS_WINDOW_POPUP_SMALL) {
        w->window_x = 0;
        w->window_y = 0;
        w->window_w = 100;
        w->window_h = 100;
        w->client_x = 0;
        w->client_y = 0;
        w->client_w = 100;
        w->client_h = 100;
    } else {
        i32 l, t, r, b;
        frame_of(w, &l, &t, &r, &b);
        w->client_x = DEFAULT_CLIENT_X;
        w->client_y = DEFAULT_CLIENT_Y;
        w->client_w = width > 0 ? width : 0;
        w->client_h = height > 0 ? height : 0;
        // The requested size is the client area, and the frame is added around it: 800 x 600 with
        // a frame gives the outer rectangle (32, -1) with size 816 x 639.
        w->window_x = w->client_x - l;
        w->window_y = w->client_y - t;
        w->window_w = w->client_w + l + r;
        w->window_h = w->client_h + t + b;
    }
    w->handle = w;
    // Must come after the geometry, since the buffer takes its size from the client area.
    if (flags & OS_WINDOW_BACKBUFFER) os_backbuffer_create(w);
    // The earlier window is not freed here, so pointers the program still holds to it stay valid
    // until headless_reset.
    if (headless.window) {
        if (older_windows.count == older_windows.capacity) {
            i32 cap = older_windows.capacity ? older_windows.capacity * 2 : 8;
            u32 bytes = (u32)(cap * (i32)sizeof(OsWindow*));
            void* grown = older_windows.items ? os_realloc(older_windows.items, bytes) : os_alloc(bytes);
            if (grown) {
                older_windows.items = (OsWindow**)grown;
                older_windows.capacity = cap;
            }
        }
        if (older_windows.count < older_windows.capacity) older_windows.items[older_windows.count++] = headless.window;
    }
    headless.window = w;
    // The new window has not seen the pointer yet, so the first move into it delivers an enter
    // event.
    headless.pointer_inside = 0;
    headless.create_flags = flags;
    if (title.len <= 0 || !title.data) title = str_make("Window", 6);
    // At most 63 bytes are copied, which leaves room for the closing 0.
    i64 n = title.len < (i64)sizeof(headless.title) - 1 ? title.len : (i64)sizeof(headless.title) - 1;
    memcpy(headless.title, title.data, (size_t)n);
    headless.title[n] = 0;
    // Goes through the counting function, so each created window adds one to cursor_calls.
    os_set_cursor(OS_CURSOR_ARROW);
    return w;
}

void os_set_event_callback(OsEventCallback cb) { callback = cb; }

// Wakes from other threads (os_wake_window) not yet taken by a wait.
static i64 wakes;

void os_wake_window() { os_atomic_add(&wakes, 1); }

// Does not block. With nothing queued it only queues the close; the next os_pump_messages delivers
// it.
void os_wait_for_message() {
    headless.waits++;
    // A wake from long work on another thread ends the wait like a message.
    if (os_atomic_load(&wakes) > 0) {
        // Wakes are merged: three calls of os_wake_window before a wait end that one wait, not
        // three.
        os_atomic_store(&wakes, 0);
        return;
    }
    // Nothing can ever arrive once the queue is empty, so the session is over:
    // the window is closed, which ends a main loop instead of spinning forever.
    if (queue.head >= queue.count && window_live(headless.window)) headless_push_close();
}

i32 os_pump_messages() {
    i32 handled = 0;
    // The count is read again on each pass, so events the callback pushes are handled in this same
    // call. A pump nested in the callback empties the queue and sets both indexes to 0, which ends
    // this loop too.
    while (queue.head < queue.count) {
        // Copied out because a push from the callback can move the queue's block.
        OsEvent e = queue.items[queue.head].event;
        Rect system_rect = queue.items[queue.head].system_rect;
        queue.head++;
        OsWindow* w = headless.window;
        if (e.type == 0) {
            // The window manager's move or resize: as the program's own, but unasked.
            if (window_live(w)) {
                i32 l, t, r, b;
                frame_of(w, &l, &t, &r, &b);
                // The rectangle describes the client area, so the frame is added: (100, 100) with
                // 300 x 200 becomes the outer (92, 69) with 316 x 239.
                place_outer(w, system_rect.x - l, system_rect.y - t, system_rect.w + l + r, system_rect.h + t + b);
            }
        } else if (e.type == OS_EVENT_WINDOW_CLOSE && window_live(w)) {
            // Cleared before the callback runs, so placing or presenting the window from within
            // its close event does nothing. The record itself stays allocated until
            // headless_reset, which keeps the pointer in the event valid.
            w->flags &= (u16)~OS_WINDOW_ALIVE;
            if (w->flags & OS_WINDOW_BACKBUFFER) os_backbuffer_free(w);
            if (callback) {
                current_event = e;
                current_event.window = w;
                callback(&current_event);
            } else {
                headless.events_dropped++;
            }
        } else {
            // The flag is brought up to date first, so the callback finds the window record in
            // agreement with the event.
            if (e.type == OS_EVENT_FOCUS && w) {
                if (e.focus.gained) w->flags |= OS_WINDOW_FOCUSED;
                else w->flags &= (u16)~OS_WINDOW_FOCUSED;
            }
            deliver(w, e);
        }
        // Dropped paths live only until the callback returns; a program that wants them later must
        // copy them. Events without a receiver are freed here as well.
        free_event_payload(&e);
        handled++;
    }
    queue.count = 0;
    queue.head = 0;
    return handled;
}

// ---------------------------------------------------------------------------
// Back buffer

void os_backbuffer_create(OsWindow* w) {
    if (!w) return;
    Bitmap* b = &w->backbuffer;
    b->width = w->client_w;
    b->height = w->client_h;
    b->capacity = bitmap_capacity(b->width, b->height);
    b->pixels = (u32*)os_alloc((u32)b->capacity);
    b->flags = 0;
    // Without a block the width and height stay and the flag below is still set, so the next
    // resize tries to allocate again.
    if (!b->pixels) b->capacity = 0;
    w->flags |= OS_WINDOW_BACKBUFFER;
}

void os_backbuffer_resize(OsWindow* w) {
    if (!w) return;
    Bitmap* b = &w->backbuffer;
    b->width = w->client_w;
    b->height = w->client_h;
    // The block only grows; shrinking a window and enlarging it again within the old capacity
    // allocates nothing. Old pixels are not rearranged for the new width, so the window has to be
    // repainted after a resize.
    i32 need = bitmap_capacity(b->width, b->height);
    // A need of 0 for a size above 0 means there is no usable byte count for it, and it is handled
    // like a failed allocation.
    if (b->capacity < need || (need == 0 && b->width > 0 && b->height > 0)) {
        void* grown = need == 0 ? 0 : b->pixels ? os_realloc(b->pixels, (u32)need) : os_alloc((u32)need);
        if (grown) {
            b->pixels = (u32*)grown;
            b->capacity = need;
        } else {
            // No block of that size: the window has no usable back buffer, so painting
            // and presenting skip it rather than write past the old block.
            if (b->pixels) os_free(b->pixels);
            b->pixels = 0;
            b->capacity = 0;
        }
    }
}

void os_backbuffer_free(OsWindow* w) {
    if (!w) return;
    Bitmap* b = &w->backbuffer;
    if (b->pixels) os_free(b->pixels);
    b->pixels = nullptr;
    b->capacity = 0;
    b->width = 0;
    b->height = 0;
    // With the flag gone, place_outer stops resizing the buffer and os_backbuffer_present returns
    // at once.
    w->flags &= (u16)~OS_WINDOW_BACKBUFFER;
}

// A present copies lines to the screen in pieces of this many lines, spread
// over the worker threads: a whole 4K frame is 33 MB.
static const i32 PRESENT_PIECE_LINES = 64;
// 1048576 pixels: a full 1920 x 1080 frame (2073600) goes to the workers, while a 1000 x 1000 one
// is copied on the calling thread.
static const i64 PRESENT_SHARED_PIXELS = 1 << 20;

// Shared by all pieces and only read by them. It lives on the stack of os_backbuffer_present, so
// it is valid only during that call.
struct PresentJob {
    u32* to;
    const u32* from;
    i32 stride;  // of the back buffer; the screen's is scale times as wide
    Rect c;
    i32 scale;
};

// Each piece writes its own lines of the screen, so the pieces need no lock. The line range counts
// from the top of the clipped rectangle, hence the added c.y.
static void present_piece(void* context, i32 piece) {
    const PresentJob* job = (const PresentJob*)context;
    const PieceRange lines = os_piece_range(piece, job->c.h, PRESENT_PIECE_LINES);
    const i32 n = job->scale;
    for (i32 y = job->c.y + lines.begin; y < job->c.y + lines.end; y++) {
        const u32* from = job->from + (i64)y * job->stride + job->c.x;
        if (n == 1) {
            memcpy(job->to + (i64)y * job->stride + job->c.x, from, (size_t)job->c.w * 4);
            continue;
        }
        // Each logical pixel as an n x n block: one line widened, then copied down.
        const i64 wide = (i64)job->stride * n;
        // At scale 2 and stride 800 a screen line has 1600 pixels, so the logical pixel (10, 5)
        // starts at 5 * 2 * 1600 + 10 * 2 = 16020, which is the screen pixel (20, 10).
        u32* line = job->to + (i64)y * n * wide + (i64)job->c.x * n;
        for (i32 x = 0; x < job->c.w; x++)
            for (i32 k = 0; k < n; k++) line[(i64)x * n + k] = from[x];
        for (i32 k = 1; k < n; k++) memcpy(line + k * wide, line, (size_t)job->c.w * n * 4);
    }
}

void os_backbuffer_present(OsWindow* w, Rect r) {
    if (!window_live(w) || !(w->flags & OS_WINDOW_BACKBUFFER) || !w->backbuffer.pixels) return;
    const Bitmap* b = &w->backbuffer;
    // A block too small for the size (a failed growth) is never read.
    if ((i64)b->width * b->height * 4 > b->capacity) return;
    // Recorded as asked for, before clipping, so tests see the program's own rectangle even where
    // it reaches past the window.
    rects_push(&headless.presents, r);
    // After headless_reset the scale field is 0, which counts as 1 here and in os_get_scale.
    const i32 n = headless.scale >= 1 && headless.scale <= OS_SCALE_MAX ? headless.scale : 1;
    screen_fit(b->width * n, b->height * n);
    Rect c = rect_intersect(r, Rect{0, 0, b->width, b->height});
    if (c.w <= 0 || c.h <= 0 || !headless.screen.pixels || headless.screen.width != b->width * n) return;
    PresentJob job = {headless.screen.pixels, b->pixels, b->width, c, n};
    const i32 pieces = os_piece_count(c.h, PRESENT_PIECE_LINES);
    // A small present is over before the workers would have woken up.
    if ((i64)c.w * c.h < PRESENT_SHARED_PIXELS) {
        for (i32 k = 0; k < pieces; k++) present_piece(&job, k);
    } else {
        os_parallel_run(pieces, present_piece, &job);
    }
}

// ---------------------------------------------------------------------------
// Desktop services

Str os_clipboard_get_text() {
    // No text gives null data, whereas an empty text gives a block that holds just the closing 0.
    // The result is a copy, so later clipboard changes do not touch it.
    if (!headless.clipboard_has_text) return Str{0, nullptr};
    char* copy = (char*)os_alloc((u32)(headless.clipboard_len + 1));
    if (!copy) return Str{0, nullptr};
    if (headless.clipboard_len) memcpy(copy, headless.clipboard, (size_t)headless.clipboard_len);
    copy[headless.clipboard_len] = 0;
    return Str{headless.clipboard_len, copy};
}

i32 os_clipboard_set_text(Str text) {
    i64 n = text.len > 0 ? text.len : 0;
    // The copy is made before the old block is freed: a failure (result 1) leaves the clipboard as
    // it was, and the text may even point into the old contents.
    char* copy = (char*)os_alloc((u32)(n + 1));
    if (!copy) return 1;
    if (n) memcpy(copy, text.data, (size_t)n);
    copy[n] = 0;
    if (headless.clipboard) os_free(headless.clipboard);
    headless.clipboard = copy;
    headless.clipboard_len = n;
    headless.clipboard_has_text = 1;
    return 0;
}

void os_set_cursor(u8 id) {
    if (id >= 32) return;
    headless.cursor = id;
    headless.cursor_calls++;
}

// Points into the growable list, so adding a monitor afterwards can move the block and leave the
// pointer stale.
OsMonitor* os_get_monitors() {
    monitors_ensure();
    return monitors.items;
}

i32 os_get_monitor_count() {
    monitors_ensure();
    return monitors.count;
}

// Acts only when the state changes, so a second minimize sends no further focus event. Unlike
// headless_push_focus, the event is delivered before this returns.
void os_window_set_minimized(OsWindow* w, u8 minimize) {
    if (!window_live(w)) return;
    if (minimize && !headless.minimized) {
        headless.minimized = 1;
        // A minimized window is no longer the active one.
        if (w->flags & OS_WINDOW_FOCUSED) {
            w->flags &= (u16)~OS_WINDOW_FOCUSED;
            OsEvent e = blank_event(OS_EVENT_FOCUS);
            e.focus.gained = 0;
            deliver(w, e);
        }
    } else if (!minimize && headless.minimized) {
        headless.minimized = 0;
        w->flags |= OS_WINDOW_FOCUSED;
        OsEvent e = blank_event(OS_EVENT_FOCUS);
        e.focus.gained = 1;
        deliver(w, e);
    }
}

void os_window_set_rect(OsWindow* w, i32 x, i32 y, i32 width, i32 height, u8 client) {
    if (!window_live(w)) return;
    headless.set_rect_calls++;
    // The offsets between the current rectangles are the frame widths: with the standard frame x
    // gets -8, y -31, the width +16 and the height +39.
    if (client) {
        x += w->window_x - w->client_x;
        y += w->window_y - w->client_y;
        width += w->window_w - w->client_w;
        height += w->window_h - w->client_h;
    }
    place_outer(w, x, y, width, height);
    // A window manager with a size limit answers later with the size it allows.
    bool too_wide = headless.wm_max_w > 0 && w->client_w > headless.wm_max_w;
    bool too_high = headless.wm_max_h > 0 && w->client_h > headless.wm_max_h;
    if (too_wide || too_high) {
        // With wm_max_w at 1000, a request for 1200 x 700 is first reported as 1200 x 700 and
        // becomes 1000 x 700 at the next pump. The pump calls place_outer directly, so the answer
        // does not run into this check again.
        headless_push_system_rect(Rect{w->client_x, w->client_y, too_wide ? headless.wm_max_w : w->client_w,
                                       too_high ? headless.wm_max_h : w->client_h});
    }
}

void os_window_set_position(OsWindow* w, i32 x, i32 y, u8 client) {
    if (!window_live(w)) return;
    headless.set_position_calls++;
    if (client) {
        x += w->window_x - w->client_x;
        y += w->window_y - w->client_y;
    }
    // The outer size is passed unchanged, so the program gets at most a move event.
    place_outer(w, x, y, w->window_w, w->window_h);
}

void os_window_center(OsWindow* w) {
    if (!window_live(w)) return;
    headless.center_calls++;
    monitors_ensure();
    const Rect& a = monitors.items[0].work_area;
    place_outer(w, a.w / 2 - w->window_w / 2, a.h / 2 - w->window_h / 2, w->window_w, w->window_h);
}

void os_window_set_topmost(OsWindow* w, u8 on) {
    if (!window_live(w)) return;
    if (on && !(w->flags & OS_WINDOW_TOPMOST)) {
        w->flags |= OS_WINDOW_TOPMOST;
        headless.topmost_changes++;
    } else if (!on && (w->flags & OS_WINDOW_TOPMOST)) {
        w->flags &= (u16)~OS_WINDOW_TOPMOST;
        headless.topmost_changes++;
    }
}

// Records the mode only: no event is sent and the geometry stays, since the program places the
// window itself.
void os_window_set_state(OsWindow* w, u8 state) {
    if (!window_live(w) || state > OS_WINDOW_STATE_FULLSCREEN || state == headless.window_state) return;
    headless.window_state = state;
    headless.state_changes++;
}

// The program moves and sizes the window itself here (os.h).
void os_window_set_frame_areas(OsWindow*, Rect, i32) {}

// Everything here is logical; only the screen image is scale times larger.
void os_set_scale(i32 factor) { headless.scale = factor >= 1 && factor <= OS_SCALE_MAX ? factor : 1; }
i32 os_get_scale() { return headless.scale >= 1 ? headless.scale : 1; }

// Only stored in the window record; place_outer does not hold sizes to it.
void os_window_set_min_size(OsWindow* w, i32 width, i32 height) {
    if (!window_live(w)) return;
    w->min_w = width > 0 ? width : 0;
    w->min_h = height > 0 ? height : 0;
}

// ---------------------------------------------------------------------------
// Test-facing API

void headless_reset() {
    os_atomic_store(&wakes, 0);
    // Starts at head because the pump has already freed the payloads of the entries before it.
    for (i32 i = queue.head; i < queue.count; i++) free_event_payload(&queue.items[i].event);
    queue.count = 0;
    queue.head = 0;
    // Index -1 stands for the current window, which is not in the list of older ones.
    for (i32 i = -1; i < older_windows.count; i++) {
        OsWindow* w = i < 0 ? headless.window : older_windows.items[i];
        if (!w) continue;
        if (w->backbuffer.pixels) os_free(w->backbuffer.pixels);
        os_free(w);
    }
    older_windows.count = 0;
    if (headless.presents.items) os_free(headless.presents.items);
    if (headless.screen.pixels) os_free(headless.screen.pixels);
    if (headless.clipboard) os_free(headless.clipboard);
    if (headless.chooser_answer) os_free(headless.chooser_answer);
    // Must follow the frees above, since it wipes the only pointers to those blocks. The queue,
    // monitor and window list blocks are not part of this record and are kept for reuse.
    memset(&headless, 0, sizeof(headless));
    monitors.count = 0;
    callback = nullptr;
    memset(&current_event, 0, sizeof(current_event));
}

void headless_set_monitor(Rect screen, Rect work_area) {
    monitors.count = 0;
    monitors_add(screen, work_area);
}

void headless_add_monitor(Rect screen, Rect work_area) {
    // On an empty list the default monitor is added first, so it stays primary and the new one
    // comes after it.
    monitors_ensure();
    monitors_add(screen, work_area);
}

i32 headless_client_x() { return headless.window ? headless.window->client_x : 0; }
i32 headless_client_y() { return headless.window ? headless.window->client_y : 0; }

void headless_push_mouse_move(i32 x, i32 y) {
    headless.pointer_x = headless_client_x() + x;
    headless.pointer_y = headless_client_y() + y;
    OsWindow* w = headless.window;
    bool inside = w && client_contains(w, headless.pointer_x, headless.pointer_y);
    // A held button keeps the window receiving moves once the pointer has been inside. Dragging
    // out with the left button down gives moves only; the leave follows at the release, from
    // headless_push_button.
    if (inside || (headless.pointer_inside && headless.buttons_held)) {
        if (!headless.pointer_inside) {
            headless.pointer_inside = 1;
            queue_push(pointer_event(OS_EVENT_MOUSE_ENTER));
        }
        queue_push(pointer_event(OS_EVENT_MOUSE_MOVE));
    } else if (headless.pointer_inside) {
        headless.pointer_inside = 0;
        queue_push(pointer_event(OS_EVENT_MOUSE_LEAVE));
    }
}

void headless_push_button(u16 button, u8 state) {
    u8 bit = button == OS_BUTTON_LEFT ? 1 : button == OS_BUTTON_MIDDLE ? 2 : button == OS_BUTTON_RIGHT ? 4 : 0;
    if (!bit) return;
    OsWindow* w = headless.window;
    bool inside = w && client_contains(w, headless.pointer_x, headless.pointer_y);
    // A double click (state 2) counts as a press as well and sets the button's bit.
    if (state) {
        // Only a press inside the window reaches it; it captures the mouse.
        if (!inside) return;
        headless.buttons_held |= bit;
    } else {
        // A release reaches the window that captured the mouse at the press.
        if (!(headless.buttons_held & bit)) return;
        headless.buttons_held &= (u8)~bit;
    }
    OsEvent e = blank_event(OS_EVENT_MOUSE_BUTTON);
    e.button.button = button;
    e.button.x = headless.pointer_x;
    e.button.y = headless.pointer_y;
    e.button.state = state;
    queue_push(e);
    // Releasing the capture outside the window is when the system notices it left.
    if (!state && !headless.buttons_held && headless.pointer_inside && !inside) {
        // Queued after the release, so the program sees the button go up before the pointer
        // leaves.
        headless.pointer_inside = 0;
        queue_push(pointer_event(OS_EVENT_MOUSE_LEAVE));
    }
}

// Neither wheel function checks whether the pointer is inside the window: the event is queued with
// the last position either way.
void headless_push_wheel(i32 notches) {
    OsEvent e = blank_event(OS_EVENT_MOUSE_WHEEL);
    e.wheel.x = headless.pointer_x;
    e.wheel.y = headless.pointer_y;
    e.wheel.notches = notches;
    queue_push(e);
}

void headless_push_wheel_horizontal(i32 notches) {
    OsEvent e = blank_event(OS_EVENT_MOUSE_WHEEL);
    e.wheel.x = headless.pointer_x;
    e.wheel.y = headless.pointer_y;
    e.wheel.notches = notches;
    e.wheel.horizontal = 1;
    queue_push(e);
}

void headless_push_key(u16 key, u8 state) {
    OsEvent e = blank_event(OS_EVENT_KEY);
    e.key.key = key;
    e.key.state = state;
    queue_push(e);
}

void headless_push_char(u32 code) {
    OsEvent e = blank_event(OS_EVENT_CHAR);
    e.character.code = code;
    queue_push(e);
}

void headless_push_drop(const char* const* paths, i32 count) {
    // Starts at 1 for the 0 that ends the list: "a" and "bc" need 2 + 3 + 1 = 6 bytes.
    i64 total = 1;
    for (i32 i = 0; i < count; i++) total += (i64)strlen(paths[i]) + 1;
    char* list = (char*)os_alloc((u32)total);
    if (!list) return;
    char* p = list;
    for (i32 i = 0; i < count; i++) {
        size_t n = strlen(paths[i]);
        memcpy(p, paths[i], n);
        p += n;
        *p++ = 0;
    }
    *p = 0;
    OsEvent e = blank_event(OS_EVENT_DROP_FILES);
    // Drop positions are client coordinates, unlike those of the mouse events, so the client
    // origin is taken off again.
    e.drop.x = headless.pointer_x - headless_client_x();
    e.drop.y = headless.pointer_y - headless_client_y();
    e.drop.paths = list;
    e.drop.count = count;
    queue_push(e);
}

void headless_set_chooser_answer(const char* const* paths, i32 count) {
    // The old answer goes first, so a count of 0 or a failed allocation leaves none, which
    // os_open_file_chooser treats as closed without a choice.
    if (headless.chooser_answer) os_free(headless.chooser_answer);
    headless.chooser_answer = nullptr;
    headless.chooser_answer_count = 0;
    if (count <= 0) return;
    i64 total = 1;
    for (i32 i = 0; i < count; i++) total += (i64)strlen(paths[i]) + 1;
    headless.chooser_answer = (char*)os_alloc((u32)total);
    if (!headless.chooser_answer) return;
    char* p = headless.chooser_answer;
    for (i32 i = 0; i < count; i++) {
        const size_t n = strlen(paths[i]);
        memcpy(p, paths[i], n);
        p += n;
        *p++ = 0;
    }
    *p = 0;
    headless.chooser_answer_count = count;
}

// The dialog answers at once: its choice is queued as the drop a desktop's
// chooser would send later.
u8 os_open_file_chooser(OsWindow*, Str) {
    // A missing chooser is not counted as opened.
    if (headless.chooser_none) return OS_CHOOSER_NONE;
    headless.chooser_opens++;
    if (!headless.chooser_answer) return OS_CHOOSER_OPENED;
    const char* end = headless.chooser_answer;
    while (*end) end += strlen(end) + 1;
    // The walk stops at the empty string that ends the list, and 1 is added for its 0: for "a" and
    // "bc" the end is at offset 5 and the size is 6.
    const i64 size = end - headless.chooser_answer + 1;
    char* list = (char*)os_alloc((u32)size);
    if (!list) return OS_CHOOSER_OPENED;
    // The event gets its own copy because the pump frees it after delivery, while the stored
    // answer serves every later opening.
    memcpy(list, headless.chooser_answer, (size_t)size);
    OsEvent e = blank_event(OS_EVENT_DROP_FILES);
    e.drop.x = -1;
    e.drop.y = -1;
    e.drop.paths = list;
    e.drop.count = headless.chooser_answer_count;
    queue_push(e);
    return OS_CHOOSER_OPENED;
}

void headless_push_focus(u8 gained) {
    // Takes effect at the push, while the window's focus flag changes only when the event is
    // pumped.
    if (gained) headless.minimized = 0;
    OsEvent e = blank_event(OS_EVENT_FOCUS);
    e.focus.gained = gained ? 1 : 0;
    queue_push(e);
}

void headless_push_close() { queue_push(blank_event(OS_EVENT_WINDOW_CLOSE)); }

void headless_push_system_state(u8 state) {
    // Set at the push, so a call of os_window_set_state with the same mode before the pump already
    // counts as no change.
    headless.window_state = state;
    OsEvent e = blank_event(OS_EVENT_WINDOW_STATE);
    e.window_state.state = state;
    queue_push(e);
}

void headless_push_system_rect(Rect client) { queue_push(blank_event(0), client); }

i32 headless_queue_count() { return queue.count - queue.head; }

void headless_set_clipboard(Str text) { os_clipboard_set_text(text); }

void headless_set_clipboard_non_text() {
    if (headless.clipboard) os_free(headless.clipboard);
    headless.clipboard = nullptr;
    headless.clipboard_len = 0;
    headless.clipboard_has_text = 0;
}

// A path as this window shows it (os.h).
i32 os_display_path(Str path, char* buf, i32 cap) {
    if (!buf || cap < 1) return 0;
    i64 n = path.len > 0 && path.data ? path.len : 0;
    if (n > cap - 1) {
        // A cut must not split a UTF-8 character, so it moves back while the first byte left out
        // is a continuation byte. "aé" (3 bytes) with cap 3 starts at n = 2, finds the second byte
        // of "é" there, and ends as "a".
        n = cap - 1;
        while (n > 0 && ((u8)path.data[n] & 0xC0) == 0x80) n--;
    }
    for (i64 i = 0; i < n; i++) buf[i] = path.data[i];
    buf[n] = 0;
    return (i32)n;
}
