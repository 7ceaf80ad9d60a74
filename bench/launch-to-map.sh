#!/usr/bin/env bash
# Launch to board on screen, against a bare Qt window started the same way, on an X server of
# its own (Xvfb) with openbox (and trayer when installed), over a home with SESSIONS live
# Claude Code sessions. Runs alternate between the two programs; prints every run and the
# medians, the ratio of the medians, and the search key's first press (as the X server took it)
# to the panel's mapping and to its first paint handed to the server (the program's own report,
# asked for with PURRLOT_PAINT_CLOCK).
#
#   bash bench/launch-to-map.sh [BUILD_DIR] [RUNS] [SESSIONS]      (defaults: build 9 40)
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-9}
sessions=${3:-40}
program="$build/src/app/purrlot"
[[ -x "$program" ]] || { echo "no $program: build the purrlot target first" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/launch/setup.sh"
g++ -O2 -std=c++17 -fPIC -o "$work/bare-window" "$here/launch/BareWindow.cpp" \
  $(pkg-config --cflags --libs Qt6Widgets)

bare=() board=() keymap=() key=()
for run in $(seq 1 "$runs"); do
  b=$("$work/map-watch" -- "$work/bare-window" | awk '/^map/ { print $2 }')
  out=$(PURRLOT_PAINT_CLOCK=1 "$work/map-watch" --key ctrl+alt+super+f --name "Find Session" \
    -- "$program" 2>&1)
  p=$(awk '/^map / { print $2 }' <<<"$out")
  m=$(awk '/^keymap / { print $2 }' <<<"$out")
  k=$(press_to_paint <<<"$out")
  echo "run $run: bare window $b ms, board $p ms, search key to panel mapped $m ms, painted $k ms"
  bare+=("$b") board+=("$p") keymap+=("$m") key+=("$k")
  sleep 0.5
done
mb=$(printf '%s\n' "${bare[@]}" | median)
mp=$(printf '%s\n' "${board[@]}" | median)
mm=$(printf '%s\n' "${keymap[@]}" | median)
mk=$(printf '%s\n' "${key[@]}" | median)
echo "median over $runs runs, $sessions sessions: bare window $mb ms, board $mp ms" \
  "(ratio $(awk -v p="$mp" -v b="$mb" 'BEGIN { printf "%.2f", p / b }')), search key to panel" \
  "mapped $mm ms, painted $mk ms"
