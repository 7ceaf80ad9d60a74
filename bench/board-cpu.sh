#!/usr/bin/env bash
# The board's cost in the real program: CPU of the program (utime + stime from /proc/PID/stat)
# over a stretch of seconds, on its own X server (Xvfb) with openbox and trayer, in a throw-away
# home with live Claude Code sessions: WORKING of them working (every fourth session, so at
# most a quarter; their tiles show the typing dots), every fourth waiting on the user, the
# others finished at spread-out times (as tools/try-desktop.sh has them). Nothing outside the throw-away home is touched.
#
#   bench/board-cpu.sh [-c] [-k] [-t SECONDS] [-w SETTLE] [-o SHOT.png] PROGRAM SESSIONS WORKING
#
#   -c  the cats as a user has them by default (waiting and finished sessions send one);
#       without it no cats, so that only the board moves
#   -k  a compositing manager (xcompmgr) runs, so the board is see-through as on most desktops
#   -t  seconds measured (default 60), after -w seconds (default 20: the board up and still)
#   -o  a screenshot of the screen taken at the end
set -u
cats=nocats; composited=plain; secs=60; settle=20; shot=""
while getopts "ckt:w:o:" opt; do
  case $opt in
    c) cats=cats ;; k) composited=composited ;; t) secs=$OPTARG ;; w) settle=$OPTARG ;;
    o) shot=$(readlink -f "$OPTARG") ;; *) sed -n '2,16p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 3 ] || { sed -n '2,16p' "$0"; exit 2; }
program=$(readlink -f "$1"); n=$2; working=$3
tools="xvfb-run openbox trayer xdotool bc"
[ $composited = composited ] && tools="$tools xcompmgr"
for tool in $tools; do
  command -v $tool >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)"; exit 2; }
done
home=$(mktemp -d "${TMPDIR:-/tmp}/board-cpu.XXXXXX")
pids=()
cleanup() { [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null; rm -rf "$home"; }
trap cleanup EXIT
mkdir -p "$home/.claude/sessions" "$home/.config/Purrlot" "$home/run"; chmod 700 "$home/run"
if [ "$cats" = cats ]; then
  echo '{}' > "$home/.config/Purrlot/settings.json"
else
  echo '{"cats.whenWaiting":false,"cats.whenFinished":false}' > "$home/.config/Purrlot/settings.json"
fi
now_ms=$(( $(date +%s) * 1000 ))
busy=0
for i in $(seq 1 "$n"); do
  sleep 3600 & p=$!; pids+=("$p")
  id=$(printf '00000000-0000-4000-8000-%012d' "$i")
  mkdir -p "$home/src/s-$i"
  # Working sessions spread over the board: every fourth, from the first.
  if [ $busy -lt "$working" ] && [ $((i % 4)) = 1 ]; then
    status='"status":"busy"'; busy=$((busy + 1))
  elif [ $((i % 4)) = 0 ]; then
    status='"status":"waiting","waitingFor":"Approve edit to \"src/main.ts\"?"'
  else
    status='"status":"idle"'
  fi
  updated=$(( now_ms - (i * 97 % 7200) * 1000 ))
  printf '{"pid":%d,"sessionId":"%s","cwd":"%s","name":"task %d","entrypoint":"cli","kind":"interactive",%s,"startedAt":%d,"statusUpdatedAt":%d}\n' \
    "$p" "$id" "$home/src/s-$i" "$i" "$status" "$now_ms" "$updated" > "$home/.claude/sessions/$p.json"
done
run=$(mktemp "${TMPDIR:-/tmp}/board-cpu-run.XXXXXX")
cat > "$run" <<EOS
cm=
[ $composited = composited ] && { xcompmgr >/dev/null 2>&1 & cm=\$!; }
openbox >/dev/null 2>&1 & ob=\$!
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 & tr=\$!
sleep 0.7
xdotool mousemove 1270 790
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME XDG_RUNTIME_DIR="$home/run" HOME="$home" "$program" >"$home/program.log" 2>&1 & PID=\$!
sleep $settle
t0=\$(awk '{print \$14+\$15}' /proc/\$PID/stat)
sleep $secs
t1=\$(awk '{print \$14+\$15}' /proc/\$PID/stat)
[ -n "$shot" ] && import -window root "$shot" 2>/dev/null
echo "$n sessions, $busy working, $cats, $composited: \$(echo "scale=2; (\$t1 - \$t0) * 100 / $(getconf CLK_TCK) / $secs" | bc)% of one core over $secs s (load \$(cut -d' ' -f1-3 /proc/loadavg))"
kill \$PID \$tr \$ob \$cm 2>/dev/null; wait \$PID 2>/dev/null
EOS
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$run"
rm -f "$run"
