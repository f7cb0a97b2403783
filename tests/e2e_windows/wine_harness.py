"""The Windows program under Wine, driven like the X11 end-to-end tests: the
same session (xdotool, the GTK drag source, xclip, xwd, the headless runner for
the pixels to compare with), but the program is Tarnwick.exe started with wine
from a copy in a temporary folder.

Usage of a test script: SCRIPT LINUX_BUILD_DIR WINDOWS_EXE. WINEPREFIX must
name a prepared prefix (scripts/test_windows.sh makes one). Everything the
test starts is stopped when it ends, the Wine processes of the prefix too."""
import glob
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
import x11_harness  # noqa: E402
from x11_harness import Failure, Session, check  # noqa: E402,F401

SKIPPED = x11_harness.SKIPPED

# Client points of the default 750 x 500 window (the layout is fixed for that size).
ROW_END = [(700, 189), (700, 207), (700, 225)]  # right column, past the end of rows 0..2
UPPER_CASE = (137, 128)
APPLY = (350, 56)
SORT_OLD_NAME = (162, 82)
CLOSE = (723, 19)
EDITOR = (400, 300)   # the drop point, inside the editor
NEUTRAL = (700, 450)  # over nothing that reacts to hovering


def wine_env():
    env = {"WINEDEBUG": "-all"}
    for name in ("WINEPREFIX", "DISPLAY"):
        if os.environ.get(name):
            env[name] = os.environ[name]
    return env


class WineSession(Session):
    def __init__(self, build_dir, exe, time_limit=120):
        super().__init__(build_dir, time_limit)
        self.exe = os.path.abspath(exe)
        # The tests share the prefix, and with it the program's journal: a
        # test that ended in the middle of an Apply must not hand its batch to
        # the next one as rows to recover.
        prefix = os.environ.get("WINEPREFIX", "")
        for journal in glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Local", "Tarnwick",
                                              "batch-*")):
            os.remove(journal)

    def start_program(self, name="Tarnwick.exe", folder="app", args=(), beside=True):
        """Starts a copy of Tarnwick.exe in its own folder with these
        arguments and waits for its window. Returns the folder. With beside, an
        empty settings file sits beside the copy, so its settings stay in the
        folder (and tests do not share them through the Wine prefix)."""
        app_dir = os.path.join(self.tmp, folder)
        os.makedirs(app_dir, exist_ok=True)
        exe = os.path.join(app_dir, name)
        shutil.copy2(self.exe, exe)
        state = os.path.join(app_dir, "_tarnwick.state")
        if beside and not os.path.exists(state):
            open(state, "wb").close()
        self.log = open(os.path.join(self.tmp, "program.log"), "a")
        env = wine_env()
        self.program = self.spawn(["wine", exe, *args], stdout=self.log, stderr=subprocess.STDOUT, cwd=self.tmp,
                                  env=env)
        self.window = self.wait_for_window(self.program.pid, timeout=30)
        self.focus(self.window)
        return app_dir

    def wait_for_window(self, pid, timeout=30):
        # Wine's X window carries the Windows title; the pid is Wine's own.
        deadline = time.time() + timeout
        while time.time() < deadline:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tarnwick$"],
                               capture_output=True, text=True, timeout=5)
            ids = r.stdout.split()
            if ids:
                return ids[-1]
            if self.program is not None and self.program.poll() is not None:
                self.log.flush()
                with open(self.log.name, errors="replace") as f:
                    said = f.read()[-2000:]
                raise Failure("the program exited with status %s; it said: %r" % (self.program.returncode, said))
            time.sleep(0.2)
        raise Failure("no window appeared")

    def focus(self, window):
        self.xdo("windowactivate", "--sync", window)
        self.settle(0.3)

    def move(self, x, y):
        # Wine sends one WM_MOUSEMOVE per xdotool jump, and the first one after
        # the pointer was outside only says "entered" (the program takes no
        # position from it); a real mouse sends many, so arrive in two steps.
        self.xdo("mousemove", "--window", self.window, x - 1, y)
        self.settle(0.05)
        super().move(x, y)

    def drag(self, a, b):
        """Presses the left button at client point a and releases it at b."""
        self.move(*a)
        self.xdo("mousedown", "1")
        self.settle(0.1)
        for step in range(1, 5):
            self.move(a[0] + (b[0] - a[0]) * step // 4, a[1] + (b[1] - a[1]) * step // 4)
        self.xdo("mouseup", "1")
        self.settle()

    def click(self, x, y):
        super().click(x, y)
        time.sleep(0.6)  # never let two clicks make a double click

    def click_last(self, x, y):
        """A click after which the program is expected to end."""
        self.move(x, y)
        self.xdo("click", "1")

    def wait_for_exit(self, timeout=10):
        try:
            return self.program.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")

    def close(self):
        super().close()
        # Killed, and gone before the next test's wine starts: a wine that
        # reaches a server on its way out fails at its start.
        for how in ("-k", "-w"):
            try:
                subprocess.run(["wineserver", how], env=dict(os.environ, **wine_env()), timeout=20,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                pass


def run(test):
    """Runs one test function with a WineSession; prints and exits like a test."""
    if len(sys.argv) != 3:
        print("usage: %s LINUX_BUILD_DIR WINDOWS_EXE" % sys.argv[0])
        sys.exit(2)
    missing = [t for t in ("wine", "wineserver", "xdotool", "xclip", "xwd") if not shutil.which(t)]
    if not os.environ.get("DISPLAY") or not os.environ.get("WINEPREFIX") or missing:
        print("skipped: needs DISPLAY, WINEPREFIX and %s" % ", ".join(missing or ["nothing else"]))
        sys.exit(SKIPPED)
    try:
        with WineSession(sys.argv[1], sys.argv[2]) as session:
            test(session)
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
    print("passed")
