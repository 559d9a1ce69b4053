#!/usr/bin/env bash
# The main job, end to end, as one command on a fresh machine: installs what is missing (as
# scripts/test.sh does), builds the driver module and the host program (Release, build/demo), then
# lets `mirvane` turn the sample payment order into the bank's payment file and the sample statement
# file into the statement document, and shows both. Everything it makes is kept, and it says where.
#   scripts/demo.sh
#   SKIP_SETUP=1 scripts/demo.sh     never installs packages (a machine already set up)
#   DEMO_DIR=/some/folder scripts/demo.sh   where the run's files go (default build/demo/run;
#                                           emptied at the start of each run)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

BUILD_DIR=${BUILD_DIR:-build/demo}
JOBS=${JOBS:-$(nproc)}
WORK=${DEMO_DIR:-$BUILD_DIR/run}
case "$WORK" in /*) ;; *) WORK="$ROOT/$WORK" ;; esac

step() { printf '\n== %s\n' "$1"; }

if [ "${SKIP_SETUP:-0}" != "1" ] && ! bash scripts/setup.sh --check >/dev/null; then
  step "set-up (packages missing)"
  bash scripts/setup.sh
fi

step "build (Release, $BUILD_DIR)"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVANE_TESTS=OFF -DMIRVANE_SANITIZE=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target VelloncourtBank mirvane
MIRVANE="$ROOT/$BUILD_DIR/tools/mirvane/mirvane"
MODULE="$ROOT/$BUILD_DIR/libVelloncourtBank.so"

rm -rf "$WORK"
mkdir -p "$WORK/export" "$WORK/import" "$WORK/logs"
cp examples/statements/VYPIS_20261211.TXT "$WORK/import/"
# The driver writes its log (the statement lines it skipped or mended) when the configuration
# beside the module switches it on; this one sends it to the run's folder.
cat >"$ROOT/$BUILD_DIR/QORVA.CFG" <<EOF
; Written by scripts/demo.sh: the driver's log of the demo goes to $WORK/logs.
[Client]
[Server]
[Logs]
LogsDirectory=$WORK/logs
[Log.VelloncourtBank]
Enabled=1
Level=3
Target=file
EOF
export MIRVANE_PROPS="$WORK/mirvane.props"
export MIRVANE_DRIVER_MODULE="$MODULE"
cd "$WORK"

step "the driver"
"$MIRVANE" info

step "the driver's settings (kept by the host in $MIRVANE_PROPS)"
"$MIRVANE" props show
printf -- '-- props set ExportPath=... ImportPath=... FileNaming=0001 RunAfterExport=...:\n'
"$MIRVANE" props set "ExportPath=$WORK/export" "ImportPath=$WORK/import" "FileNaming=0001" \
  "RunAfterExport=ls -l %1"
"$MIRVANE" props show

step "payment order -> payment file"
"$MIRVANE" send "$ROOT/examples/payment-order.xml"
for f in "$WORK"/export/*.EIB; do
  printf -- '-- %s (code page 1250, shown as UTF-8):\n' "$(basename "$f")"
  iconv -f CP1250 -t UTF-8 "$f" | tr -d '\r'
done

step "statement file -> statement document"
"$MIRVANE" receive -o "$WORK/statement.xml" "$WORK/import/VYPIS_20261211.TXT"
"$MIRVANE" receive --utf8 -o "$WORK/statement-utf8.xml" "$WORK/import/VYPIS_20261211.TXT" >/dev/null
printf -- '-- statement-utf8.xml (the same document as UTF-8, indented):\n'
xmllint --format "$WORK/statement-utf8.xml"

step "what the driver left in its settings"
"$MIRVANE" props show

step "what the demo made (kept)"
cat <<EOF
Programs:      $MIRVANE
               $MODULE
               (cmake --install $BUILD_DIR --prefix DIR puts them into DIR/bin and DIR/lib)
Configuration: $ROOT/$BUILD_DIR/QORVA.CFG, beside the demo's module: it switches the driver's log
               on, so every later run of that module (by the demo or by hand) writes a log into
               $WORK/logs; remove the file to switch it off
Run folder:    $WORK
  properties:  $MIRVANE_PROPS
  payments:    $(ls "$WORK"/export/*.EIB | tr '\n' ' ')
  statement:   $WORK/statement.xml (UTF-16LE), $WORK/statement-utf8.xml (UTF-8)
  driver's logs (a file for each run that logged):
EOF
for log in "$WORK"/logs/*; do
  if [ -e "$log" ]; then printf '    %s\n' "$log"; fi
done
