#!/usr/bin/env python3
"""Runs one tarnwick-headless script in a fresh folder and checks the outcome.

usage: run_script.py RUNNER SCRIPT

The script may carry checks in comment lines starting with "#!" (the runner
itself ignores every comment); $DIR stands for the fresh folder (no trailing /) everywhere:
  #! file NAME [CONTENT]   create a file before the run (content defaults to NAME;
                           shell quoting, so "a name with spaces" works)
  #! status N              expected exit status (default 0)
  #! files NAME...         the folder must hold exactly these names afterwards
  #! content NAME TEXT     the file must hold exactly TEXT
  #! stdout LINE           this exact line must appear on standard output
  #! quiet                 standard output must be empty
  #! no-stdout LINE        this exact line must not appear
  #! stderr TEXT           standard error must contain TEXT
  #! png NAME W H          NAME must be a PNG image of W x H pixels
  #! byte NAME OFFSET N    byte OFFSET of file NAME must be N (NAME $CONFIG/...: in the config folder)
  #! no-file PATH          nothing may be at PATH afterwards (relative to the folder)
  #! stdin TEXT            standard input of the run (Python escapes: \\0 is a 0 byte)
  #! dir NAME              create a folder before the run
  #! fifo NAME             create a FIFO before the run
  #! link NAME TARGET      create a symbolic link NAME to TARGET before the run

The run's current folder is the fresh folder, so relative paths name its files.
Its settings and state folders are fresh ones beside it (not in the user's home).
"""
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile


def main():
    runner, script = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="tarnwick-script-")
    home = tempfile.mkdtemp(prefix="tarnwick-home-")
    try:
        return run(runner, script, folder, home)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(home, ignore_errors=True)


def run(runner, script, folder, home):
    with open(script, encoding="utf-8") as f:
        text = f.read().replace("$DIR", folder)
    # Where the program keeps its settings when none sit beside it.
    config = home + "/config/tarnwick"
    text = text.replace("$CONFIG", config)
    folder += "/"
    checks = [line[2:].strip().split(" ", 1) for line in text.splitlines() if line.startswith("#!")]
    status = 0
    for name, *rest in checks:
        arg = rest[0] if rest else ""
        if name == "file":
            parts = shlex.split(arg)
            with open(folder + parts[0], "w", encoding="utf-8") as out:
                out.write(parts[1] if len(parts) > 1 else parts[0])
        elif name == "status":
            status = int(arg)
        elif name == "dir":
            os.mkdir(folder + arg)
        elif name == "fifo":
            os.mkfifo(folder + arg)
        elif name == "link":
            link, target = shlex.split(arg)
            os.symlink(target, folder + link)
    stdin = b""
    for name, *rest in checks:
        if name == "stdin":
            stdin += (rest[0] if rest else "").encode("utf-8").decode("unicode_escape").encode("latin-1")
    path = folder + "_script.txt"
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_STATE_HOME=home + "/state")
    done = subprocess.run([runner, path], input=stdin, capture_output=True, timeout=60, cwd=folder, env=env)
    done.stdout = done.stdout.decode("utf-8", "replace")
    done.stderr = done.stderr.decode("utf-8", "replace")
    os.remove(path)
    failures = []
    if done.returncode != status:
        failures.append(f"exit status {done.returncode}, wanted {status}")
    # Checks lose their trailing blanks when read; so do the lines they are compared with.
    out_lines = [line.rstrip() for line in done.stdout.splitlines()]
    for name, *rest in checks:
        arg = rest[0] if rest else ""
        if name == "files":
            have = sorted(os.listdir(folder))
            want = sorted(arg.split())
            if have != want:
                failures.append(f"folder holds {have}, wanted {want}")
        elif name == "content":
            fname, _, want = arg.partition(" ")
            try:
                with open(folder + fname, encoding="utf-8") as f:
                    have = f.read()
            except OSError:
                have = "<missing>"
            if have != want:
                failures.append(f"{fname} holds {have!r}, wanted {want!r}")
        elif name == "no-file" and os.path.lexists(os.path.join(folder, arg)):
            failures.append(f"{arg} exists")
        elif name == "stdout" and arg not in out_lines:
            failures.append(f"no line {arg!r} on standard output")
        elif name == "quiet" and done.stdout:
            failures.append("standard output is not empty")
        elif name == "no-stdout" and arg in out_lines:
            failures.append(f"unwanted line {arg!r} on standard output")
        elif name == "stderr" and arg not in done.stderr:
            failures.append(f"standard error lacks {arg!r}")
        elif name == "png":
            fname, w, h = arg.split()
            try:
                with open(folder + fname, "rb") as f:
                    head = f.read(24)
            except OSError:
                head = b""
            if head[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", head[16:24]) != (int(w), int(h)):
                failures.append(f"{fname} is not a {w} x {h} PNG image")
        elif name == "byte":
            fname, offset, want = arg.split()
            try:
                with open(os.path.join(folder, fname), "rb") as f:
                    data = f.read()
            except OSError:
                data = b""
            if len(data) <= int(offset) or data[int(offset)] != int(want):
                failures.append(f"byte {offset} of {fname} is not {want}")
    if failures:
        print(f"{script}:")
        for f in failures:
            print("  " + f)
        print("--- stdout\n" + done.stdout + "--- stderr\n" + done.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
