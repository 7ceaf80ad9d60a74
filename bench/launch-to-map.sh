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
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The watcher and the floor, built here with the machine's compilers.
cc -O2 -o "$work/map-watch" "$here/launch/MapWatch.c" -lxcb -lxcb-xinput
g++ -O2 -std=c++17 -fPIC -o "$work/bare-window" "$here/launch/BareWindow.cpp" \
  $(pkg-config --cflags --libs Qt6Widgets)

# The X server, its window manager and a tray.
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
pids+=($!)
read -r number <&3
export DISPLAY=":$number"
openbox >/dev/null 2>&1 &
pids+=($!)
if command -v trayer >/dev/null; then
  trayer --edge bottom >/dev/null 2>&1 &
  pids+=($!)
fi
sleep 1

# The home: live sessions, each a sleeping process the registry names.
home="$work/home"
mkdir -p "$home/.claude/sessions" "$home/.config/Purrlot" "$home/.local/share" "$home/.run"
chmod 700 "$home/.run"
now=$(date +%s%3N)
for n in $(seq 1 "$sessions"); do
  sleep 3600 &
  pid=$!
  pids+=($pid)
  status=idle
  (( n % 4 == 0 )) && status=waiting
  printf '{"pid":%d,"sessionId":"00000000-0000-4000-8000-%012d","cwd":"%s/src/project-%d","name":"task %d","entrypoint":"cli","kind":"interactive","status":"%s","startedAt":%d,"statusUpdatedAt":%d}' \
    "$pid" "$n" "$home" "$n" "$n" "$status" "$now" $((now - n * 60000)) \
    > "$home/.claude/sessions/$pid.json"
done
echo '{"search.hotKey": true}' > "$home/.config/Purrlot/settings.json"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_RUNTIME_DIR="$home/.run"
unset QT_QPA_PLATFORM

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bare=() board=() keymap=() key=()
for run in $(seq 1 "$runs"); do
  b=$("$work/map-watch" -- "$work/bare-window" | awk '/^map/ { print $2 }')
  out=$(PURRLOT_PAINT_CLOCK=1 "$work/map-watch" --key ctrl+alt+super+f --name "Find Session" \
    -- "$program" 2>&1)
  p=$(awk '/^map / { print $2 }' <<<"$out")
  m=$(awk '/^keymap / { print $2 }' <<<"$out")
  k=$(awk '/^pressed / { at = $2 } /^search panel painted / { if (at) { printf "%.1f", $4 - at; exit } }' <<<"$out")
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
