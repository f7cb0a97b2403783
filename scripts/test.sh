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

# Every switch the layer needs is given, whatever the cache of build/ holds
# (the run command turns the tests off there); a run that finds no test fails.
unit_and_end_to_end() {
    build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_TESTS=ON -DTARNWICK_BENCH=ON -DTARNWICK_X11=ON \
        -DTARNWICK_SANITIZE=OFF -DTARNWICK_SANITIZE_THREADS=OFF || return 1
    (cd build && ctest --output-on-failure --no-tests=error -j "$JOBS" --timeout 600)
}

stage "build and test" unit_and_end_to_end
for extra in scripts/test_sanitizers.sh scripts/test_threads.sh scripts/test_fuzz.sh scripts/test_windows.sh; do
    [ -f "$extra" ] && stage "$extra" bash "$extra"
done

if [ "$status" = 0 ]; then echo "All test layers passed"; else echo "Some test layers FAILED"; fi
exit "$status"
