#!/usr/bin/env python3
"""The layer check against small trees: each case plants one include (or one
os_ name in os/) and says whether the check must refuse it."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")
FOLDERS = ["base", "os", "rename", "render", "ui", "paint", "app", "session"]

# (file, include, refused)
CASES = [
    ("os/x.cpp", "base/types.h", False),           # down one layer
    ("session/x.cpp", "base/types.h", False),      # down many
    ("ui/x.h", "ui/y.h", False),                   # own folder
    ("app/x.cpp", "paint/painters.h", False),
    ("os/sub/x.cpp", "os/os.h", False),            # a subfolder is its folder
    ("base/x.h", "os/os.h", True),                 # up one layer
    ("render/x.cpp", "ui/elements.h", True),       # up
    ("os/x.cpp", "session/headless_session.h", True),
    ("rename/x.cpp", "render/bitmap.h", True),     # same layer, other folder
    ("render/x.cpp", "rename/entries.h", True),
    ("paint/x.cpp", "tests/test_support.h", True), # not a layer
    ("ui/x.cpp", "elements.h", True),              # no folder named
    ("ui/x.cpp", "  app/app.h", True),             # odd spacing is still read
]


# (file, text, refused): the os_ prefix belongs to the names of os/os.h.
NAME_CASES = [
    ("os/win32_x.cpp", "void win32_helper() {}\nvoid os_alloc_twice() {}\n", True),
    ("os/x11_x.cpp", "void f() { os_alloc(4); }\n", False),
    ("os/x11_x.cpp", "// os_private in a comment is fine\n", False),
    ("os/sub/x.h", "int os_hidden(int);\n", True),
]


def run(tree):
    return subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True)


def make_tree(root, file, include):
    for f in FOLDERS:
        os.makedirs(os.path.join(root, f), exist_ok=True)
        with open(os.path.join(root, f, "plain.h"), "w") as out:
            out.write("#pragma once\n#include <stdint.h>\n")
    path = os.path.join(root, file)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    directive = '#  include "%s"' % include.strip() if include.startswith(" ") else '#include "%s"' % include
    with open(path, "w") as out:
        out.write("// a file\n%s\n" % directive)


def main():
    failures = 0
    for file, include, refused in CASES:
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, file, include)
            r = run(root)
            got = r.returncode != 0
            named = (file + ":2:") in r.stdout
            if got != refused or (refused and not named):
                failures += 1
                print("FAIL: %s including %r: exit %d, output %r" % (file, include, r.returncode, r.stdout))
    for file, text, refused in NAME_CASES:
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, "os/plain2.h", "base/types.h")
            with open(os.path.join(root, "os", "os.h"), "w") as out:
                out.write("#pragma once\nvoid* os_alloc(unsigned size);\n")
            path = os.path.join(root, file)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text)
            r = run(root)
            if (r.returncode != 0) != refused or (refused and file not in r.stdout):
                failures += 1
                print("FAIL: %s with %r: exit %d, output %r" % (file, text, r.returncode, r.stdout))
    with tempfile.TemporaryDirectory() as root:
        if run(root).returncode == 0:
            failures += 1
            print("FAIL: an empty folder passed")
    print("%d cases, %d failures" % (len(CASES) + len(NAME_CASES) + 1, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
