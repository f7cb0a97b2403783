// x11_type_bench.cpp - the real X11 program, as a user runs it, under an X
// server of its own: the time from a key sent with XTest until the program's
// window changed on the server (the Damage extension reports every put of
// its pixels), with a caret in every row of 100,000 and of 1,000,000.
//
// The program gets its rows from a folder on the command line (no paths
// file could hold a million names), its carets from a click in the first
// row, Ctrl+A twice (every row's stem) and End. A typed 'x' is timed, then a
// Backspace takes it out again, as BM_TypeCharacter does headless; at the
// end the clipboard (Ctrl+A, Ctrl+C, read with xclip) must hold every row's
// stem with the 'x', or the benchmark reports an error instead of figures.
//
// Needs Xvfb and xclip; the X server is a private one (never the user's
// display, which would get the keys). Without them the benchmarks are not
// registered and a line says why.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

// Where the new-name column's first row ends in the default 750 x 500
// window: a click there puts a caret before the extension.
const int ROW0_END_X = 700, ROW0_END_Y = 190;
const int WAIT_MS = 120000;  // a million rows take seconds to read and sort on a loaded machine

struct XServer {
    pid_t pid = 0;
    std::string name;  // ":N"
    Display* d = nullptr;
    int damage_event = 0;
    Atom protocols = 0, ping = 0;
};
XServer server;

void stop_server() {
    if (server.d) XCloseDisplay(server.d);
    server.d = nullptr;
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        waitpid(server.pid, nullptr, 0);
    }
    server.pid = 0;
}

