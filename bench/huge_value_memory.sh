#!/usr/bin/env bash
# The memory of one huge value (a payment order with a 100 MB text, a properties blob with a 50 MB
# blob value): builds the driver's tests optimised, without sanitizers, and runs the cases that
# measure the resident set of a child process against four times the input (they are skipped in
# the sanitized test build, where the figure says nothing). Prints each case's figures.
#   bench/huge_value_memory.sh          BUILD_DIR (default build/rel) holds the build
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/rel}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVANE_TESTS=ON >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-3}" --target test_driver
"$BUILD_DIR/test_driver" --gtest_filter='HugeValueMemory.*'
