#!/usr/bin/env python3
"""The regex search and the fill line in the real program: Alt+R makes the
search a regular expression, Enter selects the matches, Ctrl+H opens the fill
line, the template fills every match with its groups (one upper-cased) and a
counter, and Ctrl+S renames the files on disk. A template taken back with
Escape leaves nothing behind."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import run  # noqa: E402

NEUTRAL = (700, 450)
NAMES = ["The_Daily_Herald_Tue__Feb_13__1905_.jpg", "The_Daily_Herald_Wed__Mar_01__1906_.jpg", "other.jpg"]


def test(s):
    folder = s.make_files("files", NAMES)
    s.start_program(args=[os.path.join(folder, n) for n in NAMES])
    s.move(*NEUTRAL)
    s.key("alt+r")
    s.key("ctrl+f")
    s.type(r"^The_Daily_Herald_\w+?__(\w+?)_(\d+)__(\d+)_")
    s.key("Return")
    # A template taken back with Escape changes nothing.
    s.key("ctrl+h")
    s.type("gone")
    s.key("Escape")
    s.key("ctrl+h")
    s.key("ctrl+a")
    s.type(r"{n:1:1:2} $3-\U$1\E-$2 The Daily Herald")
    s.key("Return")
    s.key("ctrl+s")
    want = ["01 1905-FEB-13 The Daily Herald.jpg", "02 1906-MAR-01 The Daily Herald.jpg", "other.jpg"]
    s.wait_for(lambda: sorted(os.listdir(folder)) == want,
               lambda: "after the fill and Ctrl+S: %r" % sorted(os.listdir(folder)))


run(test)
