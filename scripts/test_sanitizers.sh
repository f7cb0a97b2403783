#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# (LeakSanitizer too where the system lets it run) into build-asan and runs it.
# Any sanitizer report fails the run: the suite stops at the first report, and
# reports from helper processes whose exit status a test does not look at are
# caught through the report files under build-asan/sanitizer-reports/.
# The end-to-end suites that need an X server or Wine are left out here
# (SANITIZE_EXCLUDE, a ctest -E pattern, replaces the default).
set -u
. "$(dirname "$0")/common.sh"
cd "$TARNWICK_ROOT"

dir="$TARNWICK_ROOT/build-asan"
exclude="${SANITIZE_EXCLUDE:-^e2e_}"

build_tree "$dir" -DTARNWICK_SANITIZE=ON -DTARNWICK_SANITIZE_THREADS=OFF -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_TESTS=ON \
    -DTARNWICK_BENCH=OFF || exit 1

# LeakSanitizer cannot run under ptrace (some containers and debuggers); find
# out with a program that leaks on purpose instead of failing every test.
leaks=1
probe_dir="$(mktemp -d)"
printf '#include <stdlib.h>\nint main(void){void* volatile p = malloc(32); p = 0; return 0;}\n' >"$probe_dir/leak.c"
if cc -fsanitize=address -g "$probe_dir/leak.c" -o "$probe_dir/leak" 2>/dev/null; then
    if ! ASAN_OPTIONS=detect_leaks=1 "$probe_dir/leak" 2>&1 | grep -q "detected memory leaks"; then
        echo "LeakSanitizer does not work here; running without leak checks"
        leaks=0
    fi
fi
rm -rf "$probe_dir"

reports="$dir/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=$leaks:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="log_path=$reports/lsan"

status=0
(cd "$dir" && ctest --output-on-failure --no-tests=error -j "$JOBS" --timeout 900 -E "$exclude") || status=1

show_sanitizer_reports "$reports" || status=1
exit "$status"
