#!/usr/bin/env python3
"""An Apply of 100,000 files in the real window: while the files move the
window repaints its top bar with the count and the bar, Escape stops it after
the move in progress (the files and the program's summary agree on how many
moved), and Apply again finishes the rest. The screenshot of the bar is kept
as <build>/e2e-shots/progress.png for a person to look at."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from x11_harness import check, progress_bar_shown, run  # noqa: E402
from x11_screenshot import write_png  # noqa: E402

COUNT = 100000


def counts(folder):
    names = os.listdir(folder)
    return sum(n.startswith("g") for n in names), sum(n.startswith("f") for n in names)


def test(s):
    folder = os.path.join(s.tmp, "files")
    os.makedirs(folder)
    for i in range(COUNT):
        open(os.path.join(folder, "f%06d.txt" % i), "w").close()
    s.start_program(args=[folder])
    # Every name's "f" becomes "g": the search selects them all, typing replaces them.
    s.key("ctrl+f")
    s.type("f")
    s.key("Return")
    s.type("g")
    s.xdo("key", "--clearmodifiers", "ctrl+s")

    shot = None
    for _ in range(200):
        candidate = s.screenshot()
        if progress_bar_shown(candidate):
            shot = candidate
            break
        moved, _ = counts(folder)
        check(moved < COUNT, "the Apply ended before a screenshot showed its progress")
    check(shot is not None, "no screenshot showed the progress bar")
    s.xdo("key", "Escape")
    out = os.path.join(s.build_dir, "e2e-shots")
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "progress.png"), *shot)

    summary = re.compile(r"Stopped: renamed ([\d,]+) of 100,000 files; ([\d,]+) not yet, 0 failed")
    s.wait_for(lambda: summary.search(open(s.log.name).read()), "the program did not say it stopped", timeout=30)
    match = summary.search(open(s.log.name).read())
    moved, rest = (int(g.replace(",", "")) for g in match.groups())
    check(0 < moved < COUNT and moved + rest == COUNT, "stopped at %d of %d" % (moved, COUNT))
    check(counts(folder) == (moved, rest), "on disk %r, the program says %d moved" % (counts(folder), moved))
    check(not any(n.startswith("__TWK__") for n in os.listdir(folder)), "a file waits under a temporary name")
    write_png(os.path.join(out, "progress_stopped.png"), *s.screenshot())

    # Apply again finishes what is left.
    s.key("ctrl+s")
    s.wait_for(lambda: counts(folder) == (COUNT, 0), lambda: "after finishing: %r" % (counts(folder),), timeout=60)
    s.wait_for(lambda: "Renamed %s of %s files" % (format(rest, ","), format(rest, ",")) in open(s.log.name).read(),
               "the program did not report the rest renamed", timeout=30)


run(test)
