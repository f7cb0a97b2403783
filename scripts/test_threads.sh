#!/usr/bin/env bash
# Builds the test suite with ThreadSanitizer into build-tsan and runs it: the
# painting, editing, checking, sorting and drop passes share their work out to
# worker threads, and a data race there would show only now and then.
# Any report fails the run, also from helper processes whose exit status a test
# does not look at (through the report files under build-tsan/sanitizer-reports/).
set -u
. "$(dirname "$0")/common.sh"
cd "$TARNWICK_ROOT"

dir="$TARNWICK_ROOT/build-tsan"
build_tree "$dir" -DTARNWICK_SANITIZE_THREADS=ON -DTARNWICK_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNWICK_TESTS=ON -DTARNWICK_BENCH=OFF -DTARNWICK_X11=OFF || exit 1

reports="$dir/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="halt_on_error=1:log_path=$reports/tsan"

status=0
(cd "$dir" && ctest --output-on-failure --no-tests=error -j "$JOBS" --timeout 900) || status=1

show_sanitizer_reports "$reports" || status=1
exit "$status"
