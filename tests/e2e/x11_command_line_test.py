#!/usr/bin/env python3
"""The real program started with files on its command line, from the folder
that holds them: the rows are the regular files in the order given (a folder
that holds no file and a missing name are skipped and counted on standard
output), Ctrl+Insert
copies and Shift+Insert pastes, a rename works on disk, the window's pixels match the headless program given the same
command line, and a changed setting is saved in the config folder, not beside
the program."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import check, run  # noqa: E402

INDEX_0 = (490, 154)      # "+ Index (0)"
APPLY = (350, 56)         # "Apply changes"
NEUTRAL = (700, 450)      # over nothing that reacts to hovering
PIN = (560, 14)           # always on top


def test(s):
    names = ["b.txt", "a.txt", "c d.txt"]
    folder = s.make_files("files", names)
    os.makedirs(os.path.join(s.tmp, "empty"))
    args = ["b.txt", "./a.txt", "../empty", "missing.txt", "--", "c d.txt"]
    s.start_program(args=args, beside=False, cwd=folder)
    s.move(*NEUTRAL)

    # Before anything changes, the window shows what the headless program shows.
    folder2 = s.make_files("files2", names)
    given = " ".join('"%s"' % os.path.join(folder2, a) if a != "--" else a for a in args)
    s.expect_pixels(s.headless_shot(["args " + given, "move %d %d" % NEUTRAL]))

    # The Insert chords are the clipboard keys too: copy the stems, paste a prefix over them.
    s.key("ctrl+a")
    s.key("ctrl+Insert")
    s.expect_clipboard(b"b\na\nc d", "clipboard")
    s.clipboard_write(b"x_")
    s.key("shift+Insert")
    s.click(*INDEX_0)
    s.click(*APPLY)
    s.move(*NEUTRAL)
    s.expect_files(folder, {"x_0.txt": "contents of b.txt", "x_1.txt": "contents of a.txt",
                            "x_2.txt": "contents of c d.txt"})

    s.click(*PIN)
    s.move(*NEUTRAL)
    config = os.path.join(s.tmp, "config", "tarnwick", "_tarnwick.state")

    def saved():
        if not os.path.exists(config):
            return None
        with open(config, "rb") as f:
            return f.read()

    s.wait_for(lambda: (saved() or b"")[20:21] == b"\x01",
               lambda: "the config folder's settings do not hold always-on-top: %r" % saved())
    check(not os.path.exists(os.path.join(s.tmp, "app", "_tarnwick.state")), "a settings file beside the program")

    s.log.flush()
    with open(os.path.join(s.tmp, "program.log")) as f:
        log = f.read()
    check("tarnwick: skipped 2 paths that are not regular files\n" in log, "standard output: %r" % log)


run(test)
