#!/usr/bin/env python3
"""The desktop entry as a file manager uses it: GIO lists the program for the
common kinds of files, and launching the entry with files (a name with a space
and one outside ASCII) expands %F into their paths, so the real program opens
with those files as rows, exactly as the headless program shows the same
command line, and renames them on disk."""
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import Failure, check, run  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ENTRY = os.path.join(os.path.dirname(os.path.dirname(HERE)), "os", "linux", "tarnwick.desktop")
APPLY = (350, 56)
NEUTRAL = (700, 450)


class Launched:
    """A child the test made through GIO, with the few calls the session makes."""

    def __init__(self, pid):
        self.pid = pid
        self.returncode = None

    def poll(self):
        if self.returncode is None:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.returncode = os.waitstatus_to_exitcode(status)
        return self.returncode

    def terminate(self):
        if self.poll() is None:
            os.kill(self.pid, signal.SIGTERM)

    def kill(self):
        if self.poll() is None:
            os.kill(self.pid, signal.SIGKILL)

    def wait(self, timeout=None):
        deadline = time.time() + (timeout or 10)
        while self.poll() is None:
            if time.time() > deadline:
                raise subprocess.TimeoutExpired("tarnwick", timeout)
            time.sleep(0.05)
        return self.returncode


def test(s):
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    # The entry as installed, its program the copy this test starts.
    app_dir = os.path.join(s.tmp, "app")
    os.makedirs(app_dir)
    exe = os.path.join(app_dir, "tarnwick")
    shutil.copy2(os.path.join(s.build_dir, "tarnwick"), exe)
    open(os.path.join(app_dir, "_tarnwick.state"), "wb").close()
    apps = os.path.join(s.tmp, "share", "applications")
    os.makedirs(apps)
    with open(ENTRY) as f:
        text = f.read()
    check("\nExec=tarnwick %F\n" in text, "the entry does not start tarnwick with %F")
    entry = os.path.join(apps, "tarnwick.desktop")
    with open(entry, "w") as f:
        f.write(text.replace("\nExec=tarnwick ", "\nExec=%s " % exe))

    # What "Open with" offers comes from the MIME types of the entries, through
    # the cache that installing a desktop entry updates.
    check(shutil.which("update-desktop-database") is not None, "update-desktop-database is missing")
    subprocess.run(["update-desktop-database", apps], check=True, timeout=30)
    probe = ("import sys\nfrom gi.repository import Gio\n"
             "for t in sys.argv[1:]:\n"
             "    print(t, 'tarnwick.desktop' in [a.get_id() for a in Gio.AppInfo.get_all_for_type(t)])\n")
    kinds = ["application/octet-stream", "text/plain", "text/x-csrc", "image/jpeg", "image/png", "audio/flac",
             "video/mp4", "application/pdf"]
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(s.tmp, "share"), XDG_DATA_DIRS="/usr/share")
    r = subprocess.run([sys.executable, "-c", probe] + kinds, capture_output=True, text=True, env=env, timeout=30)
    check(r.returncode == 0, "GIO probe failed: %s" % r.stderr)
    offered = dict(line.split() for line in r.stdout.splitlines())
    missing = [k for k in kinds if offered.get(k) != "True"]
    check(not missing, "not offered for %s" % missing)

    names = ["one photo.jpg", "caf\u00e9.txt"]
    folder = s.make_files("files", names)
    app = Gio.DesktopAppInfo.new_from_filename(entry)
    pids = []
    uris = [Gio.File.new_for_path(os.path.join(folder, n)).get_uri() for n in names]
    app.launch_uris_as_manager(uris, None, GLib.SpawnFlags.DO_NOT_REAP_CHILD, None, None,
                               lambda info, pid, data: pids.append(pid), None)
    check(len(pids) == 1, "GIO started %d programs" % len(pids))
    s.program = Launched(pids[0])
    s.procs.append(s.program)
    s.window = s.wait_for_window(pids[0])
    s.focus(s.window)
    s.move(*NEUTRAL)

    folder2 = s.make_files("files2", names)
    given = " ".join('"%s"' % os.path.join(folder2, n) for n in names)
    s.expect_pixels(s.headless_shot(["args " + given, "move %d %d" % NEUTRAL]))

    s.key("ctrl+a")
    s.type("renamed ")
    s.click(*APPLY)
    s.move(*NEUTRAL)
    s.expect_files(folder, {"renamed .jpg": "contents of one photo.jpg", "renamed .txt": "contents of caf\u00e9.txt"})


try:
    import gi  # noqa: F401
except ImportError:
    print("skipped: needs python3-gi")
    sys.exit(77)
run(test)
