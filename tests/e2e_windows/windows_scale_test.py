#!/usr/bin/env python3
"""Tarnwick.exe under Wine with the DPI set to 144 in Wine's registry (as the
Windows display settings set it): the window is twice the default size, its
pixels are the headless program's 1x picture with every pixel a 2 x 2 block,
and clicks at the doubled places press the buttons there (a rename lands on
disk). --scale 1 keeps it at 1x whatever the DPI. The DPI is put back after."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import APPLY, CLOSE, NEUTRAL, UPPER_CASE, check, run, wine_env  # noqa: E402

DESKTOP = r"HKCU\Control Panel\Desktop"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def set_dpi(dpi):
    env = dict(os.environ, **wine_env())
    if dpi:
        args = ["wine", "reg", "add", DESKTOP, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"]
    else:
        args = ["wine", "reg", "delete", DESKTOP, "/v", "LogPixels", "/f"]
    subprocess.run(args, env=env, timeout=60, capture_output=True)
    # A new DPI holds for processes started after the server has it.
    subprocess.run(["wineserver", "-k"], env=env, timeout=30, capture_output=True)


def doubled(image):
    width, height, rgb = image
    rows = []
    for y in range(height):
        line = rgb[y * width * 3:(y + 1) * width * 3]
        wide = b"".join(line[i:i + 3] * 2 for i in range(0, len(line), 3))
        rows += [wide, wide]
    return width * 2, height * 2, b"".join(rows)


def at2(point):
    return point[0] * 2, point[1] * 2


def test(s):
    names = ["beta.txt", "alpha.txt"]
    folder = s.make_files("files", names)
    set_dpi(144)
    try:
        s.start_program(args=[windows_path(os.path.join(folder, "*.txt"))])
        s.move(*at2(NEUTRAL))
        _, _, w, h = s.geometry()
        check((w, h) == (1500, 1000), "window of %dx%d at 144 DPI" % (w, h))
        folder2 = s.make_files("files2", names)
        # The pattern brings the files in Explorer's order: alpha, then beta.
        given = " ".join('"%s"' % os.path.join(folder2, n) for n in ("alpha.txt", "beta.txt"))
        s.expect_pixels(doubled(s.headless_shot(["screen 1920 1080", "args " + given, "move %d %d" % NEUTRAL])))
        s.key("ctrl+a")
        s.click(*at2(UPPER_CASE))
        s.click(*at2(APPLY))
        s.move(*at2(NEUTRAL))
        s.expect_files(folder, {"ALPHA.txt": "contents of alpha.txt", "BETA.txt": "contents of beta.txt"})
        s.click_last(*at2(CLOSE))  # the close button, at its doubled place
        s.wait_for_exit()
        s.start_program(folder="app1", args=["--scale", "1", windows_path(os.path.join(folder2, "alpha.txt"))])
        _, _, w, h = s.geometry()
        check((w, h) == (750, 500), "window of %dx%d with --scale 1 at 144 DPI" % (w, h))
    finally:
        set_dpi(0)


run(test)
