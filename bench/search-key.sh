#!/usr/bin/env bash
# The search key's first press after launch to the search panel's first paint, for one build or
# two taken in turns (so that both see the same load), on an X server of its own (Xvfb) with
# openbox (and trayer when installed), over a home with SESSIONS live Claude Code sessions. Each
# run starts the program, waits a second after its board is mapped, presses the key with
# xdotool and takes the time from the press as the X server took it to the paint as the program
# reports it (PURRLOT_PAINT_CLOCK). Prints every run and each build's median and quartiles.
#
#   bash bench/search-key.sh BUILD_DIR [OTHER_BUILD_DIR] [RUNS] [SESSIONS]   (defaults: - 9 40)
set -euo pipefail
builds=("$(realpath "$1")")
shift
if [[ $# -gt 0 && -d "$1" ]]; then
  builds+=("$(realpath "$1")")
  shift
fi
runs=${1:-9}
sessions=${2:-40}
for build in "${builds[@]}"; do
  [[ -x "$build/src/app/purrlot" ]] || { echo "no $build/src/app/purrlot" >&2; exit 2; }
done
here=$(cd "$(dirname "$0")" && pwd)
source "$here/launch/setup.sh"

quartiles() {
  sort -n | awk '{ v[NR] = $1 } END {
    if (!NR) { print "no runs"; exit }
    q = int((NR + 3) / 4); printf "median %s ms (quartiles %s-%s, %d runs)",
      (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[q], v[NR + 1 - q], NR }'
}

declare -A paint map
for run in $(seq 1 "$runs"); do
  for b in "${!builds[@]}"; do
    out=$(PURRLOT_PAINT_CLOCK=1 "$work/map-watch" --key ctrl+alt+super+f --name "Find Session" \
      -- "${builds[$b]}/src/app/purrlot" 2>&1) || true
    m=$(awk '/^keymap / { print $2 }' <<<"$out")
    k=$(press_to_paint <<<"$out")
    echo "run $run, ${builds[$b]}: search key to panel mapped ${m:-?} ms, painted ${k:-?} ms"
    [[ -n "$k" ]] && paint[$b]+="$k "
    [[ -n "$m" ]] && map[$b]+="$m "
    sleep 0.5
  done
done
for b in "${!builds[@]}"; do
  echo "${builds[$b]}: painted $(tr ' ' '\n' <<<"${paint[$b]:-}" | grep . | quartiles);" \
    "mapped $(tr ' ' '\n' <<<"${map[$b]:-}" | grep . | quartiles)"
done
