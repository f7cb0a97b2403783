#!/usr/bin/env python3
"""x11_screenshot.py - a PNG of the X display (or of one window) for a person
to look at: scripts/x11_screenshot.py OUT.png [WINDOW_ID]

Reads the screen with xwd (x11-apps), so it needs no image tools beyond what
the end-to-end tests use. DISPLAY says which display.
"""
import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from x11_harness import parse_xwd  # noqa: E402


def write_png(path, width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    stride = width * 3
    raw = b"".join(b"\x00" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    target = ["-id", sys.argv[2]] if len(sys.argv) == 3 else ["-root"]
    data = subprocess.run(["xwd", "-silent"] + target, check=True, capture_output=True, timeout=20).stdout
    width, height, rgb = parse_xwd(data)
    write_png(sys.argv[1], width, height, rgb)
    print("%s: %d x %d" % (sys.argv[1], width, height))
    return 0


if __name__ == "__main__":
    sys.exit(main())
