#!/usr/bin/env python3
"""`cmake --install` of the X11 program into a temporary prefix: the program,
its desktop entry (files handed over by a file manager, offered for any
file, valid for desktop-file-validate when that is installed), and the
application icon as square PNG files."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import parse_png  # noqa: E402


def main():
    build_dir = sys.argv[1]
    prefix = tempfile.mkdtemp(prefix="tarnwick-install-")
    try:
        r = subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], capture_output=True, text=True,
                           timeout=60)
        assert r.returncode == 0, r.stderr
        exe = os.path.join(prefix, "bin", "tarnwick")
        assert os.access(exe, os.X_OK), "bin/tarnwick is missing or not executable"

        with open(os.path.join(prefix, "share", "applications", "tarnwick.desktop")) as f:
            lines = f.read().splitlines()
        assert lines[0] == "[Desktop Entry]", lines[0]
        entry = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
        for key, value in (("Type", "Application"), ("Name", "Tarnwick"), ("Exec", "tarnwick %F"),
                           ("Icon", "tarnwick"), ("StartupWMClass", "Tarnwick")):
            assert entry.get(key) == value, "%s=%r" % (key, entry.get(key))
        # Every file type derives from application/octet-stream, so "Open with"
        # offers the program for any file; the common kinds are named too.
        types = entry.get("MimeType", "").split(";")
        assert types[-1] == "", "MimeType does not end with ';'"
        for t in ("application/octet-stream", "text/plain", "image/jpeg", "audio/mpeg", "video/mp4",
                  "application/pdf"):
            assert t in types, "%s missing from MimeType" % t
        assert all("/" in t and "*" not in t for t in types[:-1]), "MimeType %r" % types
        if shutil.which("desktop-file-validate"):
            v = subprocess.run(["desktop-file-validate", os.path.join(prefix, "share", "applications",
                                                                      "tarnwick.desktop")],
                               capture_output=True, text=True, timeout=30)
            assert v.returncode == 0 and not v.stdout.strip(), v.stdout + v.stderr

        for size in (24, 48):
            path = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps", "tarnwick.png")
            with open(path, "rb") as f:
                data = f.read()
            width, height, rgb = parse_png(data)
            assert (width, height) == (size, size), (path, width, height)
            assert any(rgb), "%s is blank" % path
    except AssertionError as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
    print("passed")


main()
