#!/usr/bin/env bash
# Builds Tarnwick and runs every test layer. Installs missing Debian packages,
# starts Xvfb when there is no display, and stops it again.
set -u
. "$(dirname "$0")/common.sh"
cd "$TARNWICK_ROOT"

# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $TEST_PACKAGES || { echo "Package installation failed" >&2; exit 1; }
export LANG=C.UTF-8

trap stop_xvfb EXIT
start_xvfb_if_needed || exit 1

status=0
stage() {
    local name="$1"; shift
    echo "=== $name"
    if ! "$@"; then
        echo "=== $name: FAILED"
        status=1
    fi
}

unit_and_end_to_end() {
    build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo || return 1
    (cd build && ctest --output-on-failure -j "$JOBS" --timeout 600)
}

stage "build and test" unit_and_end_to_end
for extra in scripts/test_sanitizers.sh scripts/test_threads.sh scripts/test_fuzz.sh scripts/test_windows.sh; do
    [ -f "$extra" ] && stage "$extra" bash "$extra"
done

if [ "$status" = 0 ]; then echo "All test layers passed"; else echo "Some test layers FAILED"; fi
exit "$status"
