#!/usr/bin/env python3
"""Tarnwick.exe under Wine keeps its settings file next to the program when one
is there, even when the program's path is longer than 260 units, and in
%LOCALAPPDATA%\Tarnwick\ when none is; a program named with PORTABLE writes none. A restart shows the saved state exactly as the headless
program does when it starts from the same file."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import CLOSE, NEUTRAL, SORT_OLD_NAME, check, run  # noqa: E402

STATE = "_tarnwick.state"


def local_state_files():
    """The settings files in the Wine user's %LOCALAPPDATA%\Tarnwick\."""
    users = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users")
    found = []
    for user in sorted(os.listdir(users)) if os.path.isdir(users) else []:
        path = os.path.join(users, user, "AppData", "Local", "Tarnwick", STATE)
        if os.path.exists(path):
            found.append(path)
    return found


def all_state_files(root):
    return sorted(os.path.relpath(os.path.join(d, f), root)
                  for d, _, files in os.walk(root) for f in files if f == STATE)


def test(s):
    # The prefix outlives one test: start without a local settings file.
    for path in local_state_files():
        os.remove(path)
    # A folder chain that makes the program's own path far longer than 260 units.
    deep = os.path.join(*["folder-%d-%s" % (i, "x" * 50) for i in range(6)])
    app = s.start_program(folder=os.path.join("app", deep))
    check(len(os.path.join(app, "Tarnwick.exe")) > 300, "the path is not long enough")
    s.click(*SORT_OLD_NAME)
    s.move(*NEUTRAL)
    s.click_last(*CLOSE)
    check(s.wait_for_exit() == 0, "the close button did not end the program with status 0")
    check(all_state_files(s.tmp) == [os.path.join("app", deep, STATE)],
          "settings files: %r" % all_state_files(s.tmp))
    with open(os.path.join(app, STATE), "rb") as f:
        saved = f.read()
    check(len(saved) == 26, "the settings file has %d bytes" % len(saved))

    # Started again, the program shows the saved sort order; so does the
    # headless program reading a copy of the same file.
    s.start_program(folder=os.path.join("app", deep))
    s.move(*NEUTRAL)
    headless_dir = os.path.join(s.tmp, "headless")
    os.makedirs(headless_dir, exist_ok=True)
    shutil.copy2(os.path.join(app, STATE), os.path.join(headless_dir, STATE))
    s.expect_pixels(s.headless_shot(["screen 1920 1080", "move %d %d" % NEUTRAL]))
    s.close_window()  # the window manager's close command
    check(s.wait_for_exit() == 0, "closing the window did not end the program with status 0")

    # In portable mode the same change writes nothing anywhere.
    s.start_program(name="Tarnwick-Portable.exe", folder="portable", beside=False)
    s.click(*SORT_OLD_NAME)
    s.move(*NEUTRAL)
    s.click_last(*CLOSE)
    check(s.wait_for_exit() == 0, "the portable program did not end with status 0")
    check(all_state_files(s.tmp) == [os.path.join("app", deep, STATE), os.path.join("headless", STATE)],
          "settings files after the portable run: %r" % all_state_files(s.tmp))
    check(local_state_files() == [], "the portable run wrote %r" % local_state_files())

    # Without a file beside it, the program keeps its settings in the user's
    # local application data folder, made on the way.
    s.start_program(folder="installed", beside=False)
    s.click(*SORT_OLD_NAME)
    s.move(*NEUTRAL)
    s.click_last(*CLOSE)
    check(s.wait_for_exit() == 0, "the installed program did not end with status 0")
    check(not os.path.exists(os.path.join(s.tmp, "installed", STATE)), "a settings file beside the program")
    check(len(local_state_files()) == 1, "settings in the local folder: %r" % local_state_files())
    with open(local_state_files()[0], "rb") as f:
        check(f.read()[19] == 1, "the local settings file does not hold the sort order")
    os.remove(local_state_files()[0])  # later tests start from the defaults


run(test)
