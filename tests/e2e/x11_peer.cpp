// x11_peer.cpp - misbehaving X11 peers for the end-to-end tests.
//
//   tarnwick-x11-peer incr-clipboard fast|slow
//       owns CLIPBOARD and answers every request with an INCR transfer that
//       never ends: "fast" sends a 256 KiB chunk after each deletion, "slow"
//       one byte every 300 ms.
//   tarnwick-x11-peer incr-drop fast|slow TARGET
//       drags one file onto window TARGET through XDND (no pointer needed) and
//       serves the drop's data the same endless way.
//   tarnwick-x11-peer wm-state add|remove maximized|fullscreen TARGET
//       asks the window manager to change window TARGET's _NET_WM_STATE, as a
//       window manager's keys or a panel's menu do, and exits.
//   tarnwick-x11-peer stingy-wm MAX_W MAX_H
//       a window manager (without frames) that grants no size beyond
//       MAX_W x MAX_H and tells the client with a synthetic ConfigureNotify.
//
// Prints "ready" once it serves, then one line per event worth checking
// ("incr", "status ACCEPTED", "finished ACCEPTED", "granted W H"); runs until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

static Display* d;

static Atom atom(const char* name) { return XInternAtom(d, name, False); }

static long long now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Waits up to ms for the connection to have an event.
static void wait_ms(int ms) {
    if (XPending(d)) return;
    pollfd p = {ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, ms);
}

// One endless INCR transfer to a requestor's property.
struct Transfer {
    Window requestor = None;
    Atom property = None;
    Atom type = None;
    bool waiting_for_delete = false;
    long long next_slow = 0;
    long long sent = 0;
};

static bool fast = true;
static std::vector<Transfer> transfers;
static std::string chunk;

static void send_chunk(Transfer& t) {
    size_t n = fast ? chunk.size() : 1;
    XChangeProperty(d, t.requestor, t.property, t.type, 8, PropModeReplace, (const unsigned char*)chunk.data(), (int)n);
    t.sent += (long long)n;
    t.waiting_for_delete = true;
    XFlush(d);
}

// Answers a request for any text target with the INCR marker; the chunks
// follow each deletion of the property, forever.
static void start_transfer(XSelectionRequestEvent* req) {
    Atom utf8 = atom("UTF8_STRING");
    XEvent reply = {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = req->requestor;
    reply.xselection.selection = req->selection;
    reply.xselection.target = req->target;
    reply.xselection.time = req->time;
    reply.xselection.property = None;
    Atom uri_list = atom("text/uri-list");
    if (req->target == utf8 || req->target == XA_STRING || req->target == uri_list) {
        Atom property = req->property != None ? req->property : req->target;
        XSelectInput(d, req->requestor, PropertyChangeMask);
        long size = 1 << 30;
        XChangeProperty(d, req->requestor, property, atom("INCR"), 32, PropModeReplace, (unsigned char*)&size, 1);
        Transfer t;
        t.requestor = req->requestor;
        t.property = property;
        t.type = req->target;
        t.waiting_for_delete = true;  // the requestor deletes the marker to start
        transfers.push_back(t);
        reply.xselection.property = property;
        printf("incr\n");
        fflush(stdout);
    } else if (req->target == atom("TARGETS")) {
        Atom targets[3] = {atom("TARGETS"), utf8, uri_list};
        XChangeProperty(d, req->requestor, req->property, XA_ATOM, 32, PropModeReplace, (unsigned char*)targets, 3);
        reply.xselection.property = req->property;
    }
    XSendEvent(d, req->requestor, False, NoEventMask, &reply);
    XFlush(d);
}

static void serve_property_event(XPropertyEvent* ev) {
    if (ev->state != PropertyDelete) return;
    for (Transfer& t : transfers) {
        if (t.requestor != ev->window || t.property != ev->atom || !t.waiting_for_delete) continue;
        t.waiting_for_delete = false;
        if (fast) {
            send_chunk(t);
        } else {
            t.next_slow = now_ms() + 300;
        }
    }
}

static void serve_slow_transfers() {
    if (fast) return;
    for (Transfer& t : transfers) {
        if (!t.waiting_for_delete && t.next_slow && now_ms() >= t.next_slow) {
            t.next_slow = 0;
            send_chunk(t);
        }
    }
}

static int incr_clipboard() {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, atom("CLIPBOARD"), w, CurrentTime);
    if (XGetSelectionOwner(d, atom("CLIPBOARD")) != w) {
        fprintf(stderr, "could not own CLIPBOARD\n");
        return 1;
    }
    printf("ready %lu\n", (unsigned long)w);
    fflush(stdout);
    for (;;) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == SelectionRequest) start_transfer(&ev.xselectionrequest);
            else if (ev.type == PropertyNotify) serve_property_event(&ev.xproperty);
        }
        serve_slow_transfers();
        wait_ms(50);
    }
}

static void xdnd_send(Window target, Window source, Atom type, long l1, long l2, long l3, long l4) {
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = target;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)source;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &ev);
    XFlush(d);
}

