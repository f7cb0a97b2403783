#!/usr/bin/env python3
"""Peers that send INCR chunks forever (a small helper owning the clipboard,
or dragging a file onto the window) are cut off: fast ones at the size limit,
slow ones at the time limit; the user is told on standard output, nothing is
pasted or dropped, the memory stays bounded, and the window goes on answering
(typed text appears, pixels equal to the headless program's)."""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import check, run  # noqa: E402

SEARCH = (575, 82)
LIMIT_S = 5


def log_lines(s):
    with open(os.path.join(s.tmp, "program.log")) as f:
        return [line for line in f.read().splitlines() if "cut off" in line]


def peak_memory_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def test(s):
    w = s.start_program()
    s.click(*SEARCH)
    s.type("ab")
    typed = "ab"
    peer_path = os.path.join(s.build_dir, "tarnwick-x11-peer")
    cases = [("clipboard text", ["incr-clipboard", "fast"]), ("clipboard text", ["incr-clipboard", "slow"]),
             ("list of dropped files", ["incr-drop", "fast", w]), ("list of dropped files", ["incr-drop", "slow", w])]
    for what, args in cases:
        out_path = os.path.join(s.tmp, "peer-%d.txt" % len(typed))
        # Counted before the peer starts: a drag source drops at once, and a
        # fast one is cut off before its "ready" can be read.
        seen = len(log_lines(s))
        started = time.time()
        with open(out_path, "w") as out:
            peer = s.spawn([peer_path] + args, stdout=out)
        s.wait_for(lambda: open(out_path).read().startswith("ready"), "the peer %r did not start" % args)
        if args[0] == "incr-clipboard":
            s.key("ctrl+v")
        s.wait_for(lambda: len(log_lines(s)) > seen, "no word of the cut-off for %r" % args, timeout=LIMIT_S + 5)
        took = time.time() - started
        line = log_lines(s)[-1]
        check(what in line, "the message names another transfer: %r" % line)
        m = re.search(r"after (\d+)\.(\d) s and (\d+) bytes", line)
        check(m is not None, "the message gives no time and size: %r" % line)
        seconds, size = int(m.group(1)) + int(m.group(2)) / 10, int(m.group(3))
        if args[1] == "fast":
            check(size > 64 << 20 and seconds < LIMIT_S, "fast peer: cut at %s s, %d bytes" % (seconds, size))
        else:
            check(seconds >= LIMIT_S and size < 1000 and took < LIMIT_S + 3,
                  "slow peer: cut at %s s, %d bytes, %.1f s waited" % (seconds, size, took))
        if args[0] == "incr-drop":
            s.wait_for(lambda: "finished 0" in open(out_path).read(),
                       lambda: "the drag source was not told the drop failed: %r" % open(out_path).read())
        peer.terminate()
        peer.wait(5)
        # The window answers: what is typed next appears.
        letter = chr(ord("c") + len(typed) - 2)
        s.type(letter)
        typed += letter
        kib = peak_memory_kib(s.program.pid)
        check(kib < 400 * 1024, "the program took %d KiB" % kib)
    s.move(700, 450)
    steps = ["click %d %d" % SEARCH, "type ab", "key ctrl+v", "type c", "key ctrl+v", "type d", "type e", "type f",
             "move 700 450"]
    s.expect_pixels(s.headless_shot(steps))


run(test)
