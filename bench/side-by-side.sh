#!/usr/bin/env bash
# Two builds' processor cost compared as the machine allows: one after the other, a busy
# machine's load moves by more than a change saves, so the two programs run at the same time,
# each on an X server of its own, in pairs whose starting order alternates. Each pair prints
# both figures and the second's difference from the first program in per cent.
#
#   bench/side-by-side.sh PAIRS BEFORE AFTER -- BENCH [ARGS...]
#
#   BEFORE, AFTER  the two programs (a build's src/app/purrlot)
#   BENCH          board-cpu.sh or cats-cpu.sh (here, in bench/), given the program and then
#                  ARGS, e.g.  -- board-cpu.sh -t 60 -w 15 PROGRAM 80 20
#                              -- cats-cpu.sh PROGRAM 10 move 60 60
#                  PROGRAM stands where the program goes; board-cpu.sh's options come first.
set -u
here=$(dirname "$(readlink -f "$0")")
[ $# -ge 5 ] && [ "$4" = "--" ] || { sed -n '2,13p' "$0"; exit 2; }
pairs=$1; before=$(readlink -f "$2"); after=$(readlink -f "$3"); bench=$5
shift 5
[ -x "$before" ] && [ -x "$after" ] || { echo "no program at $before or $after"; exit 2; }
[ -f "$here/$bench" ] || { echo "no bench/$bench"; exit 2; }
run() {
  local program=$1 args=() a
  for a in "${@:2}"; do [ "$a" = PROGRAM ] && args+=("$program") || args+=("$a"); done
  bash "$here/$bench" "${args[@]}" | grep -o '[0-9.]*% of one core' | head -1 | cut -d% -f1
}
out=$(mktemp -d "${TMPDIR:-/tmp}/side-by-side.XXXXXX")
trap 'rm -rf "$out"' EXIT
for pair in $(seq 1 "$pairs"); do
  if [ $((pair % 2)) = 1 ]; then first=before; else first=after; fi
  second=$([ $first = before ] && echo after || echo before)
  eval "firstProgram=\$$first secondProgram=\$$second"
  run "$firstProgram" "$@" > "$out/$first" &
  sleep 1
  run "$secondProgram" "$@" > "$out/$second"
  wait
  b=$(cat "$out/before"); a=$(cat "$out/after")
  change=$(echo "scale=1; ($a - $b) * 100 / $b" | bc 2>/dev/null)
  echo "pair $pair ($first first): before ${b}%, after ${a}%, ${change}% (load $(cut -d' ' -f1-3 /proc/loadavg))"
done
