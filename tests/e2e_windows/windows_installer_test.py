#!/usr/bin/env python3
"""The installer (build-win/Tarnwick-VERSION-setup.exe) in a Wine prefix of its
own: a silent install (/S) without administrator rights puts the program under
the user's %LOCALAPPDATA%\\Programs\\Tarnwick, a Start-menu entry and a
"Send to > Tarnwick" shortcut that starts it, and an uninstaller, and writes
no registry key but the uninstaller's; the installed program runs; the silent
uninstall takes all of it away again."""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SKIPPED = 77
UNINSTALL_KEY = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick"


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def registry_keys(env, tmp):
    """Every key of HKEY_CURRENT_USER, from regedit's export."""
    out = os.path.join(tmp, "hkcu-%d.reg" % len(os.listdir(tmp)))
    subprocess.run(["wine", "regedit", "/E", out, "HKEY_CURRENT_USER"], env=env, timeout=120,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    raw = open(out, "rb").read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8", "replace")
    return set(re.findall(r"^\[(.*)\]\s*$", text, re.M))


def main():
    if len(sys.argv) != 3:
        print("usage: %s LINUX_BUILD_DIR WINDOWS_EXE" % sys.argv[0])
        return 2
    exe = os.path.abspath(sys.argv[2])
    version = re.search(r"set\(TARNWICK_VERSION ([0-9.]+)\)",
                        open(os.path.join(ROOT, "cmake", "version.cmake")).read())[1]
    setup = os.path.join(os.path.dirname(exe), "Tarnwick-%s-setup.exe" % version)
    if not shutil.which("wine") or not os.path.exists(setup):
        print("skipped: needs wine and %s" % setup)
        return SKIPPED
    tmp = tempfile.mkdtemp(prefix="tarnwick-installer-")
    prefix = os.path.join(tmp, "prefix")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    try:
        subprocess.run(["wineboot", "-i"], env=env, timeout=300, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, timeout=120)
        users = [u for u in glob.glob(os.path.join(prefix, "drive_c", "users", "*")) if not u.endswith("Public")]
        check(len(users) == 1, "the prefix has users %s" % users)
        home = users[0]
        program = os.path.join(home, "AppData", "Local", "Programs", "Tarnwick")
        send_to = os.path.join(home, "AppData", "Roaming", "Microsoft", "Windows", "SendTo", "Tarnwick.lnk")
        start_menu = os.path.join(home, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                                  "Tarnwick.lnk")
        before = registry_keys(env, tmp)

        r = subprocess.run(["wine", setup, "/S"], env=env, timeout=300, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=env, timeout=120)
        check(r.returncode == 0, "the silent install ended with %d" % r.returncode)
        installed = os.path.join(program, "Tarnwick.exe")
        check(os.path.exists(installed), "no %s" % installed)
        check(open(installed, "rb").read() == open(exe, "rb").read(), "the installed program is not the built one")
        check(os.path.exists(os.path.join(program, "Uninstall.exe")), "no uninstaller")
        for link in (send_to, start_menu):
            check(os.path.exists(link), "no shortcut %s" % link)
            data = open(link, "rb").read()
            check(data[:4] == b"\x4c\x00\x00\x00", "%s is no shell link" % link)
            target = "Programs\\Tarnwick\\Tarnwick.exe"
            check(target.encode() in data or target.encode("utf-16-le") in data,
                  "%s does not start the installed program" % link)

        after = registry_keys(env, tmp)
        added = sorted(after - before)
        check(UNINSTALL_KEY in added, "no uninstaller entry among the new keys %s" % added)
        # Its parent may be new in a fresh prefix; nothing else may be.
        strays = [k for k in added if k != UNINSTALL_KEY and not UNINSTALL_KEY.startswith(k + "\\")]
        check(not strays, "registry keys beyond the uninstaller's: %s" % strays)
        r = subprocess.run(["wine", "reg", "query", UNINSTALL_KEY], env=env, timeout=60, capture_output=True)
        listing = r.stdout.decode("utf-8", "replace")
        for value in ("DisplayName", "UninstallString", "DisplayVersion    REG_SZ    " + version):
            check(value in listing, "the uninstaller entry lacks %s:\n%s" % (value, listing))

        r = subprocess.run(["wine", installed, "--version"], env=env, timeout=60, capture_output=True)
        check(r.returncode == 0 and r.stdout.strip() == ("tarnwick " + version).encode(),
              "the installed program answered %d %r" % (r.returncode, r.stdout))

        r = subprocess.run(["wine", os.path.join(program, "Uninstall.exe"), "/S"], env=env, timeout=300,
                           capture_output=True)
        subprocess.run(["wineserver", "-w"], env=env, timeout=120)  # it goes on from a copy of itself
        check(not os.path.exists(program), "the program folder is still there: %s" %
              (os.listdir(program) if os.path.isdir(program) else ""))
        for link in (send_to, start_menu):
            check(not os.path.exists(link), "the uninstall left %s" % link)
        check(UNINSTALL_KEY not in registry_keys(env, tmp), "the uninstall left its registry entry")
    finally:
        subprocess.run(["wineserver", "-k"], env=env, timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(tmp, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
