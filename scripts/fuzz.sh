#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs one of them.
#   scripts/fuzz.sh NAME [RUNS] [extra libFuzzer options]   e.g. scripts/fuzz.sh params 10000000
# New inputs that reach new code are kept in fuzz/corpus/NAME.
#   MERGE=1 scripts/fuzz.sh NAME      minimises fuzz/corpus/NAME instead of fuzzing: the inputs that
#                                     keep every feature are kept, hand-made seeds (any file whose
#                                     name is not a 40-digit hash) always stay.
# A crash leaves its input as crash-<hash> in the current folder; keep it as a seed once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?fuzz target name, e.g. params}
runs=${2:-1000000}
shift $(( $# >= 2 ? 2 : 1 ))
BUILD_DIR=build/fuzz
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVANE_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
# Every subsystem library, as cmake/Subsystems.cmake made them (nested folders included).
targets=$(ninja -C "$BUILD_DIR" -t targets all | sed -n 's/^libmv_\([a-z_]*\)\.a: .*/mv_\1/p')
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target $targets
libs=$(for t in $targets; do echo "$BUILD_DIR/lib$t.a"; done)
out="$BUILD_DIR/${name}_fuzzer"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc "fuzz/${name}_fuzz.cpp" \
  -Wl,--start-group $libs -Wl,--end-group \
  $(pkg-config --libs zlib icu-uc icu-i18n libcrypto) -ldl -lpthread -o "$out"
corpus="fuzz/corpus/$name"
mkdir -p "$corpus"
if [ "${MERGE:-0}" = "1" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  "$out" -set_cover_merge=1 "$tmp" "$corpus"
  find "$corpus" -maxdepth 1 -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -delete
  for f in "$tmp"/*; do [ -e "$corpus/$(basename "$f")" ] || cp "$f" "$corpus/"; done
  echo "corpus $corpus: $(ls "$corpus" | wc -l) inputs"
  exit 0
fi
"$out" -runs="$runs" "$@" "$corpus"
