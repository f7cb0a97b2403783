#!/usr/bin/env python3
"""Tarnwick.exe under Wine renames 600 files on a thread of its own: the
window repaints its progress bar while the files move, Escape stops it after
the move in progress with every file under one of its names (unless the
moves were done first), and Apply again finishes the rest."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import CLOSE, check, run  # noqa: E402
from x11_harness import progress_bar_shown  # noqa: E402

# Wine is slow at files (about 5 ms a move here, and more to list them at
# start-up): 600 moves take seconds.
COUNT = 600


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def counts(folder):
    names = os.listdir(folder)
    return sum(n.startswith("g") for n in names), sum(n.startswith("f") for n in names), len(names)


def test(s):
    folder = os.path.join(s.tmp, "files")
    os.makedirs(folder)
    for i in range(COUNT):
        open(os.path.join(folder, "f%05d.txt" % i), "w").close()
    s.start_program(args=[windows_path(folder)])
    # The window shows once the rows are in: the top bar is painted.
    s.wait_for(lambda: any(s.screenshot()[2][:750 * 30 * 3]), "the window was never painted", timeout=90)
    s.key("ctrl+f")
    s.type("f")
    s.key("Return")
    s.type("g")
    s.xdo("key", "--clearmodifiers", "ctrl+s")
    seen = False
    for _ in range(200):
        if progress_bar_shown(s.screenshot()):
            seen = True
            break
        check(counts(folder)[0] < COUNT, "the Apply ended before a screenshot showed its progress")
    check(seen, "no screenshot showed the progress bar")
    s.xdo("key", "Escape")

    # Stopped: the count of moved files settles between none and all, and no
    # file is left under a temporary name.
    last = None
    for _ in range(60):
        now = counts(folder)
        if now == last:
            break
        last = now
        time.sleep(0.5)
    moved, rest, total = last
    # On a busy machine the last moves may end before Escape arrives; the
    # stop itself is tested move by move in the session tests, which run
    # under Wine too. Either way every file is under one of its two names.
    check(0 < moved and moved + rest == COUNT and total == COUNT, "stopped with %r" % (last,))

    s.key("ctrl+s")
    s.wait_for(lambda: counts(folder) == (COUNT, 0, COUNT), lambda: "after finishing: %r" % (counts(folder),),
               timeout=90)
    # Closed, not killed: the program ends once its Apply has, with the batch
    # marked done in the journal the prefix's other tests share (a batch
    # left running would come back as rows in their windows).
    s.click_last(*CLOSE)
    check(s.wait_for_exit(60) == 0, "the program did not end cleanly")


run(test)
