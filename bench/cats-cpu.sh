#!/usr/bin/env bash
# The cats' cost in the real program: CPU of the program (utime + stime from /proc/PID/stat)
# over a stretch of seconds, on its own X server (Xvfb) with openbox and trayer, in a throw-away
# home with live Claude Code sessions that all wait on the user, so that every session has a
# cat and no tile breathes. Nothing outside the throw-away home is touched.
#
#   bench/cats-cpu.sh PROGRAM SESSIONS still|move [SECONDS] [SETTLE]
#
#   still  the pointer rests where the cats sit down around it (SESSIONS 0 is the empty board)
#   move   the pointer sweeps 500 px to and fro at 500 px/s, so the cats keep following
#   SECONDS measured (default 60), after SETTLE seconds (default 100: the cats out, seated and
#   their sprites drawn once)
set -u
[ $# -ge 3 ] || { sed -n '2,13p' "$0"; exit 2; }
program=$(readlink -f "$1"); n=$2; mode=$3; secs=${4:-60}; settle=${5:-100}
for tool in xvfb-run openbox trayer xdotool bc; do
  command -v $tool >/dev/null || { echo "missing $tool"; exit 2; }
done
home=$(mktemp -d "${TMPDIR:-/tmp}/cats-cpu.XXXXXX")
pids=()
cleanup() { [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null; rm -rf "$home"; }
trap cleanup EXIT
mkdir -p "$home/.claude/sessions" "$home/.config/Purrlot" "$home/run"; chmod 700 "$home/run"
echo '{"cats.everyTile":true}' > "$home/.config/Purrlot/settings.json"
now_ms=$(( $(date +%s) * 1000 ))
for i in $(seq 1 "$n"); do
  sleep 3600 & p=$!; pids+=("$p")
  id=$(printf '00000000-0000-4000-8000-%012d' "$i")
  mkdir -p "$home/src/s-$i"
  printf '{"pid":%d,"sessionId":"%s","cwd":"%s","name":"task %d","entrypoint":"cli","kind":"interactive","status":"waiting","startedAt":%d,"statusUpdatedAt":%d}\n' \
    "$p" "$id" "$home/src/s-$i" "$i" "$now_ms" "$(( now_ms - i * 60000 ))" > "$home/.claude/sessions/$p.json"
done
run=$(mktemp "${TMPDIR:-/tmp}/cats-cpu-run.XXXXXX")
cat > "$run" <<EOS
openbox >/dev/null 2>&1 & ob=\$!
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 & tr=\$!
sleep 0.7
xdotool mousemove 900 700
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME XDG_RUNTIME_DIR="$home/run" HOME="$home" "$program" >"$home/program.log" 2>&1 & PID=\$!
sleep 2
# A relative move, as a mouse makes: a warp reaches no XInput 2 watch.
xdotool mousemove_relative 1 0
sleep $settle
mover=
if [ "$mode" = move ]; then
  ( while true; do
      for k in \$(seq 20); do xdotool mousemove_relative 25 0; sleep 0.05; done
      for k in \$(seq 20); do xdotool mousemove_relative -- -25 0; sleep 0.05; done
    done ) & mover=\$!
fi
t0=\$(awk '{print \$14+\$15}' /proc/\$PID/stat)
sleep $secs
t1=\$(awk '{print \$14+\$15}' /proc/\$PID/stat)
[ -n "\$mover" ] && kill \$mover
echo "$mode, $n sessions: \$(echo "scale=2; (\$t1 - \$t0) * 100 / $(getconf CLK_TCK) / $secs" | bc)% of one core over $secs s"
kill \$PID \$tr \$ob 2>/dev/null; wait \$PID 2>/dev/null
EOS
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$run"
rm -f "$run"
