#!/usr/bin/env bash
# Builds the benchmarks in an optimised build (no sanitizers) and runs them, or the ones named.
#   scripts/bench.sh                 every benchmark program
#   scripts/bench.sh format_bench    one program
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVANE_TESTS=OFF -DMIRVANE_BENCH=ON
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}"
if [ $# -eq 0 ]; then set -- $(cd "$BUILD_DIR" && ls *_bench 2>/dev/null); fi
for b in "$@"; do "$BUILD_DIR/$b" --benchmark_min_time=0.2; done
