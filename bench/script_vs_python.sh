#!/usr/bin/env bash
# The script interpreter beside CPython and Free Pascal's -O2 build, on each program of
# bench/script_bench.cpp (loops, calls, records, strings, sets), each run as a whole process.
# Rounds are paired: a round runs every program in the interpreter, in CPython and compiled, in turn;
# the three must print the same output (a difference fails the run). Per program it gives the medians
# of the wall time and of the peak resident set (the program's own, bench/process_time.py), and the
# medians of the per-round ratios interpreter/CPython (wall and peak) and interpreter/fpc (wall).
# The interpreter's process compiles the program first (well under a millisecond); fpc's compile is
# left out.
#   bench/script_vs_python.sh [PROGRAM...]
# BUILD_DIR names an optimised build holding script_bench (default build/bench, made by
# scripts/bench.sh); RUNS (default 5) rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/bench}
RUNS=${RUNS:-5}
PY=${PY:-/usr/bin/python3}
BENCH=$(realpath "$BUILD_DIR/script_bench" 2>/dev/null || true)
[ -x "$BENCH" ] || { echo "no $BUILD_DIR/script_bench: build it first (scripts/bench.sh script_bench)" >&2; exit 2; }
command -v fpc >/dev/null || { echo "fpc is not installed (scripts/setup.sh installs it)" >&2; exit 2; }

WORK=$(mktemp -d /tmp/mv-script-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
. bench/process_figures.sh

ALL=$("$BENCH" --emit "$WORK")
PROGRAMS=${*:-$ALL}
for p in $PROGRAMS; do
  grep -qx "$p" <<<"$ALL" || { echo "no program $p (programs: $(echo $ALL))" >&2; exit 2; }
  (cd "$WORK" && fpc -O2 -v0 -o"$p.bin" "$p.pas" >"$p.build.log" 2>&1) || { cat "$WORK/$p.build.log" >&2; exit 1; }
done

for _ in $(seq "$RUNS"); do
  for p in $PROGRAMS; do
    run "$p-mv" --out "$WORK/$p.mv.out" "$BENCH" --run "$p"
    run "$p-py" --out "$WORK/$p.py.out" "$PY" "$WORK/$p.py"
    run "$p-fpc" --out "$WORK/$p.fpc.out" "$WORK/$p.bin"
    for other in py fpc; do
      if ! cmp -s "$WORK/$p.mv.out" "$WORK/$p.$other.out"; then
        echo "$p: the outputs differ: interpreter '$(cat "$WORK/$p.mv.out")', $other '$(cat "$WORK/$p.$other.out")'" >&2
        exit 1
      fi
    done
  done
done

printf '%-8s | %7s %7s %7s | %7s %7s %7s | %8s %8s %8s\n' program mv_s py_s fpc_s mv_MiB py_MiB fpc_MiB \
  mv/py mv/fpc mv/py_mem
for p in $PROGRAMS; do
  awk -v n="$p" -v ms="$(median "$p-mv" 1)" -v ps="$(median "$p-py" 1)" -v fs="$(median "$p-fpc" 1)" \
      -v mk="$(median "$p-mv" 3)" -v pk="$(median "$p-py" 3)" -v fk="$(median "$p-fpc" 3)" \
      -v rp="$(median_ratio "$p-mv" "$p-py" 1)" -v rf="$(median_ratio "$p-mv" "$p-fpc" 1)" \
      -v rk="$(median_ratio "$p-mv" "$p-py" 3)" 'BEGIN {
    printf "%-8s | %7.3f %7.3f %7.3f | %7.1f %7.1f %7.1f | %7.2fx %7.1fx %7.2fx\n", n, ms, ps, fs,
           mk / 1024, pk / 1024, fk / 1024, rp, rf, rk
  }'
done
echo "rounds: $RUNS; the three outputs were equal in every round"
