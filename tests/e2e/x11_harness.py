"""Shared pieces of the X11 end-to-end tests: starting the real program from a
copy in a temporary folder, driving it with xdotool, a GTK drag source, the
clipboard through xclip, screenshots with xwd, and the headless script runner
for the pixels to compare with.

Everything a test starts is stopped again when the test ends, fails or is
killed (children die with the test through PR_SET_PDEATHSIG)."""
import ctypes
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEM_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
# GTK on X without a desktop session: no accessibility bus to wait for.
GTK_ENV = {"GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1"}

_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Session:
    """One test's processes and temporary folder."""

    def __init__(self, build_dir, time_limit=100):
        self.build_dir = os.path.abspath(build_dir)
        self.tmp = tempfile.mkdtemp(prefix="tarnwick-e2e-")
        # Every program the test starts keeps its settings and state in here,
        # never in the home folder of whoever runs the tests.
        os.environ["XDG_CONFIG_HOME"] = os.path.join(self.tmp, "config")
        os.environ["XDG_STATE_HOME"] = os.path.join(self.tmp, "state")
        self.procs = []
        self.window = None
        self.program = None
        # The whole test is bounded even if a tool hangs.
        signal.signal(signal.SIGALRM, self._timeout)
        signal.alarm(time_limit)
        signal.signal(signal.SIGTERM, self._terminated)
        reset_display()

    def _timeout(self, *_):
        raise Failure("time limit reached")

    def _terminated(self, *_):
        self.close()
        sys.exit(1)

    # --- processes ---------------------------------------------------------
    def spawn(self, argv, **kwargs):
        env = dict(os.environ)
        env.setdefault("LANG", "C.UTF-8")
        env.update(kwargs.pop("env", {}))
        p = subprocess.Popen(argv, env=env, preexec_fn=_die_with_parent, **kwargs)
        self.procs.append(p)
        return p

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
        deadline = time.time() + 3
        for p in reversed(self.procs):
            try:
                p.wait(max(0.1, deadline - time.time()))
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self.procs = []
        signal.alarm(0)
        if not os.environ.get("KEEP"):
            shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
        return False

    # --- files ---------------------------------------------------------------
    def make_files(self, folder, names):
        path = os.path.join(self.tmp, folder)
        os.makedirs(path, exist_ok=True)
        for name in names:
            with open(os.path.join(path, name), "w") as f:
                f.write("contents of " + name)
        return path

    @staticmethod
    def folder_contents(path):
        out = {}
        for name in sorted(os.listdir(path)):
            with open(os.path.join(path, name)) as f:
                out[name] = f.read()
        return out

    # --- a window manager ----------------------------------------------------------
    def start_openbox(self, mouse_bindings=""):
        """Starts openbox with a configuration of its own (plus the given
        <context> mouse bindings) and waits until it manages the screen; exits
        as skipped when openbox is not installed."""
        if not shutil.which("openbox"):
            print("skipped: openbox is not installed")
            sys.exit(SKIPPED)
        config = os.path.join(self.tmp, "rc.xml")
        with open(config, "w") as f:
            f.write("<openbox_config xmlns=\"http://openbox.org/3.4/rc\">")
            if mouse_bindings:
                f.write("<mouse><dragThreshold>1</dragThreshold>%s</mouse>" % mouse_bindings)
            f.write("</openbox_config>\n")
        # A window manager of an earlier test leaves its mark on the root window:
        # wipe it, so what we wait for is this one's.
        subprocess.run(["xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, timeout=5)
        log_path = os.path.join(self.tmp, "openbox.log")
        log = open(log_path, "w")
        wm = self.spawn(["openbox", "--sm-disable", "--config-file", config], stdout=log, stderr=subprocess.STDOUT)
        log.close()

        def started():
            check(wm.poll() is None, "openbox exited with status %s: %s" % (wm.returncode, open(log_path).read()))
            return "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
                                                 text=True, timeout=5).stdout

        self.wait_for(started, lambda: "openbox did not start: %s" % open(log_path).read())
        time.sleep(0.5)

    def xprop(self, name, window=None):
        r = subprocess.run(["xprop", "-id", str(window or self.window), name], capture_output=True, text=True,
                           timeout=5)
        return r.stdout.strip()

    # --- the program -----------------------------------------------------------
    def start_program(self, name="tarnwick", args=(), beside=True, cwd=None):
        """Starts a copy of the program with these arguments and waits until
        its window is mapped and focused. With beside, an empty settings file
        sits beside the copy, so it keeps its settings there (app/) and starts
        from the defaults; without, they go to the config folder (config/)."""
        app_dir = os.path.join(self.tmp, "app")
        os.makedirs(app_dir, exist_ok=True)
        exe = os.path.join(app_dir, name)
        shutil.copy2(os.path.join(self.build_dir, "tarnwick"), exe)
        state = os.path.join(app_dir, "_tarnwick.state")
        if beside and not os.path.exists(state):
            open(state, "wb").close()
        self.log = open(os.path.join(self.tmp, "program.log"), "w")
        self.program = self.spawn([exe, *args], stdout=self.log, stderr=subprocess.STDOUT, cwd=cwd)
        self.window = self.wait_for_window(self.program.pid)
        self.focus(self.window)
        return self.window

    def wait_for_window(self, pid, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            r = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                                "--class", "tarnwick"], capture_output=True, text=True, timeout=5)
            ids = r.stdout.split()
            if ids:
                return ids[0]
            if self.program is not None and self.program.poll() is not None:
                raise Failure("the program exited with status %s" % self.program.returncode)
            time.sleep(0.1)
        raise Failure("no window appeared")

    def focus(self, window):
        self.xdo("windowfocus", "--sync", window)
        self.settle()

    def xdo(self, *args):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True, timeout=15)
        check(r.returncode == 0, "xdotool %s failed: %s" % (" ".join(map(str, args)), r.stderr))
        return r.stdout

    def settle(self, seconds=0.15):
        """Gives the program time to handle what was sent; then makes sure it
        is still running."""
        time.sleep(seconds)
        if self.program is not None and self.program.poll() is not None:
            raise Failure("the program exited with status %s" % self.program.returncode)

    def move(self, x, y):
        self.xdo("mousemove", "--window", self.window, x, y)
        self.settle(0.1)

    def click(self, x, y):
        # Press and release as two separate moments, as a hand makes them.
        self.move(x, y)
        self.xdo("mousedown", "1")
        time.sleep(0.05)
        self.xdo("mouseup", "1")
        self.settle()

    def wait_for(self, condition, what, timeout=10.0):
        """Polls until condition() holds; a loaded machine may take a while
        to get through the queued input."""
        deadline = time.time() + timeout
        while not condition():
            if time.time() > deadline:
                raise Failure(what() if callable(what) else what)
            time.sleep(0.1)

    def expect_files(self, folder, expected):
        self.wait_for(lambda: self.folder_contents(folder) == expected,
                      lambda: "files on disk: %r, expected %r" % (self.folder_contents(folder), expected))

    def expect_pixels(self, expected, timeout=5.0):
        """The window's pixels become those of the headless image."""
        deadline = time.time() + timeout
        while True:
            actual = self.screenshot()
            if actual == expected or time.time() > deadline:
                break
            time.sleep(0.2)
        compare_pixels(actual, expected, self.tmp if os.environ.get("KEEP") else None)

    def key(self, *names):
        self.xdo("key", "--clearmodifiers", *names)
        self.settle()

    def type(self, text):
        self.xdo("type", "--delay", "30", text)
        self.settle(0.3)

    def geometry(self, window=None):
        out = self.xdo("getwindowgeometry", "--shell", window or self.window)
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def close_window(self):
        """WM_DELETE_WINDOW, as a window manager's close command sends it."""
        helper = ("import sys\nfrom ctypes import *\nx=CDLL('libX11.so.6')\n"
                  "x.XOpenDisplay.restype=c_void_p\nx.XInternAtom.restype=c_ulong\n"
                  "x.XInternAtom.argtypes=[c_void_p,c_char_p,c_int]\n"
                  "d=x.XOpenDisplay(None)\nw=int(sys.argv[1])\n"
                  "class E(Structure):\n _fields_=[('type',c_int),('serial',c_ulong),('send_event',c_int),"
                  "('display',c_void_p),('window',c_ulong),('message_type',c_ulong),('format',c_int),"
                  "('l',c_long*5),('pad',c_long*19)]\n"
                  "e=E()\ne.type=33\ne.window=w\ne.message_type=x.XInternAtom(d,b'WM_PROTOCOLS',0)\ne.format=32\n"
                  "e.l[0]=x.XInternAtom(d,b'WM_DELETE_WINDOW',0)\ne.l[1]=0\n"
                  "x.XSendEvent.argtypes=[c_void_p,c_ulong,c_int,c_long,c_void_p]\n"
                  "x.XSendEvent(d,w,0,0,byref(e))\nx.XSync.argtypes=[c_void_p,c_int]\nx.XSync(d,0)\n")
        # XSync, not XFlush: a client that leaves right after writing loses what
        # the server had not read yet (it drops a client on hang-up at once).
        subprocess.run([sys.executable, "-c", helper, str(int(self.window))], check=True, timeout=10)

    # --- drag and drop ---------------------------------------------------------
    def drag_files(self, paths, to_x, to_y, hold=None):
        """Drags the files from a GTK drag source onto the program's client
        point (to_x, to_y) with the real pointer; with hold (a key name such
        as "shift"), that key is held while the button is let go."""
        source = self.spawn([SYSTEM_PYTHON, os.path.join(HERE, "drag_source.py"), "30"] + list(paths),
                            stdout=subprocess.PIPE, env=GTK_ENV)
        lines = LineReader(source.stdout)
        line = lines.wait_for(lambda l: l.startswith("ready "), "the drag source did not start").split()
        source_window = line[1]
        self.xdo("mousemove", "--window", source_window, 60, 60)
        self.xdo("mousedown", "1")
        # Past GTK's drag threshold in small steps, until the drag has begun.
        for dx in range(5, 45, 5):
            self.xdo("mousemove", "--window", source_window, 60 + dx, 60)
            time.sleep(0.03)
        lines.wait_for(lambda l: l == "begin", "the drag did not begin")
        # Over to the target, until it says it takes the drop.
        for step in range(1, 11):
            self.xdo("mousemove", "--window", self.window, to_x - 100 + step * 10, to_y)
            time.sleep(0.05)
        lines.wait_for(lambda l: l == "accepted", "the program did not accept the drag")
        if hold:
            self.xdo("keydown", hold)
            time.sleep(0.2)
        self.xdo("mouseup", "1")
        if hold:
            time.sleep(0.3)
            self.xdo("keyup", hold)
        lines.wait_for(lambda l: l == "end", "the drag did not end")
        source.wait(10)
        check("data" in lines.seen, "the program never asked the drag source for the files: %r" % lines.seen)
        self.settle(0.3)

    # --- clipboard ---------------------------------------------------------------
    def clipboard_read(self):
        """The clipboard's text, or None when the owner does not answer in time
        or offers no text (yet: a program that was just asked to copy may take
        the clipboard, or announce its formats, a moment later)."""
        try:
            r = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True, timeout=3)
        except subprocess.TimeoutExpired:
            return None
        return r.stdout if r.returncode == 0 else None

    def expect_clipboard(self, expected, what):
        """The clipboard comes to hold expected (bytes)."""
        self.wait_for(lambda: self.clipboard_read() == expected, lambda: "%s: %r" % (what, self.clipboard_read()))

    def clipboard_write(self, data):
        """Makes xclip the owner of the clipboard with this data and waits
        until the clipboard gives it. xclip runs in the foreground (a child of
        the test, ended with it) until someone else takes the clipboard."""
        p = self.spawn(["xclip", "-selection", "clipboard", "-i", "-quiet"], stdin=subprocess.PIPE,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        p.stdin.write(data)
        p.stdin.close()
        self.wait_for(lambda: self.clipboard_read() == data, "xclip did not take the clipboard")

    # --- pixels ------------------------------------------------------------------
    def screenshot(self):
        """The window's pixels as (width, height, rgb bytes)."""
        path = os.path.join(self.tmp, "shot.xwd")
        subprocess.run(["xwd", "-silent", "-id", str(self.window), "-out", path], check=True, timeout=10)
        with open(path, "rb") as f:
            return parse_xwd(f.read())

    def headless_shot(self, script_lines, fresh=False):
        """Runs the same steps in the headless runner and returns its pixels."""
        png = os.path.join(self.tmp, "headless.png")
        # One folder for every run, so the settings carry over as the real
        # program's do from one start to the next; fresh: a new folder with an
        # empty settings file beside the program, so it starts from the defaults.
        app_dir = os.path.join(self.tmp, "headless")
        if fresh:
            self.headless_runs = getattr(self, "headless_runs", 0) + 1
            app_dir += "-%d" % self.headless_runs
        os.makedirs(app_dir, exist_ok=True)
        if fresh:
            open(os.path.join(app_dir, "_tarnwick.state"), "wb").close()
        script = os.path.join(self.tmp, "steps.txt")
        with open(script, "w") as f:
            f.write("exe %s\n" % os.path.join(app_dir, "tarnwick"))
            f.write("\n".join(script_lines) + "\n")
            f.write("shot %s\n" % png)
        r = subprocess.run([os.path.join(self.build_dir, "tarnwick-headless"), script], capture_output=True,
                           text=True, timeout=30)
        check(r.returncode == 0, "tarnwick-headless failed: %s" % r.stderr)
        with open(png, "rb") as f:
            return parse_png(f.read())


class LineReader:
    """The lines a helper writes to its pipe, read with a time limit."""

    def __init__(self, pipe):
        self.fd = pipe.fileno()
        self.buffer = b""
        self.seen = []

    def wait_for(self, condition, what, timeout=15.0):
        """Reads lines until one meets condition and returns it."""
        deadline = time.time() + timeout
        at = 0
        while True:
            while at < len(self.seen):
                if condition(self.seen[at]):
                    return self.seen[at]
                at += 1
            left = deadline - time.time()
            check(left > 0, "%s (its output: %r)" % (what, self.seen))
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.fd, 4096)
            check(chunk, "%s (it ended; its output: %r)" % (what, self.seen))
            self.buffer += chunk
            *done, self.buffer = self.buffer.split(b"\n")
            self.seen += [l.decode().strip() for l in done]


