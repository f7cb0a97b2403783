#!/usr/bin/env python3
"""The real program under a real window manager (openbox): no decorations,
centred on the work area, always on top through _NET_WM_STATE, moves by its
own top bar, maximize and back, minimize and restore, the close button, and
the saved position and always-on-top honoured at the next start."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import check, run  # noqa: E402

PIN, MINIMIZE, WINDOWED, MAXIMIZED, CLOSE = (563, 19), (594, 19), (626, 19), (657, 19), (723, 19)
TOP_BAR = (300, 15)


def xprop(window, name):
    r = subprocess.run(["xprop", "-id", str(window), name], capture_output=True, text=True, timeout=5)
    return r.stdout.strip()


def expect(what, condition, timeout=5.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return
        time.sleep(0.1)
    check(False, what() if callable(what) else what)


def test(s):
    s.start_openbox()

    w = s.start_program()
    expect(lambda: "not centred on the work area: %r" % (s.geometry(),),
           lambda: s.geometry() == (585, 290, 750, 500))
    check(xprop(w, "_NET_FRAME_EXTENTS").endswith("= 0, 0, 0, 0"),
          "the window manager drew a frame: %s" % xprop(w, "_NET_FRAME_EXTENTS"))
    s.focus(w)

    s.click(*PIN)
    expect("always on top was not set", lambda: "_NET_WM_STATE_ABOVE" in xprop(w, "_NET_WM_STATE"))
    s.click(*PIN)
    expect("always on top was not cleared", lambda: "_NET_WM_STATE_ABOVE" not in xprop(w, "_NET_WM_STATE"))

    # Moving by the top bar: the window follows the pointer.
    s.move(*TOP_BAR)
    s.xdo("mousedown", "1")
    for step in range(1, 11):
        s.xdo("mousemove", "--window", "root", 585 + TOP_BAR[0] + 10 * step, 290 + TOP_BAR[1] + 6 * step)
        time.sleep(0.05)
    s.xdo("mouseup", "1")
    expect(lambda: "the window did not follow the move: %r" % (s.geometry(),),
           lambda: s.geometry() == (685, 350, 750, 500))

    s.click(*MAXIMIZED)
    expect(lambda: "not maximized to the work area: %r" % (s.geometry(),),
           lambda: s.geometry() == (0, 0, 1920, 1080))
    s.click(1920 - 750 + WINDOWED[0], WINDOWED[1])
    expect(lambda: "not back to the windowed place: %r" % (s.geometry(),),
           lambda: s.geometry() == (685, 350, 750, 500))

    s.click(*MINIMIZE)
    expect("not minimized", lambda: "Iconic" in xprop(w, "WM_STATE"))
    s.xdo("windowactivate", "--sync", w)
    expect("not restored", lambda: "Normal" in xprop(w, "WM_STATE"))
    s.settle()

    s.click(*PIN)  # kept on top for the next start
    s.move(*CLOSE)
    s.xdo("mousedown", "1")
    time.sleep(0.05)
    s.xdo("mouseup", "1")
    expect("the close button did not end the program", lambda: s.program.poll() is not None)
    check(s.program.returncode == 0, "exit status %s" % s.program.returncode)

    # The next start puts the window where it was left.
    w = s.start_program()
    with open(os.path.join(s.tmp, "app", "_tarnwick.state"), "rb") as f:
        saved = f.read().hex()
    expect(lambda: "saved position not used: %r, settings %s" % (s.geometry(), saved),
           lambda: s.geometry() == (685, 350, 750, 500))
    expect("always on top was not restored", lambda: "_NET_WM_STATE_ABOVE" in xprop(w, "_NET_WM_STATE"))
    s.close_window()
    expect("WM_DELETE_WINDOW did not end the program", lambda: s.program.poll() is not None)
    check(s.program.returncode == 0, "exit status %s" % s.program.returncode)


run(test)
