// x11_clipboard.cpp - the CLIPBOARD selection: owner and reader.
//
// The owner is an unmapped helper window that lives as long as the display,
// so copied text stays available after the program's window is gone and
// while the program runs. Texts larger than a request allows go by INCR in
// chunks, one per deletion of the requestor's property.
#include "os/x11_internal.h"

#include <X11/Xatom.h>
#include <string.h>

static char* clip_text;  // our copy, UTF-8 with a terminating 0
static i64 clip_size;
static Time clip_time;
static u8 clip_owned;

// One INCR transfer to a requestor; each owns its bytes, so setting new text
// meanwhile does not disturb it.
struct X11Transfer {
    Window requestor;
    Atom property;
    Atom type;
    char* data;
    i64 size;
    i64 offset;
    u8 active;
};
enum { X11_TRANSFER_SLOTS = 8 };
static X11Transfer transfers[X11_TRANSFER_SLOTS];

static i64 x11_chunk_size() {
    // A quarter of the largest request keeps every chunk well inside one request.
    long units = XMaxRequestSize(x11.display);  // in 4-byte units
    i64 bytes = (i64)units;                     // = units * 4 / 4
    return bytes < 4096 ? 4096 : bytes;
}

static X11Transfer* x11_find_transfer(Window requestor, Atom property) {
    for (int i = 0; i < X11_TRANSFER_SLOTS; i++) {
        X11Transfer* t = &transfers[i];
        if (t->active && t->requestor == requestor && (property == None || t->property == property)) return t;
    }
    return nullptr;
}

static void x11_end_transfer(X11Transfer* t) {
    if (!t->active) return;
    t->active = 0;
    os_free(t->data);
    t->data = nullptr;
    if (!x11_find_transfer(t->requestor, None) && !x11_find_window(t->requestor) && t->requestor != x11.helper) {
        XSelectInput(x11.display, t->requestor, NoEventMask);
    }
}

// Writes text to the requestor's property, directly or by starting INCR.
static bool x11_send_text(Window requestor, Atom property, Atom type, const char* data, i64 size) {
    if (size <= x11_chunk_size()) {
        XChangeProperty(x11.display, requestor, property, type, 8, PropModeReplace, (const unsigned char*)data,
                        (int)size);
        return true;
    }
    X11Transfer* slot = nullptr;
    for (int i = 0; i < X11_TRANSFER_SLOTS && !slot; i++) {
        if (!transfers[i].active) slot = &transfers[i];
    }
    if (!slot) return false;  // too many unfinished transfers: refuse this one
    char* copy = (char*)os_alloc((u32)size);
    if (!copy) return false;
    memcpy(copy, data, (size_t)size);
    *slot = X11Transfer{requestor, property, type, copy, size, 0, 1};
    // Deletions of the property drive the transfer; a destroyed requestor ends it.
    XSelectInput(x11.display, requestor, PropertyChangeMask | StructureNotifyMask);
    long total = (long)size;
    XChangeProperty(x11.display, requestor, property, x11.atoms[X11_ATOM_INCR], 32, PropModeReplace,
                    (unsigned char*)&total, 1);
    return true;
}

