#!/usr/bin/env python3
"""Long names in Tarnwick.exe under Wine: the horizontal wheel (X buttons 7
and 6 arrive as WM_MOUSEHWHEEL), Shift with the wheel, and End with typing
past the column's edge scroll both name columns sideways, as the headless
program does with the same input."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import EDITOR, NEUTRAL, ROW_END, run  # noqa: E402


def test(s):
    names = ["%02d holiday in the mountains, the lake, the old village and the bridge at dusk.jpg" % i
             for i in range(6)]
    folder = s.make_files("files", names)
    s.start_program()
    s.drag_files([os.path.join(folder, n) for n in names], *EDITOR)
    s.move(*EDITOR)
    for button in ("7", "7", "7", "6"):  # three notches right, one left
        s.xdo("click", button)
        s.settle(0.1)
    s.xdo("keydown", "shift")
    s.xdo("click", "5")  # Shift with the wheel toward the user: to the right
    s.xdo("keyup", "shift")
    s.settle(0.1)
    s.click(*ROW_END[1])
    s.key("End")
    s.type("xyz")
    s.move(*NEUTRAL)

    steps = ["screen 1920 1080", "move %d %d" % EDITOR,
             "drop " + " ".join('"%s"' % os.path.join(folder, n) for n in names),
             "move %d %d" % EDITOR, "hwheel 1", "hwheel 1", "hwheel 1", "hwheel -1",
             "keydown shift", "wheel -1", "keyup shift",
             "click %d %d" % ROW_END[1], "key end", "type xyz", "move %d %d" % NEUTRAL]
    s.expect_pixels(s.headless_shot(steps))


run(test)
