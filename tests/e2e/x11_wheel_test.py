#!/usr/bin/env python3
"""The mouse wheel in the real program: wheel buttons 5 and 4 as notches down
and up, checked by the scrolled editor's pixels against the headless program
given the same notches."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import run  # noqa: E402

EDITOR = (400, 300)


def test(s):
    names = ["file %02d.txt" % i for i in range(60)]
    folder = s.make_files("files", names)
    s.start_program()
    s.drag_files([os.path.join(folder, n) for n in names], *EDITOR)
    s.move(*EDITOR)
    for button in ("5", "5", "5", "4"):  # three notches down, one up
        s.xdo("click", button)
        s.settle(0.1)
    quoted = " ".join('"%s"' % os.path.join(folder, n) for n in names)
    s.expect_pixels(s.headless_shot(["move %d %d" % EDITOR, "drop " + quoted, "move %d %d" % EDITOR,
                                     "wheel -1", "wheel -1", "wheel -1", "wheel 1"]))


run(test)
