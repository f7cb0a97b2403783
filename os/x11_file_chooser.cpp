// x11_file_chooser.cpp - os_open_file_chooser on X11: the portal's or a
// dialog program's conversation runs on a thread of its own, which hands the
// answer to the window's thread through a pipe the event wait polls; the
// answer then arrives as a drop (OS_EVENT_DROP_FILES).
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "os/x11_internal.h"
#include "os/x11_portal.h"

struct X11Chooser {
    u8 open;                 // a dialog is open (window's thread only)
    int wake[2] = {-1, -1};  // the thread writes a byte when it has an answer
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    // Under the lock: the answer, once there.
    u8 answered;
    u8 chosen;
    X11PathList paths;
    volatile u8 stop;  // never set: the thread ends with the program (a test stops its own waits)
    char parent[32];
    char title[256];
};

static X11Chooser chooser;

static void* chooser_thread(void*) {
    X11PathList paths = {nullptr, 0, 0};
    u8 r = x11_portal_open_files(chooser.parent, chooser.title, &paths, &chooser.stop);
    if (r == X11_CHOOSER_NO_ANSWER) r = x11_dialog_open_files(chooser.title, &paths);
    pthread_mutex_lock(&chooser.lock);
    chooser.answered = 1;
    chooser.chosen = r == X11_CHOOSER_CHOSEN ? 1 : 0;
    chooser.paths = paths;
    pthread_mutex_unlock(&chooser.lock);
    const char byte = 1;
    while (write(chooser.wake[1], &byte, 1) < 0 && errno == EINTR) {}
    return nullptr;
}

u8 os_open_file_chooser(OsWindow* window, Str title) {
    if (chooser.open) return OS_CHOOSER_BUSY;
    if (chooser.wake[0] < 0 && pipe2(chooser.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        chooser.wake[0] = chooser.wake[1] = -1;
        return OS_CHOOSER_NONE;
    }
    X11Window* xw = window ? (X11Window*)window->handle : nullptr;
    if (xw) snprintf(chooser.parent, sizeof chooser.parent, "x11:%lx", (unsigned long)xw->xid);
    else chooser.parent[0] = 0;
    const i64 n = title.len < (i64)sizeof chooser.title - 1 ? title.len : (i64)sizeof chooser.title - 1;
    memcpy(chooser.title, title.data, (size_t)n);
    chooser.title[n] = 0;
    chooser.answered = 0;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attr, chooser_thread, nullptr) == 0;
    pthread_attr_destroy(&attr);
    if (!started) return OS_CHOOSER_NONE;
    chooser.open = 1;
    return OS_CHOOSER_OPENED;
}

int x11_chooser_wake_fd() { return chooser.open ? chooser.wake[0] : -1; }

void x11_chooser_deliver() {
    if (!chooser.open) return;
    char drain[16];
    while (read(chooser.wake[0], drain, sizeof drain) > 0) {}
    pthread_mutex_lock(&chooser.lock);
    const bool answered = chooser.answered != 0;
    X11PathList paths = chooser.paths;
    const bool chosen = chooser.chosen != 0;
    chooser.paths = X11PathList{nullptr, 0, 0};
    pthread_mutex_unlock(&chooser.lock);
    if (!answered) return;
    chooser.open = 0;
    if (chosen && paths.paths && paths.count > 0 && x11.window_count > 0) {
        OsWindow* window = x11.windows[0];
        x11.event = OsEvent{};
        x11.event.type = OS_EVENT_DROP_FILES;
        x11.event.window = window;
        x11.event.drop.x = -1;
        x11.event.drop.y = -1;
        x11.event.drop.paths = paths.paths;
        x11.event.drop.count = paths.count;
        x11_dispatch(window);
    }
    if (paths.paths) os_free(paths.paths);
}
