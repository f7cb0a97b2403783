#!/usr/bin/env python3
"""The keys of the buttons and the command palette in Tarnwick.exe under
Wine: Ctrl+Shift+U upper-cases every selected stem and Ctrl+S applies it, as
the buttons would; then F1 opens the palette, "lower" finds lower case,
Return runs it, and Ctrl+S applies again."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import EDITOR, NEUTRAL, ROW_END, run  # noqa: E402


def test(s):
    folder = s.make_files("files", ["one.txt", "two.txt"])
    s.start_program()
    s.drag_files([os.path.join(folder, "one.txt"), os.path.join(folder, "two.txt")], *EDITOR)
    s.move(*NEUTRAL)
    s.click(*ROW_END[0])
    s.key("ctrl+a")  # the stem of the row with a caret...
    s.key("ctrl+a")  # ...then of every row
    s.key("ctrl+shift+u")
    s.key("ctrl+s")
    s.wait_for(lambda: sorted(os.listdir(folder)) == ["ONE.txt", "TWO.txt"],
               lambda: "after Ctrl+Shift+U and Ctrl+S: %r" % sorted(os.listdir(folder)))

    s.key("ctrl+a")
    s.key("ctrl+a")
    s.key("F1")
    s.type("lower")
    s.key("Return")
    s.key("ctrl+s")
    s.wait_for(lambda: sorted(os.listdir(folder)) == ["one.txt", "two.txt"],
               lambda: "after the palette's lower case and Ctrl+S: %r" % sorted(os.listdir(folder)))


run(test)
