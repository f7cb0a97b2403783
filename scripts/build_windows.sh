#!/usr/bin/env bash
# Cross-compiles Tarnwick.exe for 64-bit Windows into build-win/ with mingw-w64,
# and its installer (Tarnwick-VERSION-setup.exe) with makensis.
# The C and C++ runtimes are linked in, so the program needs only system DLLs.
# Installs the cross compiler first when it is missing.
set -u
. "$(dirname "$0")/common.sh"
cd "$TARNWICK_ROOT"

ensure_packages $WINDOWS_BUILD_PACKAGES || { echo "Package installation failed" >&2; exit 1; }
# The icon is exported by a tool of this machine's own build (the cross build
# cannot run what it makes): the one TARNWICK_ICON_EXPORT names (the test
# command's Linux build has it), else a small Linux build without X11 or tests.
ICON_EXPORT="${TARNWICK_ICON_EXPORT:-}"
if [ -z "$ICON_EXPORT" ] || [ ! -x "$ICON_EXPORT" ]; then
    HOST_BUILD="$TARNWICK_ROOT/build-win/host"
    cmake -S "$TARNWICK_ROOT" -B "$HOST_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF \
        -DTARNWICK_BENCH=OFF -DTARNWICK_X11=OFF >/dev/null || exit 1
    cmake --build "$HOST_BUILD" -j "$JOBS" --target tarnwick-icon-export || exit 1
    ICON_EXPORT="$HOST_BUILD/tarnwick-icon-export"
fi
# PCRE2 from Debian's source package, built once into build-win-deps/ (found there by CMake).
bash "$TARNWICK_ROOT/scripts/build_pcre2_windows.sh" || exit 1
build_tree build-win -DCMAKE_TOOLCHAIN_FILE="$TARNWICK_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF \
    -DTARNWICK_ICON_EXPORT="$ICON_EXPORT" || exit 1
echo "Built $TARNWICK_ROOT/build-win/Tarnwick.exe and its installer:"
ls "$TARNWICK_ROOT"/build-win/Tarnwick-*-setup.exe
