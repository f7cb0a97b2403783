#!/usr/bin/env python3
"""Keys through Wine's keyboard: Alt pressed alone must not put the window into
menu mode (the next letters would be swallowed), Backspace deletes once and
types nothing, and Alt+F4 ends the program with status 0."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import EDITOR, NEUTRAL, ROW_END, check, run  # noqa: E402


def test(s):
    folder = s.make_files("files", ["one.txt"])
    s.start_program()
    s.drag_files([os.path.join(folder, "one.txt")], *EDITOR)
    s.move(*NEUTRAL)
    s.click(*ROW_END[0])  # a caret after "one" (the extension is locked)
    s.key("alt")
    s.type("xyz")
    s.key("BackSpace")
    s.key("alt")
    s.key("ctrl+a")
    s.key("ctrl+c")
    s.expect_clipboard(b"onexy", "clipboard")

    s.xdo("key", "--clearmodifiers", "alt+F4")
    check(s.wait_for_exit() == 0, "Alt+F4 did not end the program with status 0")
    check(s.folder_contents(folder) == {"one.txt": "contents of one.txt"}, "nothing was applied, nothing moves")


run(test)
