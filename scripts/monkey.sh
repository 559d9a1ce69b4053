#!/usr/bin/env bash
# Runs the monkey by hand: COUNT sequences of the window kind KIND from seed FIRST, each in a process
# of its own, in the sanitized test build; failing seeds are cut down and printed.
#   scripts/monkey.sh KIND [COUNT] [FIRST] [more options of the monkey program]
#   scripts/monkey.sh dbgrid 10000          e.g.; `scripts/monkey.sh list` names the kinds
# JOBS=n runs n parts of the range side by side (niced); their reports are printed in turn.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?window kind, e.g. dbgrid (scripts/monkey.sh list names them)}
count=${2:-10000}
first=${3:-1}
shift $(( $# >= 3 ? 3 : $# ))
BUILD_DIR=${BUILD_DIR:-build/test}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRVANE_SANITIZE=ON -DMIRVANE_TESTS=ON \
    -DCMAKE_C_COMPILER="${TEST_CC:-clang}" -DCMAKE_CXX_COMPILER="${TEST_CXX:-clang++}" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" >/dev/null
fi
nice -n 10 cmake --build "$BUILD_DIR" -j "${BUILD_JOBS:-3}" --target monkey
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [ "$kind" = list ]; then exec "$BUILD_DIR/monkey" --list; fi
jobs=${JOBS:-1}
if [ "$jobs" -le 1 ]; then
  exec nice -n 10 "$BUILD_DIR/monkey" "$kind" --first "$first" --count "$count" "$@"
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
part=$(( (count + jobs - 1) / jobs ))
status=0
pids=()
for (( j = 0; j < jobs; j++ )); do
  from=$(( first + j * part ))
  n=$(( count - j * part < part ? count - j * part : part ))
  [ "$n" -gt 0 ] || break
  nice -n 10 "$BUILD_DIR/monkey" "$kind" --first "$from" --count "$n" "$@" >"$tmp/$j.out" 2>"$tmp/$j.err" &
  pids+=("$!")
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
cat "$tmp"/*.out
exit $status
