#!/usr/bin/env python3
"""Long names in the real program: the horizontal wheel (buttons 7 and 6, to
the right and to the left) and Shift with the wheel scroll both name columns
sideways; End moves the caret past the column's edge and the names follow it.
Each state is checked by the editor's pixels against the headless program
given the same input."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import run  # noqa: E402

EDITOR = (400, 300)
ROW0 = (700, 190)  # near the right end of row 0 of the new-name column


def test(s):
    names = ["%02d holiday in the mountains, the lake, the old village and the bridge at dusk.jpg" % i
             for i in range(12)]
    folder = s.make_files("files", names)
    s.start_program()
    s.drag_files([os.path.join(folder, n) for n in names], *EDITOR)
    quoted = " ".join('"%s"' % os.path.join(folder, n) for n in names)
    common = ["move %d %d" % EDITOR, "drop " + quoted, "move %d %d" % EDITOR]

    s.move(*EDITOR)
    for button in ("7", "7", "7", "6"):  # three notches right, one left
        s.xdo("click", button)
        s.settle(0.1)
    s.expect_pixels(s.headless_shot(common + ["hwheel 1", "hwheel 1", "hwheel 1", "hwheel -1"]))

    s.xdo("keydown", "shift")
    s.xdo("click", "5")  # Shift with the wheel toward the user: to the right
    s.xdo("keyup", "shift")
    s.settle(0.1)
    s.expect_pixels(s.headless_shot(common + ["hwheel 1", "hwheel 1", "hwheel 1", "hwheel -1",
                                              "keydown shift", "wheel -1", "keyup shift"]))

    s.click(*ROW0)
    s.key("Home")
    s.key("End")
    s.settle(0.1)
    s.expect_pixels(s.headless_shot(common + ["hwheel 1", "hwheel 1", "hwheel 1", "hwheel -1",
                                              "keydown shift", "wheel -1", "keyup shift",
                                              "click %d %d" % ROW0, "key home", "key end"]))


run(test)
