#!/usr/bin/env python3
"""The back buffer on the screen, pixel for pixel the same as the headless
program's: at start and after growing to the maximized size. Once on the test
display (MIT-SHM) and once on a private Xvfb without MIT-SHM, where the
backend falls back to plain XPutImage."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import check, run  # noqa: E402

MAXIMIZED = (657, 19)
NEUTRAL = (700, 450)


def compare_start_and_maximized(s):
    s.start_program()
    s.move(*NEUTRAL)
    setup = ["screen 1920 1080", "workarea 0 0 1920 1080"]  # bare Xvfb: no panels, no work area
    s.expect_pixels(s.headless_shot(setup + ["move %d %d" % NEUTRAL]))
    s.click(*MAXIMIZED)
    s.move(*NEUTRAL)
    s.wait_for(lambda: s.geometry() == (0, 0, 1920, 1080), lambda: "not maximized: %r" % (s.geometry(),))
    s.expect_pixels(s.headless_shot(
        setup + ["move %d %d" % NEUTRAL, "click %d %d" % MAXIMIZED, "move %d %d" % NEUTRAL]))
    s.close_window()
    s.wait_for(lambda: s.program.poll() is not None, "WM_DELETE_WINDOW did not end the program")
    check(s.program.returncode == 0, "exit status %s" % s.program.returncode)


def has_extension(name):
    r = subprocess.run(["xdpyinfo", "-queryExtensions"], capture_output=True, text=True, timeout=10)
    return name in r.stdout


def test(s):
    compare_start_and_maximized(s)

    # A server without MIT-SHM, as a remote display would be.
    read_end, write_end = os.pipe()
    s.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
             "-noreset", "-extension", "MIT-SHM"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    check(number.isdigit(), "the private Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number
    check(not has_extension("MIT-SHM"), "the private Xvfb still offers MIT-SHM")
    compare_start_and_maximized(s)


run(test)
