#!/usr/bin/env python3
"""check_layers.py - fails on any #include that runs against the layers.

The program's folders are layers, lowest first. A file may include headers of
its own folder and of folders on lower layers only; folders on the same layer
do not include each other. tests/, bench/, fuzz/ and tools/ sit above all of
them and are not checked.

    python3 scripts/check_layers.py [SOURCE_DIR]

It also keeps the os_ prefix for the platform contract: a name os_... used in
os/ must be declared in os/os.h, so that what is private to one backend is
named for it (win32_..., x11_..., posix_..., headless_...).

Prints one line per problem (file:line: what and why) and exits 1 when there
is any; exits 0 and prints nothing otherwise.
"""
import os
import re
import sys

# Folder -> layer. Keep in step with HACKING.md.
LAYERS = {
    "base": 0,     # types and pure helpers; standard headers only
    "os": 1,       # the platform contract and its backends
    "rename": 2,   # the file list and the renaming logic
    "render": 2,   # bitmaps, primitives, fonts, images
    "ui": 3,       # elements, interface state, layout, actions
    "paint": 4,    # the painters: read state, write pixels
    "app": 5,      # start-up, main loop, settings file
    "session": 6,  # the headless session and the script runner
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
OS_NAME = re.compile(r"\bos_[a-z0-9_]+\b")
SOURCE_SUFFIXES = (".h", ".cpp")


def check_file(root, folder, path, problems):
    rel = os.path.relpath(path, root).replace(os.sep, "/")
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            parts = target.split("/")
            if len(parts) < 2:
                problems.append(f'{rel}:{number}: "{target}" names no folder; '
                                f"program includes are written from the source root")
                continue
            to = parts[0]
            if to == folder:
                continue
            if to not in LAYERS:
                problems.append(f'{rel}:{number}: "{target}" is in {to}/, '
                                f"which is not a layer of the program")
            elif LAYERS[to] == LAYERS[folder]:
                problems.append(f'{rel}:{number}: "{target}": {folder}/ and {to}/ are on the '
                                f"same layer ({LAYERS[folder]}) and do not include each other")
            elif LAYERS[to] > LAYERS[folder]:
                problems.append(f'{rel}:{number}: "{target}": {folder}/ (layer {LAYERS[folder]}) '
                                f"includes {to}/ (layer {LAYERS[to]}), a higher layer")


def check_os_names(root, problems):
    contract_path = os.path.join(root, "os", "os.h")
    if not os.path.isfile(contract_path):
        return
    with open(contract_path, encoding="utf-8", errors="replace") as f:
        contract = set(OS_NAME.findall(f.read()))
    top = os.path.join(root, "os")
    for dirpath, dirnames, filenames in os.walk(top):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith(SOURCE_SUFFIXES) or (dirpath == top and name == "os.h"):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    code = line.split("//", 1)[0]
                    for found in OS_NAME.findall(code):
                        if found not in contract:
                            problems.append(f"{rel}:{number}: {found} is not in os/os.h; a name private "
                                            f"to a backend carries the backend's prefix")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    checked = 0
    for folder in sorted(LAYERS):
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            problems.append(f"{folder}/: the folder is missing")
            continue
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    check_file(root, folder, os.path.join(dirpath, name), problems)
                    checked += 1
    if checked == 0:
        problems.append("no source files found: wrong source folder?")
    check_os_names(root, problems)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
