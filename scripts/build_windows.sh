#!/usr/bin/env bash
# Cross-compiles Tarnwick.exe for 64-bit Windows into build-win/ with mingw-w64.
# The C and C++ runtimes are linked in, so the program needs only system DLLs.
# Installs the cross compiler first when it is missing.
set -u
. "$(dirname "$0")/common.sh"
cd "$TARNWICK_ROOT"

ensure_packages cmake ninja-build python3 unifont unicode-data libstb-dev g++-mingw-w64-x86-64 || { echo "Package installation failed" >&2; exit 1; }
build_tree build-win -DCMAKE_TOOLCHAIN_FILE="$TARNWICK_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF || exit 1
echo "Built $TARNWICK_ROOT/build-win/Tarnwick.exe"
