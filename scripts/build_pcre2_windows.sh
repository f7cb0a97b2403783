#!/usr/bin/env bash
# Builds PCRE2 for the Windows build: Debian's own pcre2 source package (the
# version of this machine's libpcre2-dev, so both builds match alike), fetched
# through a private apt list in build-win-deps/ (the system's apt setup is not
# touched), built static with mingw-w64 with the JIT on, and installed into
# build-win-deps/prefix/, where CMake looks for it (TARNWICK_PCRE2_PREFIX).
# A finished build is kept: the next run only checks it is there.
#
# Called by scripts/build_windows.sh; runs alone too.
set -u
. "$(dirname "$0")/common.sh"
cd "$TARNWICK_ROOT"

DEPS="$TARNWICK_ROOT/build-win-deps"
PREFIX="$DEPS/prefix"
if [ -f "$PREFIX/include/pcre2.h" ] && ls "$PREFIX"/lib/libpcre2-8*.a >/dev/null 2>&1; then
    exit 0
fi
ensure_packages cmake ninja-build g++-mingw-w64-x86-64 dpkg-dev libpcre2-dev || { echo "Package installation failed" >&2; exit 1; }

version="$(dpkg-query -W -f='${source:Version}' libpcre2-dev 2>/dev/null)"
[ -n "$version" ] || { echo "libpcre2-dev is not installed" >&2; exit 1; }

# The private apt list: deb-src lines for every archive the system takes
# binary packages from (one-line lists and deb822 files alike), with the
# system's keyrings.
APT="$DEPS/apt"
mkdir -p "$APT/lists/partial" "$APT/parts" "$APT/cache/archives/partial" "$DEPS/src"
python3 - "$APT/sources.list" <<'PY'
import glob, sys
lines = []
def add(uris, suites, comps, signed):
    opt = " [signed-by=%s]" % signed if signed else ""
    for u in uris:
        for s in suites:
            lines.append("deb-src%s %s %s %s" % (opt, u, s, " ".join(comps)))
for path in glob.glob("/etc/apt/sources.list") + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    for raw in open(path, encoding="utf-8", errors="replace"):
        words = raw.split("#", 1)[0].split()
        if len(words) < 3 or words[0] != "deb":
            continue
        signed, rest = "", words[1:]
        if rest[0].startswith("["):
            opts = []
            while rest and not rest[0].endswith("]"):
                opts.append(rest.pop(0))
            opts.append(rest.pop(0))
            for o in " ".join(opts).strip("[]").split():
                if o.startswith("signed-by="):
                    signed = o.split("=", 1)[1]
        if len(rest) >= 3:
            add([rest[0]], [rest[1]], rest[2:], signed)
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    for stanza in open(path, encoding="utf-8", errors="replace").read().split("\n\n"):
        fields = {}
        for raw in stanza.splitlines():
            if raw.startswith("#") or ":" not in raw:
                continue
            k, v = raw.split(":", 1)
            fields[k.strip().lower()] = v.split()
        if "deb" not in fields.get("types", []) or fields.get("enabled", ["yes"])[0] == "no":
            continue
        add(fields.get("uris", []), fields.get("suites", []), fields.get("components", []),
            " ".join(fields.get("signed-by", [])))
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
[ -s "$APT/sources.list" ] || { echo "No Debian archive in the system's apt setup" >&2; exit 1; }

apt_private() {
    apt-get -q -o Dir::Etc::SourceList="$APT/sources.list" -o Dir::Etc::SourceParts="$APT/parts" \
        -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache" -o APT::Sandbox::User=root "$@"
}
echo "Fetching pcre2 $version (source)"
apt_private update >/dev/null || { echo "apt-get update of the private list failed" >&2; exit 1; }
(cd "$DEPS/src" && rm -rf pcre2-* pcre2_* && apt_private source --download-only "pcre2=$version" >/dev/null) \
    || { echo "apt-get source pcre2=$version failed" >&2; exit 1; }
(cd "$DEPS/src" && dpkg-source --no-check -x pcre2_*.dsc pcre2 >/dev/null) || { echo "dpkg-source failed" >&2; exit 1; }

echo "Building pcre2 $version with mingw-w64 (static, JIT)"
cmake -S "$DEPS/src/pcre2" -B "$DEPS/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TARNWICK_ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
    -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
    -DPCRE2_SUPPORT_JIT=ON -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF \
    >/dev/null || { echo "pcre2: cmake failed" >&2; exit 1; }
cmake --build "$DEPS/build" -j "$JOBS" >/dev/null && cmake --install "$DEPS/build" >/dev/null \
    || { echo "pcre2: build failed" >&2; exit 1; }
echo "PCRE2 for Windows in $PREFIX"
