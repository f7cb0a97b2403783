#!/usr/bin/env python3
"""Undo, redo and carets between rows in the real program, with keys from the
X server: Ctrl+Alt+Down adds a caret below, typing goes to both rows and is
one step, Ctrl+Z takes it back and Ctrl+Y brings it again, Down moves the
carets, Ctrl+Shift+Up adds one above, and Apply renames what the rows say."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import check, run  # noqa: E402

APPLY = (350, 56)
ROW0_END = (700, 190)  # the end of row 0 of the new names


def test(s):
    names = ["a.txt", "b.txt", "c.txt"]
    folder = s.make_files("files", names)
    s.start_program(args=[os.path.join(folder, n) for n in names])
    s.click(*ROW0_END)           # a caret before ".txt" (the extension lock)
    s.key("ctrl+alt+Down")       # and one in row 1
    s.type("XY")                 # aXY, bXY: one step
    s.key("ctrl+z")              # a, b
    s.key("ctrl+y")              # aXY, bXY again
    s.key("Down")                # the carets in rows 1 and 2 (row 2 is shorter)
    s.key("ctrl+shift+Up")       # and one more in row 0
    s.type("-")
    s.key("ctrl+z")
    s.key("ctrl+shift+z")
    s.click(*APPLY)
    renamed = {"aXY-.txt": "contents of a.txt", "bXY-.txt": "contents of b.txt", "c-.txt": "contents of c.txt"}
    s.expect_files(folder, renamed)

    # After the Apply there is nothing to undo: the names stay, on disk too.
    s.key("ctrl+z")
    s.click(*APPLY)
    s.settle(0.5)
    check(s.folder_contents(folder) == renamed,
          "after Ctrl+Z past an Apply: %r" % s.folder_contents(folder))


run(test)
