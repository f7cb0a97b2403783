#!/usr/bin/env python3
"""The pointer's shape in the real program follows what is under it: the
arrow over nothing, the hand over a button, the text beam over the search
field and the sizing arrow over the right edge. Shapes are read back from the
server with XFixes, so what is checked is what the user sees."""
import ctypes
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import check, run  # noqa: E402

NEUTRAL, BUTTON, SEARCH, RIGHT_EDGE = (700, 450), (350, 56), (580, 82), (745, 250)


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class Cursors:
    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xfixes = ctypes.CDLL("libXfixes.so.3")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
        self.xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        check(self.display, "cannot open the display")

    def shape(self):
        """Size, hot spot and pixels of the pointer now on the screen."""
        image = self.xfixes.XFixesGetCursorImage(self.display)
        check(image, "XFixes gave no cursor image")
        c = image.contents
        pixels = tuple(c.pixels[i] & 0xFFFFFFFF for i in range(c.width * c.height))
        shape = (c.width, c.height, c.xhot, c.yhot, pixels)
        self.x11.XFree(image)
        return shape

    def close(self):
        self.x11.XCloseDisplay(self.display)


def test(s):
    cursors = Cursors()
    try:
        s.start_program()
        shapes = {}
        for name, point in (("arrow", NEUTRAL), ("hand", BUTTON), ("beam", SEARCH), ("size", RIGHT_EDGE)):
            s.move(*point)
            s.move(point[0] + 1, point[1])  # the program sets the shape in the frame after a move
            shapes[name] = cursors.shape()
        distinct = set(shapes.values())
        check(len(distinct) == 4, "some shapes are the same: %r" % sorted(
            n for n in shapes for m in shapes if n != m and shapes[n] == shapes[m]))
        s.move(*NEUTRAL)
        s.move(NEUTRAL[0] + 1, NEUTRAL[1])
        check(cursors.shape() == shapes["arrow"], "back over nothing, the arrow did not return")
    finally:
        cursors.close()


run(test)
