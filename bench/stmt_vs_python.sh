#!/usr/bin/env bash
# The statement import of `mirvane receive` beside a plain Python script doing the same job, on the
# same generated statement files, and the I/O floor of the job (reading the input, writing and flushing
# a file of the output's size): wall time, processor time and peak memory (the largest resident set)
# of each whole process, and their ratios.
#   bench/stmt_vs_python.sh                      10 000, 100 000 and 1 000 000 lines
#   bench/stmt_vs_python.sh 5000 50000           the sizes named
# BUILD_DIR names an optimised build holding mirvane (default build/bench, made by scripts/bench.sh);
# PERF_DIR the folder of gen_statement.py and stmt_python.py (default ../shared/perf or ../../shared/perf).
# RUNS (default 7) runs of each program per size, taking turns; every figure is a median. PYTHON names
# the interpreter (default the system's /usr/bin/python3). BASELINE names the mirvane of a former build
# (its module beside it): it runs in the same turns, its figures are printed beside, and its
# documents must equal this build's byte for byte. UTF8=1 has mirvane (and the baseline) write the
# UTF-8 document (receive --utf8); the floor then writes a file of the UTF-8 document's size, and the
# Python peer's UTF-16LE document is converted to UTF-8 (outside the timed run) before it is compared.
# PYTHON_PEER=0 leaves the Python peer out of the rounds (its columns then read 0): mirvane, the baseline
# and the floor only; the peer then runs once, untimed, for the document its output is compared with.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/bench}
if [ -z "${PERF_DIR:-}" ]; then
  # The shared folder lies beside the main checkout, two levels up from a worktree of it.
  for d in ../shared/perf ../../shared/perf; do [ -d "$d" ] && PERF_DIR=$(cd "$d" && pwd) && break; done
