#!/usr/bin/env bash
# The payment export of `mirvane send` beside its I/O floor: reading the order and writing and
# flushing a file of the payment file's size (cat + dd), on generated orders of the sizes named:
# wall time, processor time and peak memory (maximum resident set size) of each whole process, and
# their ratios. An order of one payment shows what the process costs before its rows (the module's
# load and start, the properties, the file's publication).
#   bench/send_vs_floor.sh                 1, 10 000 and 100 000 rows
#   bench/send_vs_floor.sh 5000            the sizes named
# BUILD_DIR names an optimised build holding mirvane (default build/bench, made by scripts/bench.sh).
# RUNS (default 7) runs of each per size, taking turns; every figure is a median.
# BASELINE names the mirvane of a former build (its module beside it): it runs in the same turns,
# its figures are printed beside, and its payment files must equal this build's byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/bench}
RUNS=${RUNS:-7}
MIRVANE=$BUILD_DIR/tools/mirvane/mirvane
[ -x "$MIRVANE" ] || { echo "no $MIRVANE: build it first (scripts/bench.sh or cmake --build $BUILD_DIR --target mirvane VelloncourtBank)" >&2; exit 2; }
BASELINE=${BASELINE:-}
[ -z "$BASELINE" ] || [ -x "$BASELINE" ] || { echo "no $BASELINE" >&2; exit 2; }
[ $# -gt 0 ] || set -- 1 10000 100000
PYTHON=${PYTHON:-/usr/bin/python3}
[ -x "$PYTHON" ] || PYTHON=$(command -v python3)

WORK=$(mktemp -d /tmp/mv-send-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/export"
"$MIRVANE" -p "$WORK/props" props set "ExportPath=$WORK/export" >/dev/null
. bench/process_figures.sh

# order ROWS FILE: a payment order of ROWS domestic payments of differing amounts and accounts.
order() {
  "$PYTHON" - "$1" "$2" <<'PY'
import sys
rows, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<ZEFA-RQ-PaymentOrder><BankAccount><BankAccount>'
            '19-2000145399/5940</BankAccount></BankAccount><Rows>')
    for i in range(rows):
        f.write('<Row><Amount>%d.%02d</Amount><TargetBankAccount>%010d/2010</TargetBankAccount>'
                '<VarSymbol>%d</VarSymbol><SentDate>20261215</SentDate></Row>'
                % (1 + i % 100000, i % 100, 2400000000 + i, 1000 + i))
    f.write('</Rows></ZEFA-RQ-PaymentOrder>\n')
PY
}
FLOOR='cat "$1" >/dev/null && dd if="$2" of="$3" bs=1M conv=fsync status=none'

# send NAME PROGRAM ORDER: one timed run into an empty export folder; the payment file's path.
send() {
  rm -f "$WORK"/export/*
  run "$1" "$2" -p "$WORK/props" send "$3"
  ls "$WORK"/export/*
}

printf '%9s %7s %7s | %7s %7s | %7s | %8s | %7s %7s' rows in_MB out_MB mv_s floor_s mv_cpu mv_MiB mv/floor us/row
[ -z "$BASELINE" ] && echo || printf ' | %7s %7s %8s %7s\n' base_s base_cpu base_MiB base/fl
for rows in "$@"; do
  doc=$WORK/o$rows.xml
  order "$rows" "$doc"
  : >"$WORK/mv"; : >"$WORK/floor"; : >"$WORK/base"
  for _ in $(seq "$RUNS"); do
    out=$(send mv "$MIRVANE" "$doc")
    mv "$out" "$WORK/mine"
    if [ -n "$BASELINE" ]; then
      cmp -s "$WORK/mine" "$(send base "$BASELINE" "$doc")" ||
        { echo "the payment files of $rows rows differ from the baseline's" >&2; exit 1; }
    fi
    run floor bash -c "$FLOOR" floor "$doc" "$WORK/mine" "$WORK/floor.out"
  done
  awk -v n="$rows" -v in_b="$(stat -c %s "$doc")" -v out_b="$(stat -c %s "$WORK/mine")" -v ms="$(median mv 1)" \
      -v fs="$(median floor 1)" -v mc="$(median mv 2)" -v mk="$(median mv 3)" -v mf="$(median_ratio mv floor 1)" 'BEGIN {
    ms1 = ms > 0 ? ms : 0.005
    printf "%9d %7.1f %7.1f | %7.3f %7.3f | %7.3f | %8.1f | %6.2fx %7.2f", n, in_b / 1e6, out_b / 1e6, ms, fs, mc,
           mk / 1024, mf, ms1 * 1e6 / n }'
  end_row
  rm -f "$doc" "$WORK"/export/* "$WORK/floor.out" "$WORK/mine"
done
