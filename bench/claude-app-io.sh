#!/usr/bin/env bash
# What the program reads while nothing changes, beside large blobs of the Claude app: the bytes
# read (rchar and read_bytes of /proc/PID/io), the processor time (utime + stime) and the
# memory (VmRSS, VmHWM) of the real program over a quiet stretch, on its own X server (Xvfb with
# openbox), in a throw-away home whose Claude app folder is the test fixtures' profile with
# COUNT blob files of MB MiB each (random bytes, newer than the profile's own files) beside it.
# Nothing outside the throw-away home is touched.
#
#   [CROWD=N] [TOUCH=1] bench/claude-app-io.sh PROGRAM [COUNT] [MB] [SECONDS] [SETTLE]
#
#   COUNT blobs (default 3) of MB MiB (default 50); SECONDS measured (default 60) after SETTLE
#   seconds (default 45: the first read and one full re-read). CROWD puts N empty files at the
#   top of the blob folder, older than the blobs, as a long-used app folder gathers them.
#   TOUCH=1 touches the first blob as the stretch begins, after clearing the peak (VmHWM), so
#   the figures are what one changed blob costs.
set -u
[ $# -ge 1 ] || { sed -n '2,17p' "$0"; exit 2; }
crowd=${CROWD:-0}; touchone=${TOUCH:-0}
program=$(readlink -f "$1"); count=${2:-3}; mb=${3:-50}; secs=${4:-60}; settle=${5:-45}
here=$(cd "$(dirname "$0")/.." && pwd)
for tool in xvfb-run openbox; do
  command -v $tool >/dev/null || { echo "missing $tool"; exit 2; }
done
home=$(mktemp -d "${TMPDIR:-/tmp}/claude-app-io.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/run"; chmod 700 "$home/run"
cp -r "$here/tests/fixtures/claudeapp/Claude" "$home/.config/Claude"
find "$home/.config/Claude" -exec touch -d '-1 hour' {} +
blobs="$home/.config/Claude/IndexedDB/https_claude.ai_0.indexeddb.blob/1/00"
for i in $(seq 1 "$count"); do
  head -c $((mb * 1024 * 1024)) /dev/urandom > "$blobs/$(printf '%x' $((0x100 + i)))"
done
if [ "$crowd" -gt 0 ]; then
  (cd "$blobs/../.." && seq -f 'junk%.0f' 1 "$crowd" | xargs touch -d '-2 hours')
fi
first="$blobs/$(printf '%x' $((0x100 + 1)))"
run=$(mktemp "${TMPDIR:-/tmp}/claude-app-io-run.XXXXXX")
cat > "$run" <<EOS
openbox >/dev/null 2>&1 & ob=\$!
sleep 0.7
env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" "$program" >"$home/program.log" 2>&1 & PID=\$!
sleep $settle
io() { awk -v k="\$1" '\$1 == k":" {print \$2}' /proc/\$PID/io; }
ticks() { awk '{print \$14+\$15}' /proc/\$PID/stat; }
if [ "$touchone" = 1 ]; then echo 5 > /proc/\$PID/clear_refs; fi
r0=\$(io rchar); b0=\$(io read_bytes); t0=\$(ticks)
if [ "$touchone" = 1 ]; then touch "$first"; fi
sleep $secs
r1=\$(io rchar); b1=\$(io read_bytes); t1=\$(ticks)
rss=\$(awk '/^VmRSS/ {print \$2}' /proc/\$PID/status); hwm=\$(awk '/^VmHWM/ {print \$2}' /proc/\$PID/status)
echo "$count blobs of $mb MiB, crowd $crowd, touch $touchone, $secs s after $settle s: rchar \$(( (r1 - r0) / 1024 )) KiB, read_bytes \$(( (b1 - b0) / 1048576 )) MiB, cpu \$(echo "scale=2; (\$t1 - \$t0) / $(getconf CLK_TCK)" | bc) s, VmRSS \$((rss / 1024)) MiB, VmHWM \$((hwm / 1024)) MiB"
kill \$PID \$ob 2>/dev/null; wait \$PID 2>/dev/null
EOS
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$run"
rm -f "$run"
