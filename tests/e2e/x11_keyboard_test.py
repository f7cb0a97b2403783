#!/usr/bin/env python3
"""Typing into the real program through the X input method: editing keys,
Return (which the program refuses), characters outside the keyboard layout
(xdotool remaps a spare keycode for them), auto-repeat of a held key,
Ctrl+A on a key whose layout gives a Cyrillic letter, and a modifier released
while another window had the focus."""
import ctypes
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import GTK_ENV, HERE, SYSTEM_PYTHON, check, run  # noqa: E402

APPLY = (350, 56)
EDITOR = (400, 300)
NEUTRAL = (700, 450)


CYRILLIC_EF = 0x06C6
KEYCODE_A = 38  # the A key of a US keyboard, as the X server numbers it


class KeyRemap:
    """Gives one key a different KeySym for as long as the object lives, as a
    Cyrillic layout would; the old mapping is put back at the end."""

    def __init__(self, keycode, keysym):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        self.x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                                 ctypes.POINTER(ctypes.c_int)]
        self.x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                    ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        check(self.display, "cannot open the display")
        self.keycode = keycode
        per = ctypes.c_int()
        syms = self.x11.XGetKeyboardMapping(self.display, keycode, 1, ctypes.byref(per))
        self.saved = [syms[i] for i in range(per.value)]
        self.x11.XFree(syms)
        self._set([keysym] * len(self.saved))

    def _set(self, keysyms):
        array = (ctypes.c_ulong * len(keysyms))(*keysyms)
        self.x11.XChangeKeyboardMapping(self.display, self.keycode, len(keysyms), array, 1)
        self.x11.XSync(self.display, 0)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self._set(self.saved)
        self.x11.XCloseDisplay(self.display)
        return False


def test(s):
    folder = s.make_files("files", ["note.txt"])
    s.start_program()
    s.drag_files([os.path.join(folder, "note.txt")], *EDITOR)
    s.move(*NEUTRAL)

    s.key("ctrl+a")
    s.type("Abc")
    s.key("BackSpace")          # "Ab": BackSpace edits by its key, no character
    s.key("Left")
    s.key("Delete")             # "A": Delete neither, at the caret
    s.key("End")
    s.key("Return")             # the character 10 is refused by the name field
    s.type("\u00e9\u2192\u0444")  # é, an arrow and a Cyrillic letter: whole code points
    s.xdo("keydown", "x")
    time.sleep(1.5)             # past the server's auto-repeat delay
    s.xdo("keyup", "x")
    s.settle(0.3)
    s.click(*APPLY)

    s.wait_for(lambda: os.listdir(folder) != ["note.txt"], "the file was not renamed")
    names = os.listdir(folder)
    check(len(names) == 1, "files on disk: %r" % names)
    check(re.fullmatch("A\u00e9\u2192\u0444x{3,}\\.txt", names[0]) is not None,
          "renamed to %r; expected A, the three typed characters and a repeated x" % names[0])

    # Ctrl with the A key still selects everything when the layout makes it a
    # Cyrillic letter, and types no letter.
    with KeyRemap(KEYCODE_A, CYRILLIC_EF):
        s.settle(0.3)
        s.key("ctrl+Cyrillic_ef")
    s.settle(0.3)
    s.type("Q")
    s.click(*APPLY)
    s.wait_for(lambda: os.listdir(folder) == ["Q.txt"],
               lambda: "after Ctrl+A on a Cyrillic key: %r" % os.listdir(folder))

    # Shift goes down here and up in another window: coming back, it must not
    # be held any more, so Right moves the caret instead of selecting.
    other = s.spawn([SYSTEM_PYTHON, os.path.join(HERE, "drag_source.py"), "30", folder], stdout=subprocess.PIPE,
                    text=True, env=GTK_ENV)
    line = other.stdout.readline().split()
    check(len(line) == 2 and line[0] == "ready", "the other window did not open: %r" % line)
    s.focus(s.window)
    s.key("Home")
    s.xdo("keydown", "shift")
    s.settle(0.2)
    s.focus(line[1])
    s.xdo("keyup", "shift")
    s.settle(0.2)
    s.focus(s.window)
    s.key("Right")
    s.type("Z")
    s.click(*APPLY)
    s.wait_for(lambda: os.listdir(folder) == ["QZ.txt"],
               lambda: "after Shift was released elsewhere: %r" % os.listdir(folder))


run(test)
