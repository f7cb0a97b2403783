#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ with clang into build-fuzz and runs
# every target for FUZZ_SECONDS (default 60) seconds, all at once, each from
# its committed corpus in fuzz/corpus/<target>/. A crash, a sanitizer report,
# a failed check, a leak or a timeout fails the run; the input that caused it
# is kept under build-fuzz/artifacts/<target>/ (replay it by passing that file
# to the target). New inputs go to build-fuzz/corpus/, never into the tree.
set -u
. "$(dirname "$0")/common.sh"
cd "$TARNWICK_ROOT"

ensure_packages clang libclang-rt-14-dev libfuzzer-14-dev || { echo "Package installation failed" >&2; exit 1; }

seconds="${FUZZ_SECONDS:-60}"
dir="$TARNWICK_ROOT/build-fuzz"
CC=clang CXX=clang++ cmake -S "$TARNWICK_ROOT/fuzz" -B "$dir" -G Ninja >/dev/null || exit 1
cmake --build "$dir" -j "$JOBS" || exit 1

# What the targets save (settings, journals) stays in the build tree, never in
# the home folder of whoever runs them.
export XDG_CONFIG_HOME="$dir/home/config" XDG_STATE_HOME="$dir/home/state"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

targets=()
pids=()
for bin in "$dir"/fuzz_*; do
    [ -x "$bin" ] || continue
    name="${bin##*/fuzz_}"
    work="$dir/corpus/$name"
    artifacts="$dir/artifacts/$name"
    rm -rf "$work"
    mkdir -p "$work" "$artifacts"
    "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$work" "$TARNWICK_ROOT/fuzz/corpus/$name" \
        >"$dir/$name.log" 2>&1 &
    targets+=("$name")
    pids+=($!)
done
[ "${#targets[@]}" -gt 0 ] || { echo "No fuzz targets were built" >&2; exit 1; }

status=0
for i in "${!targets[@]}"; do
    name="${targets[$i]}"
    log="$dir/$name.log"
    if wait "${pids[$i]}"; then
        runs="$(awk '/stat::number_of_executed_units/ {print $2}' "$log" | tail -1)"
        if [ "${runs:-0}" -gt 0 ] 2>/dev/null; then
            echo "fuzz_$name: $runs executions in ${seconds}s, no failure"
        else
            echo "fuzz_$name: FAILED: no input was run (log: $log)"
            status=1
        fi
    else
        echo "fuzz_$name: FAILED (log: $log)"
        tail -n 60 "$log"
        status=1
    fi
done
exit "$status"
