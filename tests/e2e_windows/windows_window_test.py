#!/usr/bin/env python3
"""The window's own chrome through Wine's window management: centred at the
start, moved by its top bar, maximized to the work area (pixels compared with
the headless program), back to the windowed place, minimized and restored;
moved from outside (the program follows: its buttons are hit, its place is
kept), and maximized and restored by a double click on the title bar."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import NEUTRAL, check, run  # noqa: E402

MINIMIZE, WINDOWED, MAXIMIZED = (594, 19), (626, 19), (657, 19)
TOP_BAR = (300, 15)


def expect(what, condition, timeout=5.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return
        time.sleep(0.1)
    check(False, what())


def visible(s):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tarnwick$"], capture_output=True,
                       text=True, timeout=5)
    return s.window in r.stdout.split()


def test(s):
    s.start_program()
    expect(lambda: "not centred: %r" % (s.geometry(),), lambda: s.geometry() == (585, 290, 750, 500))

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
    s.move(1920 - 50, 1000)
    s.expect_pixels(s.headless_shot(["screen 1920 1080", "click %d %d" % MAXIMIZED,
                                     "move %d %d" % (1920 - 50, 1000)]))

    s.click(1920 - 750 + WINDOWED[0], WINDOWED[1])
    expect(lambda: "not back to the windowed place: %r" % (s.geometry(),),
           lambda: s.geometry() == (685, 350, 750, 500))

    s.click(*MINIMIZE)
    expect(lambda: "still shown after minimize", lambda: not visible(s))
    s.xdo("windowactivate", s.window)
    expect(lambda: "not restored", lambda: visible(s))
    expect(lambda: "restored to a different place: %r" % (s.geometry(),),
           lambda: s.geometry() == (685, 350, 750, 500))
    s.move(*NEUTRAL)

    # The window manager moves the window (WM_MOVE from outside): the program
    # follows, so a click lands on what is under the pointer, and remembers it.
    # (Wine gives a window without a sizing frame fixed-size hints, so the
    # window manager refuses sizes; the sizes are tested on the Win32 backend.)
    s.xdo("windowmove", s.window, 200, 150)
    expect(lambda: "not moved: %r" % (s.geometry(),), lambda: s.geometry() == (200, 150, 750, 500))
    s.settle(0.5)
    s.click(*MAXIMIZED)
    expect(lambda: "the maximize button was not hit after the move: %r" % (s.geometry(),),
           lambda: s.geometry() == (0, 0, 1920, 1080))
    s.click(1920 - 750 + WINDOWED[0], WINDOWED[1])
    expect(lambda: "not back to the moved place: %r" % (s.geometry(),),
           lambda: s.geometry() == (200, 150, 750, 500))
    s.move(*NEUTRAL)
    s.expect_pixels(s.headless_shot(["screen 1920 1080", "wmrect 200 150 750 500",
                                     "move %d %d" % NEUTRAL], fresh=True))

    s.move(*TOP_BAR)
    s.xdo("click", "--repeat", "2", "--delay", "80", "1")
    expect(lambda: "the double click did not maximize: %r" % (s.geometry(),),
           lambda: s.geometry() == (0, 0, 1920, 1080))
    s.move(*TOP_BAR)
    s.xdo("click", "--repeat", "2", "--delay", "80", "1")
    expect(lambda: "the double click did not restore: %r" % (s.geometry(),),
           lambda: s.geometry() == (200, 150, 750, 500))


run(test)