def parse_xwd(data):
    header_size, version, pixmap_format, depth, width, height = struct.unpack(">6I", data[:24])
    fields = struct.unpack(">25I", data[:100])
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    check(version == 7 and pixmap_format == 2 and bits_per_pixel == 32, "unexpected xwd format")
    offset = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"
    rgb = bytearray()
    for y in range(height):
        row = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 4]
        for (pixel,) in struct.iter_unpack(order + "I", row):
            rgb += bytes(((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255))
    return width, height, bytes(rgb)


def progress_bar_shown(shot):
    """Whether the top bar shows long work's bar: its filled part, in the
    green of the Apply button, right of the title."""
    width, height, rgb = shot
    for y in range(4, min(26, height)):
        for x in range(150, min(560, width)):
            at = (y * width + x) * 3
            if rgb[at] == 0x41 and rgb[at + 1] == 0x9B and rgb[at + 2] == 0x41:
                return True
    return False


def parse_png(data):
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file")
    at = 8
    idat = b""
    width = height = color_type = 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, color_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check(depth == 8 and color_type in (2, 6) and interlace == 0, "unsupported PNG layout")
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    channels = 4 if color_type == 6 else 3
    stride = width * channels
    rows = []
    prev = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = prev[i]
            up_left = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    rgb = bytearray()
    for line in rows:
        if channels == 3:
            rgb += line
        else:
            for i in range(0, stride, 4):
                rgb += line[i:i + 3]
    return width, height, bytes(rgb)


def compare_pixels(actual, expected, save_dir=None):
    """Fails with the first differing pixel and the number of differences."""
    aw, ah, a = actual
    ew, eh, e = expected
    check((aw, ah) == (ew, eh), "window is %dx%d, headless back buffer %dx%d" % (aw, ah, ew, eh))
    if a == e:
        return
    diffs = [i // 3 for i in range(0, len(a), 3) if a[i:i + 3] != e[i:i + 3]]
    first = diffs[0]
    if save_dir:
        write_ppm(os.path.join(save_dir, "x11.ppm"), actual)
        write_ppm(os.path.join(save_dir, "headless.ppm"), expected)
    raise Failure("%d pixels differ; first at (%d, %d): window %s, headless %s" % (
        len(diffs), first % aw, first // aw, a[first * 3:first * 3 + 3].hex(), e[first * 3:first * 3 + 3].hex()))


def write_ppm(path, image):
    w, h, rgb = image
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h))
        f.write(rgb)


SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these tests


def reset_display():
    """Puts the display in the state every test starts from, whatever an
    earlier test left on it: no owner of the clipboard or the primary
    selection, no key or button held down, and the pointer in the bottom
    right corner of the screen, away from where the program's window appears."""
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    # Without -noreset, an X server starts over when its last client leaves
    # (as at the end of the test before) and refuses connections meanwhile.
    deadline = time.time() + 10
    d = x11.XOpenDisplay(None)
    while not d and time.time() < deadline:
        time.sleep(0.1)
        d = x11.XOpenDisplay(None)
    check(d, "cannot open the display")
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x11.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 2 + [ctypes.c_int] * 2
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    root = x11.XDefaultRootWindow(d)
    for name in (b"CLIPBOARD", b"PRIMARY"):
        x11.XSetSelectionOwner(d, x11.XInternAtom(d, name, 0), 0, 0)
    keys = ctypes.create_string_buffer(32)
    x11.XQueryKeymap(d, keys)
    for code in range(8, 256):
        if keys.raw[code // 8] & (1 << (code % 8)):
            xtst.XTestFakeKeyEvent(d, code, 0, 0)
    ids, coords, mask = (ctypes.c_ulong(), ctypes.c_ulong()), [ctypes.c_int() for _ in range(4)], ctypes.c_uint()
    x11.XQueryPointer(d, root, *[ctypes.byref(v) for v in ids], *[ctypes.byref(v) for v in coords], ctypes.byref(mask))
    for button in range(1, 6):
        if mask.value & (1 << (7 + button)):
            xtst.XTestFakeButtonEvent(d, button, 0, 0)
    x11.XWarpPointer(d, 0, root, 0, 0, 0, 0, x11.XDisplayWidth(d, 0) - 1, x11.XDisplayHeight(d, 0) - 1)
    x11.XSync(d, 0)
    # The connection stays open until the test ends, so the server does not
    # start over (and refuse connections) whenever the test's last other
    # client leaves: held to two cores, every second connection failed so.
    _kept_connections.append(d)


_kept_connections = []


def run(test):
    """Runs one test function with a Session; prints and exits like a test.
    Without an X display or the X tools there is nothing to test against."""
    build_dir = sys.argv[1]
    missing = [t for t in ("xdotool", "xclip", "xwd") if not shutil.which(t)]
    if not os.environ.get("DISPLAY") or missing:
        print("skipped: needs an X display and %s" % ", ".join(missing or ["DISPLAY"]))
        sys.exit(SKIPPED)
    try:
        with Session(build_dir) as session:
            test(session)
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
    print("passed")
