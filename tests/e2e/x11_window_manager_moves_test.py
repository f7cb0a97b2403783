#!/usr/bin/env python3
"""The window manager moves and resizes the real program (openbox, through
xdotool and through its own Alt-drag): clicks then hit what the user sees, the
frame is painted whole at the new size (pixels equal to the headless program
after the same steps), the new geometry is saved; Ctrl+Shift+drag cuts from
the selections while openbox keeps Alt+drag; maximized and fullscreen reach
_NET_WM_STATE; a double click on the title bar maximizes and restores; and a
maximize or restore by the window manager itself is followed."""
import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import check, run  # noqa: E402

# openbox as most desktops bind it: Alt+drag moves the window the pointer is over.
ALT_DRAG_MOVES = ('<context name="Frame">'
                  '<mousebind button="A-Left" action="Press"><action name="Focus"/></mousebind>'
                  '<mousebind button="A-Left" action="Drag"><action name="Move"/></mousebind>'
                  '</context>'
                  '<context name="Client">'
                  '<mousebind button="Left" action="Press"><action name="Focus"/></mousebind>'
                  '</context>')

EDITOR = (400, 300)   # the drop point, inside the editor of the 750 x 500 window
UPPER = (150, 127)    # "UPPER CASE" in the 750- and in the 1000-wide window
APPLY = (350, 56)     # "Apply changes", both widths
TITLE = (300, 15)     # the move area
NEUTRAL = (950, 690)  # below the rows of the 1000 x 700 window
# Ctrl+Shift+drag from column 1 of the first row to column 3 of the third (1000 x 700 window).
CUT_FROM, CUT_TO = (421, 190), (441, 226)


def saved_rect(s):
    with open(os.path.join(s.tmp, "app", "_tarnwick.state"), "rb") as f:
        data = f.read()
    return struct.unpack("<4i", data[2:18]), data[18]


def button(width, from_right):
    return (width - from_right, 19)


def headless_shot(s, names, steps):
    """The headless program's pixels after the steps, with "DROP" dropping a
    fresh copy of the files (each run renames its own)."""
    headless_shot.runs = getattr(headless_shot, "runs", 0) + 1
    folder = s.make_files("headless-files-%d" % headless_shot.runs, names)
    drop = "drop " + " ".join('"%s"' % os.path.join(folder, n) for n in names)
    return s.headless_shot([drop if line == "DROP" else line for line in steps], fresh=True)