fi
RUNS=${RUNS:-7}
MIRVANE=$BUILD_DIR/tools/mirvane/mirvane
[ -x "$MIRVANE" ] || { echo "no $MIRVANE: build it first (scripts/bench.sh or cmake --build $BUILD_DIR --target mirvane VelloncourtBank)" >&2; exit 2; }
BASELINE=${BASELINE:-}
[ -z "$BASELINE" ] || [ -x "$BASELINE" ] || { echo "no $BASELINE" >&2; exit 2; }
[ -n "${PERF_DIR:-}" ] && [ -f "$PERF_DIR/gen_statement.py" ] && [ -f "$PERF_DIR/stmt_python.py" ] || { echo "no scripts in $PERF_DIR" >&2; exit 2; }
[ $# -gt 0 ] || set -- 10000 100000 1000000
UTF8_OPTION=()
[ "${UTF8:-0}" = 1 ] && UTF8_OPTION=(--utf8)

WORK=$(mktemp -d /tmp/mv-stmt-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/import"
"$MIRVANE" -p "$WORK/props" props set "ImportPath=$WORK/import" >/dev/null

# The interpreter of the system, never a version manager's shim found first on PATH (a shim adds a
# fixed start-up cost to every run and skews the small sizes).
PYTHON=${PYTHON:-/usr/bin/python3}
[ -x "$PYTHON" ] || PYTHON=$(command -v python3)

# The helpers run and median, which keep their figures in $WORK.
. bench/process_figures.sh

# The Python peer in the same process, then its document and the document's folder flushed to disk, as
# mirvane flushes what it writes before it reports success (the peer itself leaves them to the system).
PEER='import os, runpy, sys
sys.argv = sys.argv[1:]
runpy.run_path(sys.argv[0], run_name="__main__")
for name in (sys.argv[2], os.path.dirname(os.path.abspath(sys.argv[2]))):
    fd = os.open(name, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)'

# The I/O floor of the job: reading the statement file and writing a file of the document's size,
# flushed to disk as mirvane flushes its output (arguments: statement, document, file to write).
FLOOR='cat "$1" >/dev/null && dd if="$2" of="$3" bs=1M conv=fsync status=none'

# Columns: wall-time medians (py_s, mv_s, floor_s), processor-time medians (py_cpu, mv_cpu), peak
# memory medians, and the ratios: Python against mirvane, mirvane against the floor (the median of
# each round's own ratio), and mirvane's peak against its output.
printf '%9s %7s %7s | %7s %7s %7s | %7s %7s | %8s %8s | %7s %7s %7s %7s' lines in_MB out_MB py_s mv_s floor_s \
  py_cpu mv_cpu py_MiB mv_MiB speedup mv/floor peak/out s/Mline
[ -z "$BASELINE" ] && echo || printf ' | %7s %7s %8s %7s\n' base_s base_cpu base_MiB base/fl
for lines in "$@"; do
  stmt=$WORK/s$lines.TXT
  "$PYTHON" "$PERF_DIR/gen_statement.py" "$lines" "$stmt"
  : >"$WORK/py"; : >"$WORK/mv"; : >"$WORK/floor"; : >"$WORK/base"
  # The programs take turns, so that a busy spell of the machine falls on both alike.
  for _ in $(seq "$RUNS"); do
    if [ "${PYTHON_PEER:-1}" = 1 ]; then
      run py "$PYTHON" -c "$PEER" "$PERF_DIR/stmt_python.py" "$stmt" "$WORK/py.xml"
    else
      echo "0 0 0" >>"$WORK/py"
    fi
    run mv "$MIRVANE" -p "$WORK/props" -o "$WORK/mv.xml" receive "${UTF8_OPTION[@]}" "$stmt"
    if [ -n "$BASELINE" ]; then
      run base "$BASELINE" -p "$WORK/props" -o "$WORK/base.xml" receive "${UTF8_OPTION[@]}" "$stmt"
      cmp -s "$WORK/mv.xml" "$WORK/base.xml" ||
        { echo "the documents of $lines lines differ from the baseline's" >&2; exit 1; }
    fi
    run floor bash -c "$FLOOR" floor "$stmt" "$WORK/mv.xml" "$WORK/floor.xml"
  done
  # Both write the same document; a difference is a fault of one of them. Left out of the rounds, the
  # peer still runs once, untimed, for its document.
  [ "${PYTHON_PEER:-1}" = 1 ] || "$PYTHON" -c "$PEER" "$PERF_DIR/stmt_python.py" "$stmt" "$WORK/py.xml"
  if [ ${#UTF8_OPTION[@]} -gt 0 ]; then
    iconv -f UTF-16 -t UTF-8 "$WORK/py.xml" | sed '1s/encoding="UTF-16LE"/encoding="UTF-8"/' >"$WORK/py8.xml"
    mv "$WORK/py8.xml" "$WORK/py.xml"
  fi
  cmp -s "$WORK/py.xml" "$WORK/mv.xml" || { echo "the documents of $lines lines differ from the Python peer's" >&2; exit 1; }
  awk -v n="$lines" -v in_b="$(stat -c %s "$stmt")" -v out_b="$(stat -c %s "$WORK/mv.xml")" \
      -v ps="$(median py 1)" -v ms="$(median mv 1)" -v fs="$(median floor 1)" \
      -v pc="$(median py 2)" -v mc="$(median mv 2)" -v pk="$(median py 3)" -v mk="$(median mv 3)" \
      -v mf="$(median_ratio mv floor 1)" 'BEGIN {
    ms1 = ms > 0 ? ms : 0.005
    printf "%9d %7.1f %7.1f | %7.3f %7.3f %7.3f | %7.3f %7.3f | %8.1f %8.1f | %6.1fx %6.2fx %7.2f %7.2f", n,
           in_b / 1e6, out_b / 1e6, ps, ms, fs, pc, mc, pk / 1024, mk / 1024, ps / ms1, mf,
           mk * 1024 / out_b, ms1 / (n / 1e6) }'
  end_row
  rm -f "$stmt" "$WORK/py.xml" "$WORK/mv.xml" "$WORK/floor.xml" "$WORK/base.xml"
done
