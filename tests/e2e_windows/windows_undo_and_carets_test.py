#!/usr/bin/env python3
"""Undo, redo and carets between rows through Wine's keyboard: Ctrl+Shift+Down
adds a caret below, typing goes to both rows and is one step, Ctrl+Z takes it
back and Ctrl+Y brings it again, Down moves the carets, Ctrl+Shift+Up adds one
above, and Apply renames what the rows say; Ctrl+Z after the Apply changes
nothing."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import APPLY, EDITOR, NEUTRAL, ROW_END, check, run  # noqa: E402


def test(s):
    names = ["a.txt", "b.txt", "c.txt"]
    folder = s.make_files("files", names)
    s.start_program()
    s.drag_files([os.path.join(folder, n) for n in names], *EDITOR)
    s.move(*NEUTRAL)
    s.click(*ROW_END[0])         # a caret before ".txt" (the extension lock)
    s.key("ctrl+shift+Down")     # and one in row 1
    s.type("XY")
    s.key("ctrl+z")
    s.key("ctrl+y")
    s.key("Down")                # the carets in rows 1 and 2 (row 2 is shorter)
    s.key("ctrl+shift+Up")       # and one more in row 0
    s.type("-")
    s.key("ctrl+z")
    s.key("ctrl+shift+z")
    s.click(*APPLY)
    renamed = {"aXY-.txt": "contents of a.txt", "bXY-.txt": "contents of b.txt", "c-.txt": "contents of c.txt"}
    s.expect_files(folder, renamed)
    s.key("ctrl+z")
    s.click(*APPLY)
    s.settle(0.5)
    check(s.folder_contents(folder) == renamed, "after Ctrl+Z past an Apply: %r" % s.folder_contents(folder))


run(test)
