#!/usr/bin/env bash
# The main job, end to end: builds the driver module and the host program (Release, build/demo),
# then lets `mirvane` turn the sample payment order into the bank's payment file and the sample
# statement file into the statement document, and shows both.
#   scripts/demo.sh                 (after scripts/setup.sh on a fresh machine)
#   KEEP=1 scripts/demo.sh          keeps the working folder and tells where it is
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

BUILD_DIR=${BUILD_DIR:-build/demo}
JOBS=${JOBS:-$(nproc)}

step() { printf '\n== %s\n' "$1"; }

step "build (Release, $BUILD_DIR)"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVANE_TESTS=OFF -DMIRVANE_SANITIZE=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target VelloncourtBank mirvane
MIRVANE="$ROOT/$BUILD_DIR/tools/mirvane/mirvane"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/mirvane-demo.XXXXXX")
if [ "${KEEP:-0}" = "1" ]; then
  trap 'echo; echo "Working folder kept: $WORK"' EXIT
else
  trap 'rm -rf "$WORK"' EXIT
fi
mkdir -p "$WORK/export" "$WORK/import"
cp examples/statements/VYPIS_20261211.TXT "$WORK/import/"
export MIRVANE_PROPS="$WORK/mirvane.props"
export MIRVANE_DRIVER_MODULE="$ROOT/$BUILD_DIR/libVelloncourtBank.so"
cd "$WORK"

step "the driver"
"$MIRVANE" info

step "the driver's settings (kept by the host in $MIRVANE_PROPS)"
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
printf -- '-- statement.xml (UTF-16LE, shown as UTF-8 and indented):\n'
xmllint --format --encode UTF-8 "$WORK/statement.xml"

step "what the driver left in its settings"
"$MIRVANE" props show
