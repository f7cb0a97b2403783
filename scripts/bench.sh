#!/usr/bin/env bash
# Builds Tarnwick in Release into build-bench and runs the benchmarks: each
# prints its figure (median of five runs) and, where a floor exists, its ratio
# to that floor measured in the same run. Extra arguments go to the benchmark
# program (for example --benchmark_filter=Drop). The X11 program is built
# too: BM_X11TypeCharacter times its keys under an X server of its own.
set -u
. "$(dirname "$0")/common.sh"
cd "$TARNWICK_ROOT"

# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES libbenchmark-dev libxtst-dev libxdamage-dev xvfb xclip || { echo "Package installation failed" >&2; exit 1; }
build_tree "$TARNWICK_ROOT/build-bench" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_X11=ON || exit 1
exec "$TARNWICK_ROOT/build-bench/tarnwick_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true "$@"
