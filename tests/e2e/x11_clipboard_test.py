#!/usr/bin/env python3
"""The CLIPBOARD selection of the real program: Ctrl+C read back with xclip
(UTF8_STRING, STRING and TARGETS), text from xclip pasted with Ctrl+V and
applied to the files, large texts going both ways (INCR transfers), and an
owner that never answers, which must not hang the program."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import check, run  # noqa: E402

APPLY = (350, 56)
EDITOR = (400, 300)
NEUTRAL = (700, 450)


def xclip_out(target):
    r = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", target], capture_output=True, timeout=10)
    check(r.returncode == 0, "xclip -t %s failed: %r" % (target, r.stderr))
    return r.stdout


# A clipboard owner that takes the selection and then never reads its events.
SILENT_OWNER = """
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = ([ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 +
                                  [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2)
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
x.XSetSelectionOwner(d, x.XInternAtom(d, b"CLIPBOARD", 0), w, 0)
x.XSync(d, 0)
print("owner", flush=True)
time.sleep(60)
"""


def copy_rows(s):
    """Copies every row's selection and reads the clipboard back: asked until
    it gives what a paste put in, it waits for that paste however long the
    program takes (nothing else copies meanwhile)."""
    s.key("ctrl+a")
    s.key("ctrl+c")
    return s.clipboard_read()


def test(s):
    names = ["alpha.txt", "beta.txt", "caf\u00e9.txt"]
    folder = s.make_files("files", names)
    s.start_program()
    s.drag_files([os.path.join(folder, n) for n in names], *EDITOR)
    s.move(*NEUTRAL)

    # Copy: the selected stems, one line per row.
    s.key("ctrl+a")
    s.key("ctrl+c")
    copied = "alpha\nbeta\ncaf\u00e9".encode()
    s.wait_for(lambda: xclip_out("UTF8_STRING") == copied, lambda: "UTF8_STRING: %r" % xclip_out("UTF8_STRING"))
    check(xclip_out("STRING") == b"alpha\nbeta\ncaf\xe9", "STRING (Latin-1): %r" % xclip_out("STRING"))
    targets = xclip_out("TARGETS").decode().split()
    for t in ("TARGETS", "UTF8_STRING", "STRING", "TEXT"):
        check(t in targets, "%s missing from TARGETS %r" % (t, targets))
    # The owner keeps answering.
    check(s.clipboard_read() == "alpha\nbeta\ncaf\u00e9".encode(), "second read differs")

    # Paste from another program, one line per row, then apply.
    s.clipboard_write(b"one\ntwo\nthree")
    s.key("ctrl+a")
    s.key("ctrl+v")
    s.click(*APPLY)
    expected = {"one.txt": "contents of alpha.txt", "two.txt": "contents of beta.txt",
                "three.txt": "contents of caf\u00e9.txt"}
    s.expect_files(folder, expected)

    # More than a megabyte in: xclip sends it by INCR. A paste adds at most
    # 4096 bytes at a selection, so each row keeps the start of its line; the
    # third row's line starts past 1.2 MB, so the whole transfer was read.
    lines = [(c * 600000) for c in ("k", "l", "m")]
    s.clipboard_write("\n".join(lines).encode())
    s.key("ctrl+a")
    s.key("ctrl+v")
    kept = "\n".join(line[:4096] for line in lines).encode()
    s.wait_for(lambda: copy_rows(s) == kept,
               lambda: "large paste came back with %d bytes instead of %d" % (len(s.clipboard_read() or b""), len(kept)))

    # Pasting from an owner that never answers gives up after about a second;
    # the keys typed meanwhile are handled afterwards.
    owner = s.spawn([sys.executable, "-c", SILENT_OWNER], stdout=subprocess.PIPE, text=True)
    check(owner.stdout.readline().strip() == "owner", "the silent owner did not start")
    start = time.time()
    s.key("ctrl+a")
    s.key("ctrl+v")
    s.type("Z")
    s.key("ctrl+a")
    s.key("ctrl+c")
    s.wait_for(lambda: s.clipboard_read() == b"Z\nZ\nZ",
               lambda: "after the silent owner: %r" % (s.clipboard_read() or b"")[:40])
    check(time.time() - start < 6, "the paste took %.1f s" % (time.time() - start))

    # More than a request holds out: 60 rows of 4096 bytes go to xclip by INCR.
    more = s.make_files("more", ["m%02d.txt" % i for i in range(57)])
    s.drag_files([os.path.join(more, "m%02d.txt" % i) for i in range(57)], *EDITOR)
    s.move(*NEUTRAL)
    rows = [(chr(ord("a") + i % 26) * 4096) for i in range(60)]
    big = "\n".join(rows).encode()
    s.clipboard_write(big)
    s.key("ctrl+a")
    s.key("ctrl+v")
    s.wait_for(lambda: copy_rows(s) == big,
               lambda: "large text came back with %d bytes instead of %d" % (len(s.clipboard_read() or b""), len(big)))


run(test)
