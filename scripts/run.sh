#!/usr/bin/env bash
# Builds Tarnwick and starts it. Installs missing Debian packages first.
set -u
. "$(dirname "$0")/common.sh"
cd "$TARNWICK_ROOT"

# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES || { echo "Package installation failed" >&2; exit 1; }
build_tree build -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF || exit 1
if [ ! -x build/tarnwick ]; then
    echo "build/tarnwick is missing: the X11 program was not built."
    exit 1
fi
# Without an X display the program says so in one line and exits with status 1.
exec build/tarnwick
