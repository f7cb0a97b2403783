#!/usr/bin/env python3
"""Tarnwick.exe under Wine: files dragged in from a GTK drag source (Wine makes
WM_DROPFILES of the X drop), carets in three rows by a drag, text typed with a
non-ASCII letter, Ctrl+C read back with xclip, "UPPER CASE" and "Apply
changes" clicked, the files checked on disk, and the window's pixels compared
with the headless program after the same steps."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import (APPLY, EDITOR, NEUTRAL, ROW_END, UPPER_CASE, check, run)  # noqa: E402
from x11_harness import compare_pixels  # noqa: E402


def test(s):
    names = ["alpha.txt", "beta.txt", "gamma.txt"]
    folder = s.make_files("files", names)
    s.start_program()
    x, y, w, h = s.geometry()
    check((w, h) == (750, 500), "window size %dx%d" % (w, h))

    s.drag_files([os.path.join(folder, n) for n in names], *EDITOR)
    s.move(*NEUTRAL)
    s.drag(ROW_END[0], ROW_END[2])
    s.type("_\u00e92")
    s.key("ctrl+a")
    s.key("ctrl+c")
    copied = s.clipboard_read()
    check(copied == "alpha_\u00e92\nbeta_\u00e92\ngamma_\u00e92".encode(), "clipboard: %r" % copied)
    s.click(*UPPER_CASE)
    s.click(*APPLY)
    s.move(*NEUTRAL)

    expected = {"ALPHA_\u00e92.txt": "contents of alpha.txt", "BETA_\u00e92.txt": "contents of beta.txt",
                "GAMMA_\u00e92.txt": "contents of gamma.txt"}
    check(s.folder_contents(folder) == expected, "files on disk: %r" % s.folder_contents(folder))

    folder2 = s.make_files("files2", names)
    steps = ["screen 1920 1080", "move %d %d" % EDITOR,
             "drop " + " ".join('"%s"' % os.path.join(folder2, n) for n in names),
             "move %d %d" % NEUTRAL, "drag %d %d %d %d" % (ROW_END[0] + ROW_END[2]), "type _\u00e92",
             "key ctrl+a", "key ctrl+c", "click %d %d" % UPPER_CASE, "click %d %d" % APPLY,
             "move %d %d" % NEUTRAL]
    compare_pixels(s.screenshot(), s.headless_shot(steps), s.tmp if os.environ.get("KEEP") else None)


run(test)
