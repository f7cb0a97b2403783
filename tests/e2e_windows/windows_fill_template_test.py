#!/usr/bin/env python3
"""Both builds give the same names: the same files, the same regex search and
the same fill template (groups, case escapes, a counter, the name and the
extension, the EXIF date and camera of a JPEG the test writes) are applied by
Tarnwick.exe under Wine and by the Linux tarnwick-headless; the folders must
then hold byte-identical names."""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import EDITOR, NEUTRAL, ROW_END, check, run  # noqa: E402

NAMES = ["The_Daily_Herald_Tue__Feb_13__1905_.jpg", "The_Daily_Herald_Wed__Mar_01__1906_.jpg",
         "Scan_7 of_the_Herald.pdf", "\u00c4rger_im_B\u00fcro_12.txt", "other.jpg", "DSC_0042_x.jpg"]
PATTERN = r"^([^_]+)_([^_ ]+)[_ ](.*?)_*(\d*)$"
TEMPLATE = r"{n:1:1:3}-\U$2\E-\l$1 $4 ({ext}) ${3}{exif.date:%Y%m%d_%H%M%S}{exif.model}"


def jpeg(model, date):
    """A JPEG of markers only, with an EXIF block: a model in IFD0, the date taken in the EXIF IFD."""
    m, d = model.encode() + b"\0", date.encode() + b"\0"
    model_at = 8 + 2 + 2 * 12 + 4
    exif_at = model_at + len(m)
    tiff = b"II" + struct.pack("<HI", 42, 8) + struct.pack("<H", 2)
    tiff += struct.pack("<HHII", 0x0110, 2, len(m), model_at) + struct.pack("<HHII", 0x8769, 4, 1, exif_at)
    tiff += struct.pack("<I", 0) + m + struct.pack("<H", 1)
    tiff += struct.pack("<HHII", 0x9003, 2, len(d), exif_at + 2 + 12 + 4) + struct.pack("<I", 0) + d
    app1 = b"Exif\0\0" + tiff
    return b"\xff\xd8\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + b"\xff\xda\x00\x02\x11\x22\xff\xd9"


def make(s, folder):
    path = s.make_files(folder, NAMES)
    with open(os.path.join(path, "DSC_0042_x.jpg"), "wb") as f:
        f.write(jpeg("Cam 9", "2021:07:04 10:11:12"))
    return path


def headless_names(s):
    """The names the Linux build gives: a script of the same keys."""
    folder = make(s, "linux")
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
    folder = make(s, "files")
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
