#!/usr/bin/env python3
"""A window manager that refuses sizes (a small helper that grants at most
1200 x 800): the fullscreen and maximized requests of the real program end at
the size granted, laid out and painted whole at that size, with no garbage
from the size it asked for; the windowed size comes back as it was."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import check, run  # noqa: E402

FULLSCREEN, MAXIMIZED = (688, 19), (657, 19)  # in the 750 x 500 window
WINDOWED_AT_1200 = (1200 - 124, 19)
NEUTRAL = (1150, 780)


def test(s):
    peer = s.spawn([os.path.join(s.build_dir, "tarnwick-x11-peer"), "stingy-wm", "1200", "800"],
                   stdout=subprocess.PIPE, text=True)
    check(peer.stdout.readline().startswith("ready"), "the window manager helper did not start")
    s.start_program()
    check(s.geometry() == (585, 290, 750, 500), "start geometry %r" % (s.geometry(),))
    for name, point in (("fullscreen", FULLSCREEN), ("maximize", MAXIMIZED)):
        s.click(*point)
        s.wait_for(lambda: s.geometry() == (0, 0, 1200, 800), lambda: "%s: geometry %r" % (name, s.geometry()))
        s.move(*NEUTRAL)
        # The picture must be that of the program on a screen of the granted size.
        steps = ["screen 1200 800", "click %d %d" % point, "move %d %d" % NEUTRAL]
        s.expect_pixels(s.headless_shot(steps, fresh=True))
        s.click(*WINDOWED_AT_1200)
        s.wait_for(lambda: s.geometry() == (585, 290, 750, 500), lambda: "windowed: geometry %r" % (s.geometry(),))
        s.move(700, 450)
        s.expect_pixels(s.headless_shot(steps + ["click %d %d" % WINDOWED_AT_1200, "move 700 450"], fresh=True))


run(test)
