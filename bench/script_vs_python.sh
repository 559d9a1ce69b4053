#!/usr/bin/env bash
# The script interpreter beside CPython and the program compiled by Free Pascal with -O2, on the one
# program of bench/script_bench.cpp (which holds it in both languages and checks that all print the
# same line): runs taking turns, each a whole process, and the medians of their wall and processor
# times with the ratios. The interpreter's process compiles the program first (well under a
# millisecond); CPython's is script_bench starting /usr/bin/python3 on the program, whose time counts
# in the process's own. The compiled program's time is the benchmark's own figure (fpc's compile left
# out).
#   bench/script_vs_python.sh
# BUILD_DIR names an optimised build holding script_bench (default build/bench, made by
# scripts/bench.sh); RUNS (default 5) runs of each.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/bench}
RUNS=${RUNS:-5}
BENCH=$BUILD_DIR/script_bench
[ -x "$BENCH" ] || { echo "no $BENCH: build it first (scripts/bench.sh script_bench)" >&2; exit 2; }

WORK=$(mktemp -d /tmp/mv-script-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
. bench/process_figures.sh

for _ in $(seq "$RUNS"); do
  run interpreter "$BENCH" --benchmark_filter=BM_Interpreter 2>/dev/null
  run cpython "$BENCH" --benchmark_filter=BM_CPython 2>/dev/null
  # The compiled program: the benchmark's real time of its run, in seconds.
  "$BENCH" --benchmark_filter=BM_FreePascalO2 --benchmark_format=csv 2>/dev/null |
    awk -F, '/BM_FreePascalO2/ { printf "%.3f 0 0\n", $3 / 1000 }' >>"$WORK/fpc"
done

printf '%8s %8s %8s | %8s %8s | %11s %11s %11s\n' mv_s py_s fpc_s mv_cpu py_cpu mv/py_wall mv/py_cpu mv/fpc_wall
awk -v ms="$(median interpreter 1)" -v ps="$(median cpython 1)" -v fs="$(median fpc 1)" \
    -v mc="$(median interpreter 2)" -v pc="$(median cpython 2)" 'BEGIN {
  printf "%8.2f %8.2f %8.3f | %8.2f %8.2f | %10.2fx %10.2fx %10.1fx\n", ms, ps, fs, mc, pc, ms / ps, mc / pc,
         (fs > 0 ? ms / fs : 0)
}'
