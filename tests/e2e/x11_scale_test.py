#!/usr/bin/env python3
"""The real program at a scale of 2, forced with --scale 2 and chosen from
GDK_SCALE: the window is twice its logical size, its pixels are the headless
program's 1x picture of the same command line with every pixel a 2 x 2 block,
and the pointer is read in logical pixels (a click on a button's doubled
place presses that button, a rename works on disk)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import check, compare_pixels, run  # noqa: E402

UPPER_CASE = (137, 128)   # logical points of the default 750 x 500 window
APPLY = (350, 56)
NEUTRAL = (700, 450)


def doubled(image):
    """The image with every pixel a 2 x 2 block."""
    width, height, rgb = image
    rows = []
    for y in range(height):
        line = rgb[y * width * 3:(y + 1) * width * 3]
        wide = b"".join(line[i:i + 3] * 2 for i in range(0, len(line), 3))
        rows.append(wide)
        rows.append(wide)
    return width * 2, height * 2, b"".join(rows)


def at2(point):
    return point[0] * 2, point[1] * 2


def test(s):
    names = ["b.txt", "a.txt"]
    folder = s.make_files("files", names)
    paths = [os.path.join(folder, n) for n in names]
    s.start_program(args=["--scale", "2", *paths])
    s.move(*at2(NEUTRAL))
    _, _, w, h = s.geometry()
    check((w, h) == (1500, 1000), "window of %dx%d at --scale 2" % (w, h))
    folder2 = s.make_files("files2", names)
    given = " ".join('"%s"' % os.path.join(folder2, n) for n in names)
    expected = doubled(s.headless_shot(["args " + given, "move %d %d" % NEUTRAL]))
    s.expect_pixels(expected)

    s.key("ctrl+a")
    s.click(*at2(UPPER_CASE))
    s.click(*at2(APPLY))
    s.expect_files(folder, {"B.txt": "contents of b.txt", "A.txt": "contents of a.txt"})
    s.close_window()
    s.program.wait(timeout=10)

    # GDK_SCALE, as desktops set it for programs of every toolkit.
    os.environ["GDK_SCALE"] = "2"
    try:
        s.start_program(args=[os.path.join(folder2, "a.txt")])
    finally:
        del os.environ["GDK_SCALE"]
    _, _, w, h = s.geometry()
    check((w, h) == (1500, 1000), "window of %dx%d with GDK_SCALE=2" % (w, h))


run(test)
