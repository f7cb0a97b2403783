#!/usr/bin/env python3
"""Tarnwick.exe under Wine: files dragged in from a GTK drag source (Wine makes
WM_DROPFILES of the X drop), carets in three rows by a drag, text typed and
pasted from the X clipboard (a letter outside the basic plane and an accented
one), Ctrl+C read back with xclip, "UPPER CASE" and "Apply changes" clicked,
the files checked on disk, and the window's pixels compared with the headless
program after the same steps.

The letters outside ASCII come through the clipboard: xdotool types them by
remapping a spare key, and Wine, which rereads the keyboard map only when
told, now and then turns such a press into nothing."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import (APPLY, EDITOR, NEUTRAL, ROW_END, UPPER_CASE, check, run)  # noqa: E402

PASTED = "\U0001F600\u00e9"  # a grinning face (a surrogate pair in UTF-16), e acute
TYPED = "_" + PASTED + "2"


def test(s):
    names = ["alpha.txt", "beta.txt", "gamma.txt"]
    folder = s.make_files("files", names)
    s.start_program()
    x, y, w, h = s.geometry()
    # Centred on the 1920 x 1080 screen of the test command's display.
    check((x, y, w, h) == (585, 290, 750, 500), "window at %d,%d size %dx%d" % (x, y, w, h))

    s.drag_files([os.path.join(folder, n) for n in names], *EDITOR)
    s.move(*NEUTRAL)
    s.drag(ROW_END[0], ROW_END[2])
    s.type("_")
    s.clipboard_write(PASTED.encode())
    s.key("ctrl+v")
    s.type("2")
    s.key("ctrl+a")
    s.key("ctrl+c")
    s.expect_clipboard("\n".join(n[:-4] + TYPED for n in names).encode(), "clipboard")
    s.click(*UPPER_CASE)
    s.click(*APPLY)
    s.move(*NEUTRAL)

    # UPPER CASE maps every letter by Unicode's full mappings: the e acute too.
    expected = {(n[:-4] + TYPED).upper() + ".txt": "contents of " + n for n in names}
    check(s.folder_contents(folder) == expected, "files on disk: %r" % s.folder_contents(folder))

    folder2 = s.make_files("files2", names)
    steps = ["screen 1920 1080", "move %d %d" % EDITOR,
             "drop " + " ".join('"%s"' % os.path.join(folder2, n) for n in names),
             "move %d %d" % NEUTRAL, "drag %d %d %d %d" % (ROW_END[0] + ROW_END[2]), "type _",
             "clipboard " + PASTED, "key ctrl+v", "type 2",
             "key ctrl+a", "key ctrl+c", "click %d %d" % UPPER_CASE, "click %d %d" % APPLY,
             "move %d %d" % NEUTRAL]
    s.expect_pixels(s.headless_shot(steps))


run(test)
