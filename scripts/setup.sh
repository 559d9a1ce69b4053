#!/usr/bin/env bash
# Installs every build and test dependency from Debian's packages.
# Non-interactive and idempotent: safe to run again on a machine that already has everything.
#   scripts/setup.sh            installs what is missing
#   scripts/setup.sh --check    only tells: lists the missing packages, exit code 1 when any
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  cmake ninja-build g++ clang lld lld-16 ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpcre2-dev libsqlite3-dev libexpat1-dev libssl-dev libicu-dev
  libpng-dev libjpeg62-turbo-dev libgif-dev
  libxml2-utils python3 pkg-config gdb
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core libgl-dev
  xvfb openbox xdotool x11-utils
  firebird3.0-server-core firebird3.0-server firebird-dev firebird3.0-utils
  fp-compiler
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${1:-}" = "--check" ]; then
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "missing packages: ${missing[*]}"
    exit 1
  fi
  exit 0
fi

# Always refresh the lists: the security-fixed expat and zlib are only seen after an update.
$SUDO apt-get update -qq
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Take the security-fixed runtime libraries on offer (a no-op when they are current).
$SUDO apt-get install -y -qq --only-upgrade libexpat1 zlib1g
