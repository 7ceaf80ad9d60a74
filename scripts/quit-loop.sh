#!/usr/bin/env bash
# Quits the program ROUNDS times with its threads busy, and counts how each quit ended. One
# throw-away home serves every round: LIVE live Claude Code sessions (a sleeping process each),
# PAST past transcripts for the search index to read, and the Claude app's folder with its
# database folder at mode 000. Each round starts the program on its own X server, waits for
# its board, waits a random 0-4 s, in most rounds opens Find Session (so that the index is
# reading) a random 0-400 ms before the end, and sends SIGTERM. Every third round runs without
# inotify (the kernel refuses an instance, as when the user's are used up), so that the folders
# are watched the fallback way. Run as root, the program runs without the rights that pass over
# a file's mode, so that the mode-000 folder stops it as it stops a plain user.
#
# Build the sanitized program first (make build SANITIZE=1); a round counts as failed when the
# program exits with anything but 0 or leaves a sanitizer report; a round whose program the X
# server turned away (it happens under heavy load) is counted apart, as it never quit.
#   scripts/quit-loop.sh [PROGRAM] [ROUNDS] [LIVE] [PAST]
#   (defaults: build-asan/src/app/purrlot 200 40 3000; logs of failed rounds are kept in
#   $KEEP, default /tmp/quit-loop-failures)
set -uo pipefail
program=$(readlink -f "${1:-build-asan/src/app/purrlot}")
rounds=${2:-200}
live=${3:-40}
past=${4:-3000}
keep=${KEEP:-/tmp/quit-loop-failures}
here=$(cd "$(dirname "$0")/.." && pwd)
[[ -x "$program" ]] || { echo "no $program: build it first" >&2; exit 2; }
for tool in xvfb-run xdotool python3 cc; do
  command -v $tool > /dev/null || { echo "missing $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quit-loop.XXXXXX")
chmod 755 "$work"
home="$work/home"
sleepers=()
cleanup() {
  [[ ${#sleepers[@]} -gt 0 ]] && kill "${sleepers[@]}" 2> /dev/null
  chmod -R u+rwx "$work" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$home/.claude/sessions" "$home/.config/Purrlot" "$home/run" "$keep"
chmod 700 "$home/run"

# Live sessions, one sleeping process each, with its real start in the record.
now_ms=$(($(date +%s) * 1000))
for i in $(seq 1 "$live"); do
  sleep 3600 &
  p=$!
  sleepers+=("$p")
  mkdir -p "$home/src/project-$i"
  case $((i % 3)) in
    0) status='"status":"waiting","waitingFor":"Approve edit?"' ;;
    1) status='"status":"busy"' ;;
    *) status='"status":"idle"' ;;
  esac
  printf '{"pid":%d,"sessionId":"00000000-0000-4000-8000-%012d","cwd":"%s","name":"task %d","entrypoint":"cli","kind":"interactive",%s,"startedAt":%d,"statusUpdatedAt":%d}\n' \
    "$p" "$i" "$home/src/project-$i" "$i" "$status" "$now_ms" "$((now_ms - i * 60000))" \
    > "$home/.claude/sessions/$p.json"
done

# Past transcripts: short ones, and one in ten long.
python3 - "$home" "$past" << 'EOF'
import json, os, sys
home, count = sys.argv[1], int(sys.argv[2])
body = "x" * 600
for i in range(count):
    cwd = f"/home/dev/project-{i % 40}"
    folder = os.path.join(home, ".claude/projects", cwd.replace("/", "-"))
    os.makedirs(folder, exist_ok=True)
    common = {"cwd": cwd, "gitBranch": "main", "entrypoint": "cli",
              "sessionId": f"10000000-0000-4000-8000-{i:012d}",
              "timestamp": f"2025-10-09T08:{10 + i % 50}:00.000Z"}
    lines = [dict(common, type="user", message={"role": "user", "content": f"Look at issue {i}"})]
    for _ in range(120 if i % 10 == 0 else 10):
        lines.append(dict(common, type="assistant",
                          message={"role": "assistant", "content": [{"type": "text", "text": body}]}))
        lines.append(dict(common, type="user", message={"role": "user", "content": [
            {"type": "tool_result", "content": body}]}))
    if i % 3 == 0:
        lines.append({"type": "ai-title", "aiTitle": f"Fixing issue {i}"})
    with open(os.path.join(folder, f"10000000-0000-4000-8000-{i:012d}.jsonl"), "w") as f:
        f.write("".join(json.dumps(line) + "\n" for line in lines))
EOF

# The Claude app's folder, its database folder at mode 000.
cp -r "$here/tests/fixtures/claudeapp/Claude" "$home/.config/Claude"
database="$home/.config/Claude/IndexedDB/https_claude.ai_0.indexeddb.leveldb"
chmod 000 "$database"

# The launcher that takes inotify away from the program (a seccomp filter, kept across exec).
cat > "$work/noinotify.c" << 'EOF'
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
int main(int argc, char** argv)
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_inotify_init1, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EMFILE),
    };
    struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    if (argc < 2 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program)) {
        perror("noinotify");
        return 2;
    }
    execvp(argv[1], argv + 1);
    perror("noinotify");
    return 2;
}
EOF
cc -O1 -o "$work/noinotify" "$work/noinotify.c" || exit 2

