#!/usr/bin/env python3
"""Typing into the real program through the X input method: editing keys,
Return (which the program refuses), characters outside the keyboard layout
(xdotool remaps a spare keycode for them) and auto-repeat of a held key."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import check, run  # noqa: E402

APPLY = (350, 56)
EDITOR = (400, 300)
NEUTRAL = (700, 450)


def test(s):
    folder = s.make_files("files", ["note.txt"])
    s.start_program()
    s.drag_files([os.path.join(folder, "note.txt")], *EDITOR)
    s.move(*NEUTRAL)

    s.key("ctrl+a")
    s.type("Abc")
    s.key("BackSpace")          # "Ab": BackSpace edits by its key, no character
    s.key("Left")
    s.key("Delete")             # "A": Delete neither, at the caret
    s.key("End")
    s.key("Return")             # the character 10 is refused by the name field
    s.type("\u00e9\u2192\u0444")  # é, an arrow and a Cyrillic letter: whole code points
    s.xdo("keydown", "x")
    time.sleep(1.5)             # past the server's auto-repeat delay
    s.xdo("keyup", "x")
    s.settle(0.3)
    s.click(*APPLY)

    names = os.listdir(folder)
    check(len(names) == 1, "files on disk: %r" % names)
    check(re.fullmatch("A\u00e9\u2192\u0444x{3,}\\.txt", names[0]) is not None,
          "renamed to %r; expected A, the three typed characters and a repeated x" % names[0])


run(test)
