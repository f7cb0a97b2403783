#!/usr/bin/env python3
"""The road of one rename in the real program: files dragged in from a GTK
drag source (text types offered first, a web link among the files), new
names typed with the keyboard, "Apply changes" clicked, the files checked on
disk, and the window's pixels compared with the headless program after the
same steps."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import run  # noqa: E402

# Client points of the default 750 x 500 window.
INDEX_0 = (490, 154)      # "+ Index (0)"
APPLY = (350, 56)         # "Apply changes"
EDITOR = (400, 300)       # the drop point, inside the editor
NEUTRAL = (700, 450)      # over nothing that reacts to hovering


def test(s):
    names = ["alpha.txt", "beta one.txt", "gamma%.txt"]
    folder = s.make_files("files", names)
    paths = [os.path.join(folder, n) for n in names]
    s.start_program()

    # A web link among the files is not a file and adds no row.
    s.drag_files(paths[:2] + ["http://example.invalid/page.html"] + paths[2:], *EDITOR)
    s.move(*NEUTRAL)
    s.key("ctrl+a")
    s.type("renamed_")
    s.click(*INDEX_0)
    s.click(*APPLY)
    s.move(*NEUTRAL)

    expected = {"renamed_0.txt": "contents of alpha.txt", "renamed_1.txt": "contents of beta one.txt",
                "renamed_2.txt": "contents of gamma%.txt"}
    s.expect_files(folder, expected)

    # The headless program starts from the original names in a folder of its own.
    folder2 = s.make_files("files2", names)
    quoted = " ".join('"%s"' % os.path.join(folder2, n) for n in names)
    steps = ["move %d %d" % EDITOR, "drop " + quoted, "move %d %d" % NEUTRAL, "key ctrl+a", "type renamed_",
             "click %d %d" % INDEX_0, "click %d %d" % APPLY, "move %d %d" % NEUTRAL]
    # Both list the folders' paths, which differ only in "files" against "files2":
    # the editor shows names, not folders, so the pixels must be the same.
    s.expect_pixels(s.headless_shot(steps))


run(test)
