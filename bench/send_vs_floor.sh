#!/usr/bin/env bash
# The payment export of `mirvane send` beside its I/O floor: reading the order and writing and
# flushing a file of the payment file's size (cat + dd), on generated orders of the sizes named:
# wall time, processor time and peak memory (maximum resident set size) of each whole process, and
# their ratios.
#   bench/send_vs_floor.sh                 10 000 and 100 000 rows
#   bench/send_vs_floor.sh 5000            the sizes named
# BUILD_DIR names an optimised build holding mirvane (default build/bench, made by scripts/bench.sh).
# RUNS (default 7) runs of each per size, taking turns; every figure is a median.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/bench}
RUNS=${RUNS:-7}
MIRVANE=$BUILD_DIR/tools/mirvane/mirvane
[ -x "$MIRVANE" ] || { echo "no $MIRVANE: build it first (scripts/bench.sh or cmake --build $BUILD_DIR --target mirvane VelloncourtBank)" >&2; exit 2; }
[ $# -gt 0 ] || set -- 10000 100000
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

printf '%9s %7s %7s | %7s %7s | %7s | %8s | %7s %7s\n' rows in_MB out_MB mv_s floor_s mv_cpu mv_MiB mv/floor us/row
for rows in "$@"; do
  doc=$WORK/o$rows.xml
  order "$rows" "$doc"
  : >"$WORK/mv"; : >"$WORK/floor"
  for _ in $(seq "$RUNS"); do
    rm -f "$WORK"/export/*
    run mv "$MIRVANE" -p "$WORK/props" send "$doc"
    out=$(ls "$WORK"/export/*)
    run floor bash -c "$FLOOR" floor "$doc" "$out" "$WORK/floor.out"
  done
  awk -v n="$rows" -v in_b="$(stat -c %s "$doc")" -v out_b="$(stat -c %s "$out")" -v ms="$(median mv 1)" \
      -v fs="$(median floor 1)" -v mc="$(median mv 2)" -v mk="$(median mv 3)" 'BEGIN {
    ms1 = ms > 0 ? ms : 0.005; fs1 = fs > 0 ? fs : 0.005
    printf "%9d %7.1f %7.1f | %7.2f %7.2f | %7.2f | %8.1f | %6.2fx %7.2f\n", n, in_b / 1e6, out_b / 1e6, ms, fs, mc,
           mk / 1024, ms1 / fs1, ms1 * 1e6 / n }'
  rm -f "$doc" "$WORK"/export/* "$WORK/floor.out"
done
