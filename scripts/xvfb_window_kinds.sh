#!/usr/bin/env bash
# The window kinds of the Qt plugin under a real X server with a window manager: starts Xvfb and
# openbox on a free display, runs the window-kind tests of the Qt test program there (QT_QPA_PLATFORM
# xcb instead of offscreen) and lists what the window manager was told of each window (its type,
# its transient owner, its state) with xprop while a test holds it open. Not part of CI; run it by
# hand after changing the plugin's window flags:
#   bash scripts/xvfb_window_kinds.sh [build folder, default build/test]
set -euo pipefail
build="${1:-build/test}"
program="$build/test_qtwindows"
plugin="$build/libMirvaneQtWindows.so"
[ -x "$program" ] || { echo "no $program: build the target test_qtwindows first" >&2; exit 1; }
# The server picks a free display and writes its number once it accepts connections.
display_file=$(mktemp)
Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp >"$display_file" 2>/dev/null &
xvfb=$!
wm=
trap 'kill $wm $xvfb 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do [ "$(tail -c 1 "$display_file" | od -An -c | tr -d " ")" = '\n' ] && break; sleep 0.1; done
display=:$(head -n 1 "$display_file")
[ "$display" != ":" ] || { echo "the X server did not start" >&2; exit 1; }
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb MIRVANE_WINDOW_PLUGIN=$plugin ASAN_OPTIONS=detect_leaks=0
# The window manager's view of every window, taken while each test holds its windows up.
export MIRVANE_HOLD_MS=2500
"$program" --gtest_filter='QtWindowKinds.*' &
tests=$!
for round in 1 2 3 4 5 6 7 8; do
  sleep 1.2
  echo "=== look $round"
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    echo "--- window $id: $(xdotool getwindowname "$id" 2>/dev/null)"
    xprop -id "$id" WM_CLASS _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR _NET_WM_STATE 2>/dev/null || true
  done
done
wait $tests