// A server timestamp, learnt from a property change on our own window.
static Time server_time(Window w) {
    XSelectInput(d, w, PropertyChangeMask);
    XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeAppend, (const unsigned char*)"", 0);
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == PropertyNotify && ev.xproperty.window == w) return ev.xproperty.time;
    }
}

static int incr_drop(Window target) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Time t = server_time(w);
    XSetSelectionOwner(d, atom("XdndSelection"), w, t);
    XWindowAttributes a;
    XGetWindowAttributes(d, target, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, target, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
    xdnd_send(target, w, atom("XdndEnter"), 5L << 24, (long)atom("text/uri-list"), 0, 0);
    xdnd_send(target, w, atom("XdndPosition"), 0, ((long)x << 16) | y, (long)t, (long)atom("XdndActionCopy"));
    printf("ready %lu\n", (unsigned long)w);
    fflush(stdout);
    bool dropped = false;
    for (;;) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == ClientMessage && ev.xclient.message_type == atom("XdndStatus") && !dropped) {
                printf("status %ld\n", ev.xclient.data.l[1] & 1);
                fflush(stdout);
                dropped = true;
                xdnd_send(target, w, atom("XdndDrop"), 0, (long)t, 0, 0);
            } else if (ev.type == ClientMessage && ev.xclient.message_type == atom("XdndFinished")) {
                printf("finished %ld\n", ev.xclient.data.l[1] & 1);
                fflush(stdout);
            } else if (ev.type == SelectionRequest) {
                start_transfer(&ev.xselectionrequest);
            } else if (ev.type == PropertyNotify) {
                serve_property_event(&ev.xproperty);
            }
        }
        serve_slow_transfers();
        wait_ms(50);
    }
}

static int error_handler(Display*, XErrorEvent*) { return 0; }

static int wm_state(bool add, bool fullscreen, Window target) {
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = target;
    ev.xclient.message_type = atom("_NET_WM_STATE");
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = add ? 1 : 0;
    ev.xclient.data.l[1] = (long)atom(fullscreen ? "_NET_WM_STATE_FULLSCREEN" : "_NET_WM_STATE_MAXIMIZED_VERT");
    ev.xclient.data.l[2] = fullscreen ? 0 : (long)atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    ev.xclient.data.l[3] = 2;  // from a pager or the window manager's own tools
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XSync(d, False);
    printf("sent\n");
    return 0;
}

static int stingy_wm(int max_w, int max_h) {
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d, False);
    printf("ready %lu\n", (unsigned long)root);
    fflush(stdout);
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == MapRequest) {
            XMapWindow(d, ev.xmaprequest.window);
        } else if (ev.type == ConfigureRequest) {
            XConfigureRequestEvent* r = &ev.xconfigurerequest;
            XWindowChanges c = {};
            c.x = r->x;
            c.y = r->y;
            c.width = r->width > max_w ? max_w : r->width;
            c.height = r->height > max_h ? max_h : r->height;
            c.border_width = 0;
            XConfigureWindow(d, r->window, (unsigned)(r->value_mask & (CWX | CWY | CWWidth | CWHeight)) | CWBorderWidth,
                             &c);
            // What the client gets, in root coordinates, as ICCCM asks of a
            // window manager that changed (or refused) a request.
            XWindowAttributes a;
            if (XGetWindowAttributes(d, r->window, &a)) {
                XEvent n = {};
                n.xconfigure.type = ConfigureNotify;
                n.xconfigure.event = r->window;
                n.xconfigure.window = r->window;
                n.xconfigure.x = a.x;
                n.xconfigure.y = a.y;
                n.xconfigure.width = c.width;
                n.xconfigure.height = c.height;
                XSendEvent(d, r->window, False, StructureNotifyMask, &n);
            }
            printf("granted %d %d\n", c.width, c.height);
            fflush(stdout);
            XFlush(d);
        }
    }
}

int main(int argc, char** argv) {
    d = XOpenDisplay(nullptr);
    if (!d) {
        fprintf(stderr, "no display\n");
        return 1;
    }
    XSetErrorHandler(error_handler);
    chunk.assign(256 * 1024, 'a');
    std::string mode = argc > 1 ? argv[1] : "";
    if (argc > 2) fast = strcmp(argv[2], "slow") != 0;
    if (mode == "incr-clipboard" && argc == 3) return incr_clipboard();
    if (mode == "incr-drop" && argc == 4) return incr_drop((Window)strtoul(argv[3], nullptr, 0));
    if (mode == "wm-state" && argc == 5)
        return wm_state(strcmp(argv[2], "add") == 0, strcmp(argv[3], "fullscreen") == 0,
                        (Window)strtoul(argv[4], nullptr, 0));
    if (mode == "stingy-wm" && argc == 4) return stingy_wm(atoi(argv[2]), atoi(argv[3]));
    fprintf(stderr,
            "usage: tarnwick-x11-peer incr-clipboard fast|slow | incr-drop fast|slow TARGET | "
            "wm-state add|remove maximized|fullscreen TARGET | stingy-wm MAX_W MAX_H\n");
    return 2;
}
