#!/usr/bin/env python3
"""Both builds give the same names: the same files, the same regex search and
the same fill template (groups, case escapes, a counter, the name and the
extension) are applied by Tarnwick.exe under Wine and by the Linux
tarnwick-headless; the folders must then hold byte-identical names."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import EDITOR, NEUTRAL, ROW_END, check, run  # noqa: E402

NAMES = ["The_Daily_Herald_Tue__Feb_13__1905_.jpg", "The_Daily_Herald_Wed__Mar_01__1906_.jpg",
         "Scan_7 of_the_Herald.pdf", "\u00c4rger_im_B\u00fcro_12.txt", "other.jpg"]
PATTERN = r"^([^_]+)_([^_ ]+)[_ ](.*?)_*(\d*)$"
TEMPLATE = r"{n:1:1:3}-\U$2\E-\l$1 $4 ({ext}) ${3}"


def headless_names(s):
    """The names the Linux build gives: a script of the same keys."""
    folder = s.make_files("linux", NAMES)
    esc = lambda t: t.replace("\\", "\\\\")
    script = os.path.join(s.tmp, "fill.script")
    with open(script, "w", encoding="utf-8") as f:
        f.write("drop %s\n" % " ".join('"%s"' % os.path.join(folder, n) for n in NAMES))
        f.write("key alt+r\nkey ctrl+f\ntype %s\nkey enter\n" % esc(PATTERN))
        f.write("key ctrl+h\ntype %s\nkey enter\nkey ctrl+s\n" % esc(TEMPLATE))
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(s.tmp, "cfg"), XDG_STATE_HOME=os.path.join(s.tmp, "state"))
    subprocess.run([os.path.join(s.build_dir, "tarnwick-headless"), script], env=env, check=True,
                   stdout=subprocess.DEVNULL, timeout=60)
    return sorted(os.fsencode(n) for n in os.listdir(folder))


def test(s):
    want = headless_names(s)
    check(want != sorted(os.fsencode(n) for n in NAMES), "the Linux build renamed nothing: %r" % want)
    folder = s.make_files("files", NAMES)
    s.start_program()
    s.drag_files([os.path.join(folder, n) for n in NAMES], *EDITOR)
    s.move(*NEUTRAL)
    s.click(*ROW_END[0])
    s.key("alt+r")
    s.key("ctrl+f")
    s.type(PATTERN)
    s.key("Return")
    s.key("ctrl+h")
    s.type(TEMPLATE)
    s.key("Return")
    s.key("ctrl+s")
    s.wait_for(lambda: sorted(os.fsencode(n) for n in os.listdir(folder)) == want,
               lambda: "Windows: %r, Linux: %r" % (sorted(os.listdir(folder)), want))


run(test)
