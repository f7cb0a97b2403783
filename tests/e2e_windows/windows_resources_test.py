#!/usr/bin/env python3
"""The resources of Tarnwick.exe, read back from the built file with mingw-w64's
windres: the version information carries the one version of the program
(cmake/version.cmake),
the manifest declares per-monitor DPI awareness (v2), UTF-8 as the code page,
the common controls and the user's own rights, the icon group holds the sizes
Windows asks for as PNG images, and the Release program carries no debug
information or symbol table. Needs no Wine."""
import os
import re
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PREFIX = "x86_64-w64-mingw32-"


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def resources(exe):
    """(type, name, data) of every resource, from windres' .res output."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.res")
        r = subprocess.run([PREFIX + "windres", "-i", exe, "-O", "res", "-o", out], capture_output=True, text=True)
        check(r.returncode == 0, "windres cannot read the resources: %s" % r.stderr.strip())
        data = open(out, "rb").read()
    found, at = [], 0

    def ident(pos):
        if data[pos:pos + 2] == b"\xff\xff":
            return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
        end = pos
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[pos:end].decode("utf-16-le"), end + 2

    while at + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, at)
        kind, pos = ident(at + 8)
        name, pos = ident(pos)
        body = at + header
        found.append((kind, name, data[body:body + size]))
        at = (body + size + 3) & ~3
    return [r for r in found if r[2] or r[0] != 0]


def main():
    if len(sys.argv) != 3:
        print("usage: %s LINUX_BUILD_DIR WINDOWS_EXE" % sys.argv[0])
        return 2
    exe = sys.argv[2]
    version = re.search(r"set\(TARNWICK_VERSION (\d+)\.(\d+)\.(\d+)\)",
                        open(os.path.join(ROOT, "cmake", "version.cmake")).read()).groups()
    res = resources(exe)
    kinds = {}
    for kind, name, body in res:
        kinds.setdefault(kind, []).append((name, body))

    # Version information (RT_VERSION 16): the fixed part and the strings.
    check(16 in kinds, "no version information")
    body = kinds[16][0][1]
    fixed = body.find(struct.pack("<I", 0xFEEF04BD))
    check(fixed >= 0, "no VS_FIXEDFILEINFO")
    ms, ls = struct.unpack_from("<II", body, fixed + 8)
    major, minor, patch = (int(v) for v in version)
    check((ms, ls) == (major << 16 | minor, patch << 16), "file version %x %x for %s" % (ms, ls, version))
    text = body.decode("utf-16-le", "replace")
    dotted = "%d.%d.%d" % (major, minor, patch)
    for key in ("FileVersion", "ProductVersion"):
        check(re.search(key + r"\W+" + re.escape(dotted), text), "%s is not %s" % (key, dotted))
    check("Tarnwick.exe" in text and "ProductName" in text, "the version strings lack the names")

    # The manifest (RT_MANIFEST 24, resource 1: the one the loader reads).
    check(24 in kinds and kinds[24][0][0] == 1, "no manifest as resource 1")
    manifest = kinds[24][0][1].decode("utf-8")
    for part in ("PerMonitorV2", ">UTF-8<", "Microsoft.Windows.Common-Controls", 'level="asInvoker"',
                 'version="%s.0"' % dotted):
        check(part in manifest, "the manifest lacks %s" % part)

    # The icon: a group (RT_GROUP_ICON 14) of PNG images (RT_ICON 3).
    check(14 in kinds, "no icon group")
    group = kinds[14][0][1]
    count = struct.unpack_from("<H", group, 4)[0]
    sizes = sorted((group[6 + 14 * i] or 256) for i in range(count))
    check(sizes == [16, 24, 32, 48, 64, 256], "icon sizes %s" % sizes)
    icons = dict(kinds.get(3, []))
    for i in range(count):
        icon_id = struct.unpack_from("<H", group, 6 + 14 * i + 12)[0]
        check(icon_id in icons and icons[icon_id].startswith(b"\x89PNG"), "icon %d is missing or not PNG" % icon_id)
        width, height = struct.unpack(">II", icons[icon_id][16:24])
        entry = group[6 + 14 * i] or 256
        check(width == height == entry, "icon %d is %dx%d, its entry says %d" % (icon_id, width, height, entry))

    # Stripped: no debug sections, no symbol table.
    headers = subprocess.run([PREFIX + "objdump", "-h", exe], capture_output=True, text=True, check=True).stdout
    check(".debug" not in headers, "debug sections in the Release program")
    symbols = subprocess.run([PREFIX + "objdump", "-t", exe], capture_output=True, text=True, check=True).stdout
    check(len([l for l in symbols.splitlines() if l.startswith("[")]) == 0, "a symbol table in the Release program")
    print("passed")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
