#!/usr/bin/env bash
# The statement import of `mirvane receive` beside a plain Python script doing the same job, on the
# same generated statement files: wall time and peak memory (maximum resident set size) of each
# whole process, and their ratios.
#   bench/stmt_vs_python.sh                      10 000, 100 000 and 1 000 000 lines
#   bench/stmt_vs_python.sh 5000 50000           the sizes named
# BUILD_DIR names an optimised build holding mirvane (default build/bench, made by scripts/bench.sh);
# PERF_DIR the folder of gen_statement.py and stmt_python.py (default ../shared/perf or ../../shared/perf).
# RUNS (default 3) runs of each program per size; the best and the median wall time and the smallest
# peak count (speedup: best against best, and median against median).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/bench}
if [ -z "${PERF_DIR:-}" ]; then
  # The shared folder lies beside the main checkout, two levels up from a worktree of it.
  for d in ../shared/perf ../../shared/perf; do [ -d "$d" ] && PERF_DIR=$(cd "$d" && pwd) && break; done
fi
RUNS=${RUNS:-3}
MIRVANE=$BUILD_DIR/tools/mirvane/mirvane
[ -x "$MIRVANE" ] || { echo "no $MIRVANE: build it first (scripts/bench.sh or cmake --build $BUILD_DIR --target mirvane VelloncourtBank)" >&2; exit 2; }
[ -n "${PERF_DIR:-}" ] && [ -f "$PERF_DIR/gen_statement.py" ] && [ -f "$PERF_DIR/stmt_python.py" ] || { echo "no scripts in $PERF_DIR" >&2; exit 2; }
[ $# -gt 0 ] || set -- 10000 100000 1000000

WORK=$(mktemp -d /tmp/mv-stmt-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/import"
"$MIRVANE" -p "$WORK/props" props set "ImportPath=$WORK/import" >/dev/null

# measure COMMAND...: runs the command RUNS times; sets SECONDS_BEST, SECONDS_MEDIAN and KIB_BEST.
measure() {
  : >"$WORK/times"
  KIB_BEST=
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f '%e %M' -o "$WORK/time" "$@" >/dev/null
    read -r secs kib <"$WORK/time"
    echo "$secs" >>"$WORK/times"
    if [ -z "$KIB_BEST" ] || [ "$kib" -lt "$KIB_BEST" ]; then KIB_BEST=$kib; fi
  done
  SECONDS_BEST=$(sort -g "$WORK/times" | head -1)
  SECONDS_MEDIAN=$(sort -g "$WORK/times" | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
}

printf '%9s %8s %8s | %8s %8s %8s | %9s %9s | %7s %7s %7s %10s\n' lines in_MB out_MB py_s mv_s mv_med py_MiB mv_MiB speedup med_spd mem_py/mv mv_s/Mline
for lines in "$@"; do
  stmt=$WORK/s$lines.TXT
  python3 "$PERF_DIR/gen_statement.py" "$lines" "$stmt"
  measure python3 "$PERF_DIR/stmt_python.py" "$stmt" "$WORK/py.xml"
  py_s=$SECONDS_BEST; py_med=$SECONDS_MEDIAN; py_k=$KIB_BEST
  measure "$MIRVANE" -p "$WORK/props" -o "$WORK/mv.xml" receive "$stmt"
  mv_s=$SECONDS_BEST; mv_med=$SECONDS_MEDIAN; mv_k=$KIB_BEST
  # Both write the same document; a difference is a fault of one of them.
  cmp -s "$WORK/py.xml" "$WORK/mv.xml" || echo "warning: the documents of $lines lines differ" >&2
  awk -v n="$lines" -v in_b="$(stat -c %s "$stmt")" -v out_b="$(stat -c %s "$WORK/mv.xml")" \
      -v ps="$py_s" -v ms="$mv_s" -v pm="$py_med" -v mm="$mv_med" -v pk="$py_k" -v mk="$mv_k" 'BEGIN {
    ms1 = ms > 0 ? ms : 0.005; mm1 = mm > 0 ? mm : 0.005
    printf "%9d %8.1f %8.1f | %8.2f %8.2f %8.2f | %9.1f %9.1f | %6.1fx %6.1fx %6.2fx %10.2f\n", n, in_b / 1e6,
           out_b / 1e6, ps, ms, mm, pk / 1024, mk / 1024, ps / ms1, pm / mm1, pk / mk, mm1 / (n / 1e6) }'
  rm -f "$stmt" "$WORK/py.xml" "$WORK/mv.xml"
done
