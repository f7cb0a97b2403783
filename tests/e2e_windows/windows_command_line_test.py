#!/usr/bin/env python3
"""Tarnwick.exe under Wine takes its command line (read as UTF-16 and turned
into UTF-8): --help and --version print and end with 0, an unknown option
ends with 2 and one line on standard error, and files given as a relative
path, a Windows path with backslashes and a wildcard pattern (expanded by the
program, as cmd and Explorer leave that to it) become rows in the order given
(a pattern that matches nothing is skipped and counted) and look as the
headless program shows the same files; Ctrl+Insert copies, Shift+Insert pastes,
and the names are renamed on disk."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import APPLY, NEUTRAL, UPPER_CASE, check, run, wine_env  # noqa: E402


def windows_path(path):
    """Wine's drive Z: is the Linux root."""
    return "Z:" + path.replace("/", "\\")


def run_quiet(s, *args):
    exe = os.path.join(s.tmp, "cli", "Tarnwick.exe")
    os.makedirs(os.path.dirname(exe), exist_ok=True)
    if not os.path.exists(exe):
        import shutil
        shutil.copy2(s.exe, exe)
    env = dict(os.environ, **wine_env())
    return subprocess.run(["wine", exe, *args], capture_output=True, timeout=60, env=env, cwd=s.tmp)


def test(s):
    r = run_quiet(s, "--help")
    check(r.returncode == 0, "--help ended with %d" % r.returncode)
    check(b"Usage: tarnwick [OPTION]... [FILE]..." in r.stdout, "--help printed %r" % r.stdout)
    r = run_quiet(s, "--version")
    check(r.returncode == 0 and r.stdout.startswith(b"tarnwick "), "--version: %d %r" % (r.returncode, r.stdout))
    r = run_quiet(s, "--no-such-option")
    check(r.returncode == 2, "an unknown option ended with %d" % r.returncode)
    check(r.stderr.count(b"\n") == 1 and b"unknown option --no-such-option" in r.stderr,
          "standard error: %r" % r.stderr)

    names = ["beta.txt", "alpha.txt", "caf\u00e9.txt"]
    folder = s.make_files("files", names)
    args = [os.path.join("files", "beta.txt"), windows_path(os.path.join(folder, "alpha.txt")),
            windows_path(os.path.join(folder, "*.png")), windows_path(os.path.join(folder, "C?F*.TXT"))]
    s.start_program(args=args)
    s.move(*NEUTRAL)

    folder2 = s.make_files("files2", names)
    # On Linux the shell expands patterns: the headless program is given what
    # they stand for (nothing for "*.png", so a missing name).
    given = " ".join('"%s"' % p for p in [os.path.join(folder2, "beta.txt"), os.path.join(folder2, "alpha.txt"),
                                          os.path.join(folder2, "missing.png"), os.path.join(folder2, "caf\u00e9.txt")])
    s.expect_pixels(s.headless_shot(["screen 1920 1080", "args " + given, "move %d %d" % NEUTRAL]))

    s.key("ctrl+a")
    s.key("ctrl+Insert")
    s.expect_clipboard("beta\nalpha\ncaf\u00e9".encode(), "Ctrl+Insert copied")
    s.clipboard_write(b"one\ntwo\nthree")
    s.key("shift+Insert")
    s.key("ctrl+a")
    s.click(*UPPER_CASE)
    s.click(*APPLY)
    s.move(*NEUTRAL)
    expected = {"ONE.txt": "contents of beta.txt", "TWO.txt": "contents of alpha.txt",
                "THREE.txt": "contents of caf\u00e9.txt"}
    s.wait_for(lambda: s.folder_contents(folder) == expected,
               lambda: "files on disk: %r" % s.folder_contents(folder))

    s.log.flush()
    with open(os.path.join(s.tmp, "program.log"), encoding="utf-8", errors="replace") as f:
        log = f.read()
    check("tarnwick: skipped 1 path that is not a regular file" in log, "standard output: %r" % log)


run(test)
