#!/usr/bin/env python3
"""A folder dragged in from a GTK drag source with Shift held brings the
files of its whole tree: the rows of two folders carry their folders' labels,
and a photo's sidecar shows under it as its companion. The window's pixels
are compared with the headless program after the same drop."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import run  # noqa: E402

EDITOR = (400, 300)   # the drop point, inside the editor
NEUTRAL = (700, 450)  # over nothing that reacts to hovering


def make_tree(s, top):
    album = s.make_files(top, ["cover.jpg", "cover.xmp", "notes.txt"])
    s.make_files(os.path.join(top, "disc 2"), ["01 track.flac"])
    return album


def test(s):
    album = make_tree(s, "album")
    s.start_program()
    s.move(*NEUTRAL)
    s.drag_files([album], *EDITOR, hold="shift")
    s.move(*NEUTRAL)

    album2 = make_tree(s, os.path.join("second", "album"))
    steps = ["move %d %d" % EDITOR, "keydown shift", 'drop "%s"' % album2, "keyup shift", "move %d %d" % NEUTRAL]
    s.expect_pixels(s.headless_shot(steps))


run(test)
