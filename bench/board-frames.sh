#!/usr/bin/env bash
# The board's cost per frame as instructions, which a busy machine does not change: the program
# runs under callgrind in board-cpu.sh's setting (its own X server, a throw-away home with live
# sessions), with instrumentation off until the board has been up for START seconds, then
# counted for SECONDS. Prints the instructions counted, the animation frames and paints in that
# time, and the instructions per frame (everything the program did, over the frames).
#
#   bench/board-frames.sh [-k] [-s START] [-t SECONDS] [-o OUT] PROGRAM SESSIONS WORKING
#
#   -k  a compositing manager runs (as board-cpu.sh -k)
#   -s  seconds before counting (default 60: the program starts slowly under callgrind)
#   -t  seconds counted (default 40)
#   -o  where the callgrind profile is kept (default: a temporary file, removed)
set -u
here=$(dirname "$(readlink -f "$0")")
composited=""; start=60; secs=40; out=""
while getopts "ks:t:o:" opt; do
  case $opt in
    k) composited=-k ;; s) start=$OPTARG ;; t) secs=$OPTARG ;; o) out=$(readlink -f "$OPTARG") ;;
    *) sed -n '2,14p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 3 ] || { sed -n '2,14p' "$0"; exit 2; }
for tool in valgrind callgrind_control python3; do
  command -v $tool >/dev/null || { echo "missing $tool"; exit 2; }
done
program=$(readlink -f "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/board-frames.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ -n "$out" ] || out="$work/callgrind.out"
# board-cpu.sh measures the process it starts: this one becomes valgrind, which dumps the
# profile once the counted seconds are over.
cat > "$work/run" <<EOS
#!/bin/bash
( sleep $start; callgrind_control -i on \$\$ >/dev/null
  sleep $secs; callgrind_control -d \$\$ >/dev/null; callgrind_control -i off \$\$ >/dev/null ) &
exec valgrind --tool=callgrind --trace-children=yes --instr-atstart=no --callgrind-out-file="$out.part" "$program"
EOS
chmod +x "$work/run"
bash "$here/board-cpu.sh" $composited -w 2 -t $((start + secs + 15)) "$work/run" "$2" "$3" >/dev/null
dump=$(ls "$out.part".* 2>/dev/null | head -1)
[ -n "$dump" ] || { echo "no profile was written"; exit 1; }
mv "$dump" "$out"; rm -f "$out.part"
python3 - "$out" <<'EOF'
import re, sys
names, calls, current, total = {}, {}, None, 0
for line in open(sys.argv[1], errors='replace'):
    m = re.match(r'(c?fn)=\((\d+)\)(?: (.*))?', line)
    if m:
        kind, i, name = m.groups()
        if name:
            names[i] = name.strip()
        if kind == 'cfn':
            current = names.get(i, '')
        continue
    if line.startswith('calls=') and current is not None:
        calls[current] = calls.get(current, 0) + int(line.split()[0][6:])
        current = None
    elif line.startswith('totals:'):
        total = int(line.split()[1])
def count(part):
    return sum(n for name, n in calls.items() if part in name)
frames = count('AnimationClock::tick()')
paints = count('PurrlotWindow::paintEvent(')
print(f'{total:,} instructions, {frames} frames, {paints} board paints', end='')
print(f', {total / frames:,.0f} instructions a frame' if frames else '')
EOF
