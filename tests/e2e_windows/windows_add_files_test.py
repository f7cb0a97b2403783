#!/usr/bin/env python3
"""Tarnwick.exe under Wine: Ctrl+O opens the system's file dialog (Wine's
common item dialog), where a folder is typed and then two of its files at
once; they become rows as a drop of them does in the headless program. The
"Add files..." button opens the dialog too, and Escape there adds nothing."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import NEUTRAL, Failure, check, run  # noqa: E402

ADD_FILES = (413, 19)
DIALOG_TITLE = "Add files to rename"


def windows_path(path):
    """Wine's drive Z: is the Linux root."""
    return "Z:" + path.replace("/", "\\")


def dialog(s, timeout=20):
    """The file dialog's window, once it is shown."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % DIALOG_TITLE],
                           capture_output=True, text=True, timeout=5)
        if r.stdout.split():
            return r.stdout.split()[-1]
        time.sleep(0.2)
    raise Failure("the file dialog did not appear")


def wait_closed(s, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % DIALOG_TITLE],
                           capture_output=True, text=True, timeout=5)
        if not r.stdout.split():
            return
        time.sleep(0.2)
    raise Failure("the file dialog did not close")


def test(s):
    names = ["alpha.txt", "beta.txt", "gamma.txt"]
    folder = s.make_files("files", names)
    s.start_program()

    s.key("ctrl+o")
    d = dialog(s)
    s.focus(d)
    # The file name box has the focus: a folder's path goes there, then names in it.
    s.xdo("type", "--delay", "20", windows_path(folder))
    s.xdo("key", "Return")
    s.settle(1.0)
    s.xdo("type", "--delay", "20", '"alpha.txt" "gamma.txt"')
    s.xdo("key", "Return")
    wait_closed(s)

    # The button opens it as well; Escape closes it and adds nothing.
    s.focus(s.window)
    s.click(*ADD_FILES)
    d = dialog(s)
    s.focus(d)
    s.xdo("key", "Escape")
    wait_closed(s)

    s.focus(s.window)
    s.move(*NEUTRAL)
    given = " ".join('"%s"' % os.path.join(folder, n) for n in ("alpha.txt", "gamma.txt"))
    s.expect_pixels(s.headless_shot(["screen 1920 1080", "drop " + given, "move %d %d" % NEUTRAL]))
    check(s.folder_contents(folder) == {n: "contents of " + n for n in names}, "the files stay as they are")


if __name__ == "__main__":
    run(test)
