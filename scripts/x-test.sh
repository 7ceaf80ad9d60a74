#!/usr/bin/env bash
# Runs one X test on an X server of its own, so that X tests run side by side: none shares a
# keyboard map, a window manager, the keyboard focus or a stacking order with another.
#
#   x-test.sh [--server-option OPTION]... PROGRAM [ARGUMENT]...
set -uo pipefail
options=()
while [[ ${1:-} == --server-option ]]; do
  options+=("$2")
  shift 2
done
number=$(mktemp)
# The server picks a free display and writes its number, then a newline, once it listens.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp "${options[@]}" 3>"$number" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$number"' EXIT
for _ in $(seq 200); do
  [[ $(wc -l <"$number") -ge 1 ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
display=$(head -1 "$number")
if [[ -z $display ]]; then
  echo "x-test: the X server did not start" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