def test(s):
    s.start_openbox(ALT_DRAG_MOVES)
    names = ["alpha.txt", "beta one.txt", "gamma%.txt"]
    folder = s.make_files("files", names)
    w = s.start_program()
    hints = s.xprop("WM_NORMAL_HINTS")
    check("minimum size: 250 by 40" in hints, "no minimum size in WM_NORMAL_HINTS: %s" % hints)
    s.drag_files([os.path.join(folder, n) for n in names], *EDITOR)

    # The window manager moves and sizes the window, as a tiling key would.
    s.xdo("windowmove", w, 200, 150)
    s.xdo("windowsize", w, 1000, 700)
    s.wait_for(lambda: s.geometry() == (200, 150, 1000, 700), lambda: "geometry %r" % (s.geometry(),))
    s.settle(0.3)
    s.move(*NEUTRAL)
    steps = ["workarea 0 0 1920 1080", "move %d %d" % EDITOR, "DROP", "wmrect 200 150 1000 700",
             "move %d %d" % NEUTRAL]
    s.expect_pixels(headless_shot(s, names, steps))
    s.wait_for(lambda: saved_rect(s)[0] == (200, 150, 1000, 700),
               lambda: "the new geometry was not saved: %r" % (saved_rect(s),))

    # Clicks land where the user sees the buttons.
    s.key("ctrl+a")
    s.click(*UPPER)
    s.click(*APPLY)
    s.expect_files(folder, {"ALPHA.txt": "contents of alpha.txt", "BETA ONE.txt": "contents of beta one.txt",
                            "GAMMA%.txt": "contents of gamma%.txt"})
    steps += ["key ctrl+a", "click %d %d" % UPPER, "click %d %d" % APPLY]

    # openbox takes Alt+drag over the names for moving the window ...
    s.move(*EDITOR)
    s.xdo("keydown", "alt")
    s.xdo("mousedown", "1")
    for step in range(1, 11):
        s.xdo("mousemove", "--window", "root", 200 + EDITOR[0] + 10 * step, 150 + EDITOR[1] + 5 * step)
        time.sleep(0.05)
    s.xdo("mouseup", "1")
    s.xdo("keyup", "alt")
    s.wait_for(lambda: s.geometry() == (300, 200, 1000, 700), lambda: "Alt-drag: geometry %r" % (s.geometry(),))
    s.settle(0.3)
    steps += ["move %d %d" % EDITOR, "keydown alt", "wmrect 300 200 1000 700", "keyup alt"]
    # ... and Ctrl+Shift+drag cuts from the selections instead.
    s.key("ctrl+a")
    s.move(*CUT_FROM)
    s.xdo("keydown", "ctrl", "keydown", "shift", "mousedown", "1")
    for step in range(1, 6):
        s.xdo("mousemove", "--window", w, CUT_FROM[0] + (CUT_TO[0] - CUT_FROM[0]) * step // 5,
              CUT_FROM[1] + (CUT_TO[1] - CUT_FROM[1]) * step // 5)
        time.sleep(0.05)
    s.xdo("mouseup", "1", "keyup", "shift", "keyup", "ctrl")
    s.settle()
    s.type("_")
    s.click(*APPLY)
    s.expect_files(folder, {"_LP_.txt": "contents of alpha.txt", "_ET_.txt": "contents of beta one.txt",
                            "_AM_.txt": "contents of gamma%.txt"})
    s.move(*NEUTRAL)
    steps += ["key ctrl+a", "keydown ctrl", "keydown shift", "drag %d %d %d %d" % (CUT_FROM + CUT_TO),
              "keyup shift", "keyup ctrl", "type _", "click %d %d" % APPLY, "move %d %d" % NEUTRAL]
    s.expect_pixels(headless_shot(s, names, steps))
    check(saved_rect(s)[0] == (300, 200, 1000, 700), "the Alt-drag move was not saved: %r" % (saved_rect(s),))

    # A double click on the title bar maximizes, and the window manager is told.
    def states():
        return s.xprop("_NET_WM_STATE")

    s.move(*TITLE)
    s.xdo("click", "--repeat", "2", "--delay", "80", "1")
    s.wait_for(lambda: s.geometry() == (0, 0, 1920, 1080), lambda: "not maximized: %r" % (s.geometry(),))
    s.wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in states() and "_NET_WM_STATE_MAXIMIZED_HORZ" in states(),
               lambda: "maximized is not in %s" % states())
    check(saved_rect(s) == ((300, 200, 1000, 700), 1), "maximized: settings %r" % (saved_rect(s),))
    s.move(*TITLE)
    s.xdo("click", "--repeat", "2", "--delay", "80", "1")
    s.wait_for(lambda: s.geometry() == (300, 200, 1000, 700), lambda: "not restored: %r" % (s.geometry(),))
    s.wait_for(lambda: "MAXIMIZED" not in states(), lambda: "still maximized: %s" % states())

    # Fullscreen through its button, and back through the windowed button.
    s.click(*button(1000, 62))
    s.wait_for(lambda: s.geometry() == (0, 0, 1920, 1080), lambda: "not fullscreen: %r" % (s.geometry(),))
    s.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in states(), lambda: "fullscreen is not in %s" % states())
    s.click(*button(1920, 124))
    s.wait_for(lambda: s.geometry() == (300, 200, 1000, 700), lambda: "not windowed: %r" % (s.geometry(),))
    s.wait_for(lambda: "FULLSCREEN" not in states(), lambda: "still fullscreen: %s" % states())
    s.move(*NEUTRAL)
    steps += ["move %d %d" % TITLE, "doubleclick %d %d" % TITLE, "move %d %d" % TITLE, "doubleclick %d %d" % TITLE,
              "click %d %d" % button(1000, 62), "click %d %d" % button(1920, 124), "move %d %d" % NEUTRAL]
    s.expect_pixels(headless_shot(s, names, steps))

    # The window manager maximizes the window itself (its keys, a panel's
    # menu): the program's mode follows, and its own windowed button goes back
    # to the place the user had.
    def wm_state(action):
        r = subprocess.run([os.path.join(s.build_dir, "tarnwick-x11-peer"), "wm-state", action, "maximized", w],
                           capture_output=True, text=True, timeout=10)
        check(r.returncode == 0, "the peer could not send the state: %s" % r.stderr)

    wm_state("add")
    s.wait_for(lambda: s.geometry() == (0, 0, 1920, 1080), lambda: "not maximized by openbox: %r" % (s.geometry(),))
    s.wait_for(lambda: saved_rect(s) == ((300, 200, 1000, 700), 1), lambda: "settings %r" % (saved_rect(s),))
    s.move(1900, 1000)
    s.expect_pixels(headless_shot(s, names, steps + ["wmstate maximized", "wmrect 0 0 1920 1080", "move 1900 1000"]))
    s.click(*button(1920, 124))
    s.wait_for(lambda: s.geometry() == (300, 200, 1000, 700), lambda: "not windowed: %r" % (s.geometry(),))
    s.wait_for(lambda: "MAXIMIZED" not in states(), lambda: "still maximized: %s" % states())
    # And it restores what the program maximized: windowed again.
    s.click(*button(1000, 93))
    s.wait_for(lambda: s.geometry() == (0, 0, 1920, 1080), lambda: "not maximized: %r" % (s.geometry(),))
    s.settle(0.3)
    wm_state("remove")
    s.wait_for(lambda: s.geometry() == (300, 200, 1000, 700), lambda: "not restored by openbox: %r" % (s.geometry(),))
    s.wait_for(lambda: saved_rect(s) == ((300, 200, 1000, 700), 0), lambda: "settings %r" % (saved_rect(s),))
    s.move(*NEUTRAL)
    steps += ["wmstate maximized", "wmrect 0 0 1920 1080", "click %d %d" % button(1920, 124),
              "click %d %d" % button(1000, 93), "wmstate normal", "wmrect 300 200 1000 700", "move %d %d" % NEUTRAL]
    s.expect_pixels(headless_shot(s, names, steps))


run(test)
