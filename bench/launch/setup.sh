# Sourced by the launch benchmarks: builds the map watcher into $work, starts an X server of its
# own (Xvfb) with openbox (and trayer when installed), and makes a home of $sessions live Claude
# Code sessions with the search key on, exported as HOME and the XDG folders. Expects $here
# (the bench folder) and $sessions; leaves $work, $pids (ended on exit), median() and
# press_to_paint().
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The watcher, built here with the machine's compilers.
cc -O2 -o "$work/map-watch" "$here/launch/MapWatch.c" -lxcb -lxcb-xinput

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

# The milliseconds from the key press to the panel's first paint in map-watch's output (the two
# lines come from two processes, in either order); empty when either is missing.
press_to_paint() {
  awk '/^pressed / { at = $2 } /^search panel painted / { if (!p) p = $4 }
       END { if (at && p) printf "%.1f", p - at }'
}