bool on_path(const char* tool) {
    std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find(':', at);
        if (end == std::string::npos) end = path.size();
        std::string file = path.substr(at, end - at) + "/" + tool;
        if (access(file.c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// A child that dies with the benchmark, its output in log (or discarded).
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const char* log,
            int keep_fd = -1) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int out = open(log ? log : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    for (int fd = 3; fd < 1024; fd++)
        if (fd != keep_fd) close(fd);
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(strdup(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Xlib's default handler would end the benchmark on an error (a window that
// went away before its damage record); a failure shows as an answer or an
// event that does not come.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// A private Xvfb, started once: -displayfd names the display it took.
bool start_server(std::string* why) {
    if (server.d) return true;
    int fds[2];
    if (pipe(fds) != 0) return false;
    server.pid = spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"},
        {}, nullptr, fds[1]);
    close(fds[1]);
    char line[32] = {};
    pollfd p = {fds[0], POLLIN, 0};
    ssize_t got = poll(&p, 1, 20000) == 1 ? read(fds[0], line, sizeof line - 1) : -1;
    close(fds[0]);
    if (got <= 0) {
        *why = "Xvfb did not start";
        stop_server();
        return false;
    }
    server.name = std::string(":") + std::to_string(atoi(line));
    server.d = XOpenDisplay(server.name.c_str());
    int event_base, error_base, major, minor;
    if (!server.d || !XTestQueryExtension(server.d, &event_base, &error_base, &major, &minor) ||
        !XDamageQueryExtension(server.d, &server.damage_event, &error_base)) {
        *why = "the private Xvfb offers no XTest or Damage";
        stop_server();
        return false;
    }
    XSetErrorHandler(ignore_error);
    server.protocols = XInternAtom(server.d, "WM_PROTOCOLS", False);
    server.ping = XInternAtom(server.d, "_NET_WM_PING", False);
    atexit(stop_server);
    return true;
}

// The program under test: every wait for its events ends once it has ended.
pid_t watched = 0;
bool watched_gone = false;  // it ended, and was reaped

bool watched_ended() {
    if (!watched_gone && watched > 0 && waitpid(watched, nullptr, WNOHANG) == watched) watched_gone = true;
    return watched_gone;
}

// The next event, or false after timeout_ms or once the program has ended.
bool next_event(XEvent* ev, int timeout_ms) {
    const f64 end = bench_now() + timeout_ms / 1000.0;
    for (;;) {
        if (XPending(server.d)) {
            XNextEvent(server.d, ev);
            return true;
        }
        const f64 left = end - bench_now();
        if (left <= 0 || watched_ended()) return false;
        pollfd p = {ConnectionNumber(server.d), POLLIN, 0};
        poll(&p, 1, left < 0.2 ? (int)(left * 1000) + 1 : 200);
    }
}

struct Program {
    pid_t pid = 0;
    Window window = 0;
    Damage damage = 0;
    i32 width = 0, height = 0;
    i64 damaged_pixels = 0;  // of the puts seen by the latest wait
    u32 pings = 0;
};

// A _NET_WM_PING through the program's queue, answered to the root window
// as soon as the program's pump reaches it: after every event sent before
// it, before the frame of that pump.
void send_ping(Program* p) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = p->window;
    e.xclient.message_type = server.protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)server.ping;
    e.xclient.data.l[2] = (long)p->window;
    e.xclient.data.l[3] = (long)++p->pings;
    XSendEvent(server.d, p->window, False, NoEventMask, &e);
}

bool is_answer(const XEvent& ev, const Program* p) {
    return ev.type == ClientMessage && ev.xclient.message_type == server.protocols &&
           (Atom)ev.xclient.data.l[0] == server.ping && (u32)ev.xclient.data.l[3] == p->pings;
}

bool is_damage(const XEvent& ev, Program* p) {
    if (ev.type != server.damage_event + XDamageNotify) return false;
    const XDamageNotifyEvent* n = (const XDamageNotifyEvent*)&ev;
    p->damaged_pixels += (i64)n->area.width * n->area.height;
    return true;
}

// A ping's round trip in seconds (-1 when no answer came): once it is back,
// the program has handled every event before it, and painted for those of
// an earlier pump. Damage seen meanwhile is counted.
f64 ping(Program* p) {
    const f64 t0 = bench_now();
    send_ping(p);
    XFlush(server.d);
    XEvent ev;
    while (next_event(&ev, WAIT_MS)) {
        is_damage(ev, p);
        if (is_answer(ev, p)) return bench_now() - t0;
    }
    return -1;
}

void fake_key(KeySym sym, bool down) {
    XTestFakeKeyEvent(server.d, XKeysymToKeycode(server.d, sym), down ? True : False, CurrentTime);
}

// Presses a key (with Ctrl when asked) and lets it go, then waits until the
// program has handled it.
bool press(Program* p, KeySym sym, bool ctrl = false) {
    if (ctrl) fake_key(XK_Control_L, true);
    fake_key(sym, true);
    fake_key(sym, false);
    if (ctrl) fake_key(XK_Control_L, false);
    return ping(p) >= 0;
}

// One key's times in seconds, -1 when they were not seen.
struct KeyTimes {
    f64 damage = -1;    // from the press to the first put of the window's pixels that follows
    f64 callback = -1;  // from the press until the key's callback has returned
};

// Presses a key with a ping behind it: the ping comes back when the key's
// callback has returned, before the frame paints (the pump takes both, and
// flushes its answer when it finds no more events). A key handled faster
// than the ping's way (a few dozen rows) may have painted already. The key
// is let go after the put, and the wait ends when the program has handled
// that too.
KeyTimes key_to_damage(Program* p, KeySym sym) {
    KeyTimes times;
    p->damaged_pixels = 0;
    const f64 t0 = bench_now();
    fake_key(sym, true);
    send_ping(p);
    XFlush(server.d);
    XEvent ev;
    while ((times.damage < 0 || times.callback < 0) && next_event(&ev, WAIT_MS)) {
        if (is_answer(ev, p)) times.callback = bench_now() - t0;
        if (is_damage(ev, p) && times.damage < 0) times.damage = bench_now() - t0;
    }
    fake_key(sym, false);
    if (ping(p) < 0) times.damage = -1;
    return times;
}

// Whether the top bar shows long work's bar (the folder is still read): its
// filled part in the green of the Apply button, right of the title.
bool progress_bar_shown(const Program* p) {
    XImage* image = XGetImage(server.d, p->window, 150, 4, 410, 22, AllPlanes, ZPixmap);
    if (!image) return false;
    bool shown = false;
    for (int y = 0; y < image->height && !shown; y++)
        for (int x = 0; x < image->width && !shown; x++) shown = (XGetPixel(image, x, y) & 0xFFFFFF) == 0x419B41;
    XDestroyImage(image);
    return shown;
}

// Starts the program on the folder and waits until its rows are there.
bool start_program(Program* p, const std::string& folder, const std::string& home, std::string* why) {
    Window root = DefaultRootWindow(server.d);
    XSelectInput(server.d, root, SubstructureNotifyMask);
    XSync(server.d, False);
    p->pid = spawn({TARNWICK_X11_PROGRAM, folder},
                   {"DISPLAY=" + server.name, "XDG_CONFIG_HOME=" + home + "config", "XDG_STATE_HOME=" + home + "state"},
                   (home + "program.log").c_str());
    watched = p->pid;
    watched_gone = false;
    XEvent ev;
    while (!p->window && next_event(&ev, WAIT_MS))
        if (ev.type == MapNotify && ev.xmap.event == root) p->window = ev.xmap.window;
    if (!p->window) {
        *why = "the program's window did not appear (see " + home + "program.log)";
        return false;
    }
    p->damage = XDamageCreate(server.d, p->window, XDamageReportRawRectangles);
    XWindowAttributes a;
    XGetWindowAttributes(server.d, p->window, &a);
    p->width = a.width;
    p->height = a.height;
    const f64 end = bench_now() + WAIT_MS / 1000.0;
    while (ping(p) >= 0 && progress_bar_shown(p)) {
        if (bench_now() > end) break;
        usleep(100000);
    }
    if (progress_bar_shown(p)) {
        *why = "the program did not finish reading the folder";
        return false;
    }
    return true;
}

void stop_program(Program* p) {
    if (p->damage) XDamageDestroy(server.d, p->damage);
    XSync(server.d, False);
    if (p->pid > 0 && !watched_ended()) {
        kill(p->pid, SIGTERM);
        waitpid(p->pid, nullptr, 0);
    }
    watched = 0;
    *p = Program{};
}

// A caret in every row: a click at the end of the first row's new name,
// Ctrl+A (that row's stem), Ctrl+A (every row's), End.
bool caret_in_every_row(Program* p) {
    int x, y;
    Window child;
    XTranslateCoordinates(server.d, p->window, DefaultRootWindow(server.d), ROW0_END_X, ROW0_END_Y, &x, &y, &child);
    XTestFakeMotionEvent(server.d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(server.d, 1, True, CurrentTime);
    XTestFakeButtonEvent(server.d, 1, False, CurrentTime);
    return ping(p) >= 0 && press(p, XK_a, true) && press(p, XK_a, true) && press(p, XK_End);
}

// The clipboard after Ctrl+A and Ctrl+C: one line per row with selections.
std::vector<std::string> copied_lines(Program* p) {
    std::vector<std::string> lines;
    if (!press(p, XK_a, true) || !press(p, XK_c, true)) return lines;
    std::string command = "DISPLAY=" + server.name + " timeout 120 xclip -selection clipboard -o";
    FILE* f = popen(command.c_str(), "r");
    if (!f) return lines;
    std::string all;
    char buffer[1 << 16];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) all.append(buffer, n);
    pclose(f);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        lines.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// What presenting the same number of pixels costs any client: a put from a
// shared segment into a pixmap of the window's size and the round trip
// after it, as the program presents. Seconds, median of 31.
f64 put_floor(i32 w, i32 h, i64 pixels) {
    XShmSegmentInfo shm = {};
    Display* d = server.d;
    const int screen = DefaultScreen(d);
    XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), (unsigned)DefaultDepth(d, screen), ZPixmap, nullptr,
                                    &shm, (unsigned)w, (unsigned)h);
    if (!image) return -1;
    shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * h, IPC_CREAT | 0600);
    shm.shmaddr = image->data = (char*)shmat(shm.shmid, nullptr, 0);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    memset(image->data, 0x40, (size_t)image->bytes_per_line * h);
    XShmAttach(d, &shm);
    Pixmap target = XCreatePixmap(d, DefaultRootWindow(d), (unsigned)w, (unsigned)h, (unsigned)DefaultDepth(d, screen));
    GC gc = XCreateGC(d, target, 0, nullptr);
    // A band as wide as the window, as tall as the pixels need.
    i32 band_h = (i32)std::min<i64>(h, std::max<i64>(1, pixels / w));
    std::vector<f64> times;
    for (int k = 0; k < 31; k++) {
        const f64 t0 = bench_now();
        XShmPutImage(d, target, gc, image, 0, 0, 0, 0, (unsigned)w, (unsigned)band_h, False);
        XSync(d, False);
        times.push_back(bench_now() - t0);
    }
    XFreeGC(d, gc);
    XFreePixmap(d, target);
    XShmDetach(d, &shm);
    XSync(d, False);
    image->data = nullptr;
    XDestroyImage(image);
    shmdt(shm.shmaddr);
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

f64 median(std::vector<f64> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The folder of n files for a size, made once per process, removed at exit.
const BenchDir& files_for(i32 n) {
    static std::map<i32, std::unique_ptr<BenchDir>> made;
    std::unique_ptr<BenchDir>& dir = made[n];
    if (!dir) {
        dir.reset(new BenchDir("x11-type", bench_room_root(n)));
        std::vector<std::string> names;
        for (i32 i = 0; i < n; i++) names.push_back(bench_name("IMG", i));
        bench_create_files(dir->path, names);
    }
    return *dir;
}

void BM_X11TypeCharacter(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    std::string why;
    if (!start_server(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    const BenchDir& files = files_for(n);
    BenchDir home("x11-home");
    Program p;
    if (!start_program(&p, files.path.substr(0, files.path.size() - 1), home.path, &why) || !caret_in_every_row(&p)) {
        if (why.empty()) why = "the program stopped answering";
        stop_program(&p);
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<f64> pings;
    for (int k = 0; k < 31; k++) pings.push_back(ping(&p));

    const KeyTimes first = key_to_damage(&p, XK_x);
    const KeyTimes first_back = key_to_damage(&p, XK_BackSpace);
    std::vector<f64> typed, callback, frame, back;
    i64 pixels = 0;
    // A key that paints nothing (the program hung, or died) ends the run at
    // once: every later key would wait just as long.
    bool painted = first.damage >= 0 && first_back.damage >= 0;
    if (!painted) state.SkipWithError("a key did not change the window");
    for (auto _ : state) {
        const KeyTimes t = key_to_damage(&p, XK_x);
        pixels = p.damaged_pixels;
        const KeyTimes b = t.damage >= 0 ? key_to_damage(&p, XK_BackSpace) : KeyTimes{};
        if (t.damage < 0 || t.callback < 0 || b.damage < 0) {
            painted = false;
            state.SkipWithError("a key did not change the window");
            break;
        }
        typed.push_back(t.damage);
        callback.push_back(t.callback);
        frame.push_back(t.damage - t.callback);
        back.push_back(b.damage);
        state.SetIterationTime(t.damage);
    }
    if (!painted) {
        stop_program(&p);
        return;
    }
    // One more 'x' stays: every row's stem must end with it.
    if (key_to_damage(&p, XK_x).damage < 0) {
        stop_program(&p);
        state.SkipWithError("a key did not change the window");
        return;
    }
    std::vector<std::string> lines = copied_lines(&p);
    std::vector<std::string> expected;
    for (i32 i = 0; i < n; i++) {
        std::string name = bench_name("IMG", i);
        expected.push_back(name.substr(0, name.rfind('.')) + "x");
    }
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    const i64 window_pixels = (i64)p.width * p.height;
    const i32 w = p.width, h = p.height;
    stop_program(&p);
    if (lines != expected) {
        state.SkipWithError("the typed character did not reach every row (the clipboard's lines differ)");
        return;
    }
    state.counters["first_key_ms"] = first.damage * 1e3;
    state.counters["first_callback_ms"] = first.callback * 1e3;
    state.counters["key_median_ms"] = median(typed) * 1e3;
    state.counters["backspace_ms"] = median(back) * 1e3;
    // The key's time in two: until its callback has returned (the edit, and
    // the event's way to the program and back), and from there until the
    // server has the new pixels (the frame: the count, the paint, the put).
    state.counters["callback_ms"] = median(callback) * 1e3;
    state.counters["frame_ms"] = median(frame) * 1e3;
    // What X11 adds to the program's own work: an event's way to the program
    // and back (a ping while idle), and a put of as many pixels as the key's
    // present by any client, with the round trip after it.
    state.counters["ping_ms"] = median(pings) * 1e3;
    state.counters["put_floor_ms"] = put_floor(w, h, pixels) * 1e3;
    state.counters["presented_share"] = (f64)pixels / (f64)window_pixels;
    state.counters["goal_ms"] = n >= bench_rows(1000000) ? 16 : 3;
}

// Registered only where it can run: a private Xvfb and xclip on the path.
bool register_x11_benchmarks() {
    const char* missing = !on_path("Xvfb") ? "Xvfb (xvfb)" : !on_path("xclip") ? "xclip" : nullptr;
    if (missing) {
        fprintf(stderr,
                "BM_X11TypeCharacter skipped: it needs %s to run the X11 program under an X server of its own\n",
                missing);
        return false;
    }
    const i32 keys = bench_small() ? 3 : 30;
    std::vector<i32> sizes = {bench_rows(100000), bench_rows(1000000)};
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());  // one size when small
    for (i32 rows : sizes) {
        benchmark::RegisterBenchmark("BM_X11TypeCharacter", BM_X11TypeCharacter)
            ->Arg(rows)
            ->Iterations(keys)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}
const bool x11_registered = register_x11_benchmarks();

}  // namespace