// Our UTF-8 text as ISO Latin-1 for the STRING target; other characters become '?'.
static char* x11_to_latin1(const char* text, i64 size, i64* out_size) {
    char* out = (char*)os_alloc((u32)size + 1);
    if (!out) return nullptr;
    i64 n = 0;
    const u8* s = (const u8*)text;
    for (i64 i = 0; i < size;) {
        u8 c = s[i];
        if (c < 0x80) {
            out[n++] = (char)c;
            i++;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < size && (s[i + 1] & 0xC0) == 0x80) {
            u32 code = ((u32)(c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            out[n++] = code <= 0xFF ? (char)code : '?';
            i += 2;
        } else {
            int len = (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
            out[n++] = '?';
            i += len;
        }
    }
    out[n] = 0;
    *out_size = n;
    return out;
}

static char* x11_latin1_to_utf8(const char* text, i64 size, i64* out_size) {
    char* out = (char*)os_alloc((u32)(size * 2 + 1));
    if (!out) return nullptr;
    i64 n = 0;
    for (i64 i = 0; i < size; i++) {
        u8 c = (u8)text[i];
        if (c < 0x80) {
            out[n++] = (char)c;
        } else {
            out[n++] = (char)(0xC0 | (c >> 6));
            out[n++] = (char)(0x80 | (c & 0x3F));
        }
    }
    out[n] = 0;
    *out_size = n;
    return out;
}

static bool x11_convert(Window requestor, Atom target, Atom property, bool allow_multiple) {
    Display* d = x11.display;
    Atom* a = x11.atoms;
    if (target == a[X11_ATOM_TARGETS]) {
        Atom targets[6] = {a[X11_ATOM_TARGETS], a[X11_ATOM_TIMESTAMP], a[X11_ATOM_MULTIPLE], a[X11_ATOM_UTF8_STRING],
                           XA_STRING,           a[X11_ATOM_TEXT]};
        XChangeProperty(d, requestor, property, XA_ATOM, 32, PropModeReplace, (unsigned char*)targets, 6);
        return true;
    }
    if (target == a[X11_ATOM_TIMESTAMP]) {
        long t = (long)clip_time;
        XChangeProperty(d, requestor, property, XA_INTEGER, 32, PropModeReplace, (unsigned char*)&t, 1);
        return true;
    }
    if (target == a[X11_ATOM_UTF8_STRING] || target == a[X11_ATOM_TEXT]) {
        return x11_send_text(requestor, property, a[X11_ATOM_UTF8_STRING], clip_text, clip_size);
    }
    if (target == XA_STRING) {
        i64 size = 0;
        char* latin1 = x11_to_latin1(clip_text, clip_size, &size);
        if (!latin1) return false;
        bool ok = x11_send_text(requestor, property, XA_STRING, latin1, size);
        os_free(latin1);
        return ok;
    }
    if (target == a[X11_ATOM_MULTIPLE] && allow_multiple) {
        // The property lists (target, property) pairs; refused ones get None.
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, requestor, property, 0, 0x10000, False, AnyPropertyType, &type, &format, &count,
                               &after, &data) != Success ||
            !data || format != 32) {
            if (data) XFree(data);
            return false;
        }
        long* pairs = (long*)data;
        for (unsigned long i = 0; i + 1 < count; i += 2) {
            if (!x11_convert(requestor, (Atom)pairs[i], (Atom)pairs[i + 1], false)) pairs[i + 1] = None;
        }
        XChangeProperty(d, requestor, property, a[X11_ATOM_ATOM_PAIR], 32, PropModeReplace, data, (int)count);
        XFree(data);
        return true;
    }
    return false;
}

static void x11_serve_request(XSelectionRequestEvent* request) {
    XEvent reply = {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request->requestor;
    reply.xselection.selection = request->selection;
    reply.xselection.target = request->target;
    reply.xselection.time = request->time;
    reply.xselection.property = None;                                                 // refused unless converted below
    Atom property = request->property != None ? request->property : request->target;  // old clients
    bool ours = request->selection == x11.atoms[X11_ATOM_CLIPBOARD] && clip_owned && clip_text &&
                (request->time == CurrentTime || request->time >= clip_time);
    if (ours && x11_convert(request->requestor, request->target, property, true)) reply.xselection.property = property;
    XSendEvent(x11.display, request->requestor, False, NoEventMask, &reply);
    XFlush(x11.display);
}

bool x11_clipboard_wants_event(XEvent* ev) {
    switch (ev->type) {
    case SelectionRequest:
        return ev->xselectionrequest.owner == x11.helper;
    case SelectionClear:
        return ev->xselectionclear.window == x11.helper;
    case PropertyNotify:
        return ev->xproperty.state == PropertyDelete && x11_find_transfer(ev->xproperty.window, ev->xproperty.atom);
    case DestroyNotify:
        return x11_find_transfer(ev->xdestroywindow.window, None) != nullptr;
    }
    return false;
}

bool x11_clipboard_handle_event(XEvent* ev) {
    if (!x11_clipboard_wants_event(ev)) return false;
    switch (ev->type) {
    case SelectionRequest:
        x11_serve_request(&ev->xselectionrequest);
        break;
    case SelectionClear:
        if (ev->xselectionclear.selection == x11.atoms[X11_ATOM_CLIPBOARD]) clip_owned = 0;
        break;
    case PropertyNotify: {
        // The requestor took the last chunk: send the next, or the empty one that ends it.
        X11Transfer* t = x11_find_transfer(ev->xproperty.window, ev->xproperty.atom);
        i64 left = t->size - t->offset;
        i64 n = left < x11_chunk_size() ? left : x11_chunk_size();
        XChangeProperty(x11.display, t->requestor, t->property, t->type, 8, PropModeReplace,
                        (const unsigned char*)t->data + t->offset, (int)n);
        t->offset += n;
        if (n == 0) x11_end_transfer(t);
        XFlush(x11.display);
        break;
    }
    case DestroyNotify:
        for (int i = 0; i < X11_TRANSFER_SLOTS; i++) {
            if (transfers[i].active && transfers[i].requestor == ev->xdestroywindow.window) {
                transfers[i].active = 0;
                os_free(transfers[i].data);
                transfers[i].data = nullptr;
            }
        }
        break;
    }
    return true;
}

static Bool x11_is_time_change(Display*, XEvent* ev, XPointer) {
    return ev->type == PropertyNotify && ev->xproperty.window == x11.helper &&
           ev->xproperty.atom == x11.atoms[X11_ATOM_TARNWICK_TIME];
}

// A server timestamp for taking ownership when no event has brought one yet:
// a zero-length append to our own property makes the server report its time.
static Time x11_current_time() {
    if (x11.last_time != 0) return x11.last_time;
    XChangeProperty(x11.display, x11.helper, x11.atoms[X11_ATOM_TARNWICK_TIME], XA_STRING, 8, PropModeAppend,
                    (const unsigned char*)"", 0);
    XEvent ev;
    if (x11_wait_for_event(&ev, 1000, x11_is_time_change, nullptr) && ev.type == PropertyNotify) {
        x11.last_time = ev.xproperty.time;
    }
    return x11.last_time;
}

i32 os_clipboard_set_text(Str text) {
    i64 size = text.len > 0 && text.data ? text.len : 0;
    if (size > 0x7FFFFFF0) return 1;
    char* copy = (char*)os_alloc((u32)size + 1);
    if (!copy) return 1;
    if (size) memcpy(copy, text.data, (size_t)size);
    copy[size] = 0;
    if (clip_text) os_free(clip_text);
    clip_text = copy;
    clip_size = size;
    // Like the Win32 layer, whether the system took the text is not reported.
    if (!x11_open_display()) return 0;
    Time t = x11_current_time();
    XSetSelectionOwner(x11.display, x11.atoms[X11_ATOM_CLIPBOARD], x11.helper, t ? t : CurrentTime);
    clip_owned = XGetSelectionOwner(x11.display, x11.atoms[X11_ATOM_CLIPBOARD]) == x11.helper;
    clip_time = t;
    return 0;
}

static Bool x11_is_clipboard_notify(Display*, XEvent* ev, XPointer) {
    if (x11_clipboard_wants_event(ev)) return True;
    return ev->type == SelectionNotify && ev->xselection.requestor == x11.helper &&
           ev->xselection.selection == x11.atoms[X11_ATOM_CLIPBOARD];
}

Str os_clipboard_get_text() {
    Str none = {0, nullptr};
    if (!x11_open_display()) return none;
    Display* d = x11.display;
    Atom clipboard = x11.atoms[X11_ATOM_CLIPBOARD];
    Window owner = XGetSelectionOwner(d, clipboard);
    if (owner == None) return none;
    if (owner == x11.helper) {
        // Asking ourselves would wait for an answer only we could give.
        if (!clip_owned || !clip_text) return none;
        char* copy = (char*)os_alloc((u32)clip_size + 1);
        if (!copy) return none;
        memcpy(copy, clip_text, (size_t)clip_size + 1);
        return Str{clip_size, copy};
    }
    Atom property = x11.atoms[X11_ATOM_TARNWICK_CLIPBOARD];
    Atom targets[2] = {x11.atoms[X11_ATOM_UTF8_STRING], XA_STRING};
    for (int i = 0; i < 2; i++) {
        XDeleteProperty(d, x11.helper, property);
        XConvertSelection(d, clipboard, targets[i], property, x11.helper, x11.last_time ? x11.last_time : CurrentTime);
        XFlush(d);
        XEvent ev;
        bool answered = false;
        while (x11_wait_for_event(&ev, 1000, x11_is_clipboard_notify, nullptr)) {
            if (ev.type == SelectionNotify) {
                answered = true;
                break;
            }
        }
        if (!answered) return none;  // an owner that does not answer within a second
        if (ev.xselection.property == None) continue;
        i64 size = 0;
        Atom type = None;
        u8 cut_off = 0;
        char* data = x11_read_property(x11.helper, property, &size, &type, "clipboard text", &cut_off);
        if (cut_off) return none;  // asking again for another type would only wait again
        if (!data) continue;
        if (type == XA_STRING) {
            // STRING is Latin-1; the program works in UTF-8.
            i64 utf8_size = 0;
            char* utf8 = x11_latin1_to_utf8(data, size, &utf8_size);
            os_free(data);
            if (!utf8) return none;
            return Str{utf8_size, utf8};
        }
        if (type != x11.atoms[X11_ATOM_UTF8_STRING] && type != x11.atoms[X11_ATOM_TEXT]) {
            os_free(data);
            continue;
        }
        return Str{size, data};
    }
    return none;
}
