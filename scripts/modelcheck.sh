#!/usr/bin/env bash
# Long runs of the model checks (tests/modelcheck) beyond the fixed seeds that ctest replays, in the
# sanitized test build.
#   scripts/modelcheck.sh                       lists the objects
#   scripts/modelcheck.sh NAME [FIRST-LAST]     runs those seeds of one object (default 1-100000),
#                                               e.g. scripts/modelcheck.sh package 1-100000
#   JOBS=N scripts/modelcheck.sh NAME ...       splits the seeds over N processes (default 2)
# Further options go to the program: --steps N (longest sequence), --isolate (every sequence in a
# process of its own, so that a crash names its seed), --leaks (with --isolate), --no-shrink.
# Every new kind of failure is cut down to its shortest sequence and printed as lines of C++ for the
# unit's test file; each process writes build/test/modelcheck-NAME-<part>.log, printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/test}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRVANE_SANITIZE=ON -DMIRVANE_TESTS=ON \
    -DCMAKE_C_COMPILER="${TEST_CC:-clang}" -DCMAKE_CXX_COMPILER="${TEST_CXX:-clang++}" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1"
fi
cmake --build "$BUILD_DIR" -j "${BUILD_JOBS:-3}" --target modelcheck
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [ $# -eq 0 ]; then
  "$BUILD_DIR/modelcheck" || true
  exit 0
fi
name=$1
seeds=${2:-1-100000}
shift $(( $# >= 2 ? 2 : 1 ))
first=${seeds%-*}
last=${seeds#*-}
jobs=${JOBS:-2}
per=$(( (last - first + jobs) / jobs ))
pids=()
for (( j = 0; j < jobs; j++ )); do
  a=$(( first + j * per ))
  (( a > last )) && break
  b=$(( a + per - 1 ))
  (( b > last )) && b=$last
  "$BUILD_DIR/modelcheck" "$name" --seeds "$a-$b" --keep-going "$@" >"$BUILD_DIR/modelcheck-$name-$j.log" 2>&1 &
  pids+=("$!")
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
for (( j = 0; j < ${#pids[@]}; j++ )); do cat "$BUILD_DIR/modelcheck-$name-$j.log"; done
exit $status