plain=()
[[ $(id -u) == 0 ]] && plain=(setpriv --bounding-set -dac_override,-dac_read_search --)

cat > "$work/round.sh" << EOF
#!/usr/bin/env bash
# One round on this X server: \$1 the round, \$2 "inotify" or "fallback".
log="$work/round.log"
launcher=()
[[ \$2 == fallback ]] && launcher=("$work/noinotify")
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$home" XDG_RUNTIME_DIR="$home/run" \
  LSAN_OPTIONS=suppressions=$here/tests/lsan.supp ASAN_OPTIONS=detect_leaks=1 \
  ${plain[*]} "\${launcher[@]}" "$program" > "\$log" 2>&1 &
pid=\$!
for ((i = 0; i < 300; i++)); do
  xdotool search --onlyvisible --pid \$pid > /dev/null 2>&1 && break
  kill -0 \$pid 2> /dev/null || break
  sleep 0.1
done
sleep "\$(printf '%d.%03d' \$((RANDOM % 4)) \$((RANDOM % 1000)))"
find=no
if ((RANDOM % 4 != 0)); then
  find=yes
  xdotool key ctrl+alt+super+f
  sleep "\$(printf '0.%03d' \$((RANDOM % 400)))"
fi
kill -TERM \$pid
wait \$pid
status=\$?
reports=\$(grep -cE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|DEADLYSIGNAL' "\$log")
# Under load the loop's X server may turn the program away before it starts: no quit to judge.
started=yes
grep -qE 'cannot connect to the X display|could not connect to display' "\$log" && started=no
echo "round \$1 \$2 find=\$find started=\$started exit=\$status reports=\$reports"
cp "\$log" "$keep/last-\$2.log"
if [[ \$started == yes && (\$status != 0 || \$reports != 0) ]]; then
  cp "\$log" "$keep/round-\$1.log"
fi
EOF
chmod +x "$work/round.sh"

echo "program $program: $rounds rounds, $live live sessions, $past past transcripts"
results="$work/results"
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash -c "
  for ((r = 1; r <= $rounds; r++)); do
    mode=inotify; ((r % 3 == 0)) && mode=fallback
    '$work/round.sh' \$r \$mode
  done" | tee "$results"

quits=$(grep '^round' "$results" | grep 'started=yes')
echo "== rounds: $(grep -c '^round' "$results"), of which the X server turned away: $(grep -c 'started=no' "$results")"
echo "== exit codes of the quits:"
sed -n 's/.* exit=\([0-9]*\).*/\1/p' <<< "$quits" | sort | uniq -c
echo "== quits with a sanitizer report: $(grep -c 'reports=[1-9]' <<< "$quits")"
echo "== by mode:"
for mode in inotify fallback; do
  echo "$mode: $(grep -c " $mode " <<< "$quits") quits, $(grep " $mode " <<< "$quits" | grep -vc 'exit=0 reports=0') failed"
done
! grep -v 'exit=0 reports=0' <<< "$quits" | grep -q .
