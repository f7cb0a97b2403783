// x11_drop.cpp - file drops: an XDND (version 5) target for text/uri-list.
//
// The drop is always taken as a copy, never a move: a source told "move"
// could delete the files the user is about to rename.
#include "os/x11_internal.h"
#include "os/x11_uri_list.h"

#include <X11/Xatom.h>
#include <string.h>
#include <unistd.h>

static Window drop_source;    // the source of the current drag, None outside one
static u8 drop_has_uri_list;  // the source offers text/uri-list
static u8 drop_pending;       // XdndDrop seen, waiting for the data
static i32 drop_root_x, drop_root_y;

static void x11_drop_reset() {
    drop_source = None;
    drop_has_uri_list = 0;
    drop_pending = 0;
}

static void x11_drop_send(Window source, Atom type, long l1, long l4, Window ours) {
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = source;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)ours;
    ev.xclient.data.l[1] = l1;
    if (type == x11.atoms[X11_ATOM_XDND_FINISHED]) {
        ev.xclient.data.l[2] = l4;  // the action taken
    } else {
        ev.xclient.data.l[4] = l4;  // the accepted action; l[2..3] empty: send every position
    }
    XSendEvent(x11.display, source, False, NoEventMask, &ev);
    XFlush(x11.display);
}

static bool x11_source_offers_uri_list(XClientMessageEvent* enter) {
    Atom uri_list = x11.atoms[X11_ATOM_TEXT_URI_LIST];
    if (!(enter->data.l[1] & 1)) {
        for (int i = 2; i <= 4; i++) {
            if ((Atom)enter->data.l[i] == uri_list) return true;
        }
        return false;
    }
    // More than three types: the full list is on the source window. Some
    // sources name text/plain first, so every entry is searched.
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(x11.display, (Window)enter->data.l[0], x11.atoms[X11_ATOM_XDND_TYPE_LIST], 0, 4096, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        long* atoms = (long*)data;
        for (unsigned long i = 0; i < count; i++) {
            if ((Atom)atoms[i] == uri_list) found = true;
        }
    }
    if (data) XFree(data);
    return found;
}

bool x11_drop_handle_client_message(OsWindow* window, XClientMessageEvent* ev) {
    X11Window* xw = (X11Window*)window->handle;
    Atom* a = x11.atoms;
    Atom type = ev->message_type;
    Window source = (Window)ev->data.l[0];
    if (type == a[X11_ATOM_XDND_ENTER]) {
        x11_drop_reset();
        long version = (ev->data.l[1] >> 24) & 0xFF;
        if (version > 5) return true;  // a newer protocol than we speak
        drop_source = source;
        drop_has_uri_list = x11_source_offers_uri_list(ev) ? 1 : 0;
        return true;
    }
    if (type == a[X11_ATOM_XDND_POSITION]) {
        if (source != drop_source || drop_source == None) return true;
        drop_root_x = (i32)((ev->data.l[2] >> 16) & 0xFFFF);
        drop_root_y = (i32)(ev->data.l[2] & 0xFFFF);
        bool accept = drop_has_uri_list && !drop_pending;
        x11_drop_send(source, a[X11_ATOM_XDND_STATUS], accept ? 1 : 0,
                      accept ? (long)a[X11_ATOM_XDND_ACTION_COPY] : (long)None, xw->xid);
        return true;
    }
    if (type == a[X11_ATOM_XDND_LEAVE]) {
        // A leave right after the drop must not cancel the transfer in flight.
        if (source == drop_source && !drop_pending) x11_drop_reset();
        return true;
    }
    if (type == a[X11_ATOM_XDND_DROP]) {
        if (source != drop_source || drop_source == None || drop_pending) return true;
        if (!drop_has_uri_list) {
            x11_drop_send(source, a[X11_ATOM_XDND_FINISHED], 0, (long)None, xw->xid);
            x11_drop_reset();
            return true;
        }
        drop_pending = 1;
        // The drop's own timestamp: with CurrentTime some sources keep handing
        // out the data of their first drop.
        Time time = (Time)ev->data.l[2];
        XDeleteProperty(x11.display, xw->xid, a[X11_ATOM_TARNWICK_DROP]);
        XConvertSelection(x11.display, a[X11_ATOM_XDND_SELECTION], a[X11_ATOM_TEXT_URI_LIST], a[X11_ATOM_TARNWICK_DROP],
                          xw->xid, time ? time : CurrentTime);
        XFlush(x11.display);
        return true;
    }
    return false;
}

bool x11_drop_handle_selection_notify(OsWindow* window, XSelectionEvent* ev) {
    if (ev->selection != x11.atoms[X11_ATOM_XDND_SELECTION] || !drop_pending) return false;
    X11Window* xw = (X11Window*)window->handle;
    Window source = drop_source;
    x11_drop_reset();

    X11PathList list = {};
    if (ev->property != None) {
        i64 size = 0;
        Atom type = None;
        u8 cut_off = 0;
        char* data = x11_read_property(xw->xid, ev->property, &size, &type, "list of dropped files", &cut_off);
        if (data) {
            char host[256];
            Str host_name = {0, nullptr};
            if (gethostname(host, sizeof(host)) == 0) {
                host[sizeof(host) - 1] = 0;
                host_name = Str{(i64)strlen(host), host};
            }
            list = x11_decode_uri_list(data, size, host_name);
            os_free(data);
        }
    }
    bool accepted = list.paths != nullptr;
    // Tell the source first: it may wait for this before it answers anyone again.
    x11_drop_send(source, x11.atoms[X11_ATOM_XDND_FINISHED], accepted ? 1 : 0,
                  accepted ? (long)x11.atoms[X11_ATOM_XDND_ACTION_COPY] : (long)None, xw->xid);
    if (!accepted) return true;

    int x = drop_root_x - window->client_x, y = drop_root_y - window->client_y;
    Window child;
    XTranslateCoordinates(x11.display, x11.root, xw->xid, drop_root_x, drop_root_y, &x, &y, &child);
    x11.event.type = OS_EVENT_DROP_FILES;
    x11.event.drop.x = x11_logical(x);
    x11.event.drop.y = x11_logical(y);
    x11.event.drop.paths = list.paths;
    x11.event.drop.count = list.count;
    // The keyboard is the drag source's while it drags: ask the server.
    Window root_back, child_back;
    int rx, ry, wx, wy;
    unsigned int mask = 0;
    x11.event.drop.shift =
        XQueryPointer(x11.display, x11.root, &root_back, &child_back, &rx, &ry, &wx, &wy, &mask) && (mask & ShiftMask)
            ? 1
            : 0;
    x11_dispatch(window);
    os_free(list.paths);
    return true;
}
