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
complaints=$(mktemp)
# The server picks a free display and writes its number, then a newline, once it listens. It
# keeps its state when its last client leaves: a reset between two looks of a test (xprop,
# xdotool) would forget the window manager's start, a keyboard map or a connection under way.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset "${options[@]}" 3>"$number" 2>"$complaints" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$number" "$complaints"' EXIT
# As long as the server runs, however busy the machine, up to a limit well inside the test's.
deadline=$((SECONDS + 120))
while [[ $(wc -l <"$number") -lt 1 ]] && kill -0 "$server" 2>/dev/null && ((SECONDS < deadline)); do
  sleep 0.05
done
display=$(head -1 "$number")
if [[ -z $display ]]; then
  if kill -0 "$server" 2>/dev/null; then
    echo "x-test: the X server named no display within 120 s" >&2
  else
    wait "$server"
    echo "x-test: the X server ended (exit status $?) before it named a display" >&2
  fi
  cat "$complaints" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
