#!/usr/bin/env bash
# The whole program's resident memory over a long Claude Code history shaped like a real one
# (bench/RealisticHistory.h), as a user meets it: the program on an X server of its own (Xvfb)
# with openbox, the search key pressed, the panel left open until the index has settled, a query
# typed, then closed. For each history size, each build in turns (so that both see the same
# machine), RUNS times, it prints the program's VmRSS in MB:
#   alone   before the search key, the board up and idle
#   open    the panel open and the program idle again (the read ended and published, then
#           "par" typed and searched)
#   peak    the most the program held up to then, the read included (VmHWM)
#   closedN N seconds after the panel closed (10, 30 and 60)
#   peakAll the most the program held from its start to the last of those (VmHWM)
# and the seconds from the key to the settled panel, and the processor seconds it took.
#
#   bash bench/program-memory.sh BUILD_DIR [OTHER_BUILD_DIR] [RUNS] [COUNTS]
#   (defaults: RUNS 1, COUNTS "30000 100000"; the first build's bench/realistic-history writes
#   the history)
set -euo pipefail
builds=("$(realpath "$1")")
shift
if [[ $# -gt 0 && -d "$1" ]]; then
  builds+=("$(realpath "$1")")
  shift
fi
runs=${1:-1}
counts=${2:-"30000 100000"}
for build in "${builds[@]}"; do
  [[ -x "$build/src/app/purrlot" ]] || { echo "no $build/src/app/purrlot" >&2; exit 2; }
done
generator="${builds[0]}/bench/realistic-history"
[[ -x "$generator" ]] || { echo "no $generator" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
sessions=0
source "$here/launch/setup.sh"

rss() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
hwm() { awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# Waits until the program has used less than 2% of a core over each of three seconds in a row
# (the panel's refresh every 5 s costs less than that); at most `limit` seconds.
settle() {
  local pid=$1 limit=$2 quiet=0 before now
  before=$(ticks "$pid")
  for ((s = 0; s < limit; ++s)); do
    sleep 1
    now=$(ticks "$pid")
    if (( (now - before) * 50 < hz )); then
      quiet=$((quiet + 1))
      (( quiet >= 3 )) && return 0
    else
      quiet=0
    fi
    before=$now
  done
  return 1
}

for count in $counts; do
  # The history, written once for every build and run of this size.
  rm -rf "$home/.claude/projects" "$home/src"
  "$generator" "$home" "$count" 1 "$(date +%s)"
  sync
  for ((run = 1; run <= runs; ++run)); do
    for build in "${builds[@]}"; do
      rm -rf "$home/.local/share/Purrlot"
      "$build/src/app/purrlot" >/dev/null 2>&1 &
      pid=$!
      settle "$pid" 30 || true
      sleep 2
      alone=$(rss "$pid")
      t0=$(date +%s.%N)
      c0=$(ticks "$pid")
      xdotool key ctrl+alt+super+f
      settle "$pid" 600 || echo "(not settled)"
      t1=$(date +%s.%N)
      c1=$(ticks "$pid")
      xdotool type --delay 120 par
      settle "$pid" 60 || true
      open=$(rss "$pid")
      peak=$(hwm "$pid")
      panel=$(xdotool search --onlyvisible --name "Find Session" 2>/dev/null | head -1 || true)
      xdotool key Escape
      sleep 10
      closed10=$(rss "$pid")
      sleep 20
      closed30=$(rss "$pid")
      sleep 30
      closed60=$(rss "$pid")
      peakAll=$(hwm "$pid")
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      printf '%s, %s, run %d: alone %s, open %s, peak %s, closed10 %s, closed30 %s, closed60 %s, peakAll %s MB; settled after %.1f s, %.1f s CPU%s\n' \
        "$build" "$count" "$run" "$alone" "$open" "$peak" "$closed10" "$closed30" \
        "$closed60" "$peakAll" "$(echo "$t1 - $t0" | bc)" "$(echo "($c1 - $c0) / $hz" | bc -l)" \
        "$([[ -n $panel ]] || echo ' (no panel seen)')"
    done
  done
done
