#!/usr/bin/env python3
"""Without an X display the program says so in one line and exits with
status 1: DISPLAY unset, and DISPLAY naming a server that is not there."""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    build_dir = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="tarnwick-nodisplay-")
    failures = []
    try:
        exe = os.path.join(folder, "tarnwick")
        shutil.copy2(os.path.join(build_dir, "tarnwick"), exe)
        for display in (None, ":987"):
            env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
            if display:
                env["DISPLAY"] = display
            r = subprocess.run([exe], env=env, capture_output=True, text=True, timeout=20)
            lines = (r.stdout + r.stderr).splitlines()
            if r.returncode != 1 or len(lines) != 1 or "needs an X display" not in lines[0]:
                failures.append("DISPLAY=%s: status %s, output %r" % (display, r.returncode, lines))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if failures:
        print("FAILED: " + "; ".join(failures))
        sys.exit(1)
    print("passed")


main()
