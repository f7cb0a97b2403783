#!/usr/bin/env bash
# Builds Tarnwick in Release into build-bench and runs the benchmarks: each
# prints its figure (median of five runs) and, where a floor exists, its ratio
# to that floor measured in the same run. Extra arguments go to the benchmark
# program (for example --benchmark_filter=Drop).
set -u
. "$(dirname "$0")/common.sh"
cd "$TARNWICK_ROOT"

# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES libbenchmark-dev || { echo "Package installation failed" >&2; exit 1; }
build_tree "$TARNWICK_ROOT/build-bench" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_X11=OFF || exit 1
exec "$TARNWICK_ROOT/build-bench/tarnwick_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true "$@"
