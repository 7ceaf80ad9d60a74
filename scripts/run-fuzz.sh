#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build folder at once, each for a bounded time, and fails
# when any of them finds a crash, a leak or undefined behaviour.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-15}
mkdir -p "$build/fuzz-runs"
pids=()
names=()
for program in "$build"/tests/fuzz/fuzz_*; do
  [[ -x "$program" ]] || continue
  name=$(basename "$program")
  corpus="$build/fuzz-runs/$name"
  mkdir -p "$corpus"
  seeds=()
  case "$name" in
    fuzz_LevelDBLog | fuzz_LevelDBView | fuzz_ClaudeAppUnpack | fuzz_ClaudeAppRecords)
      # Logs and a table that hold several values, in several orders.
      seeds=("tests/fixtures/claudeapp/Claude/IndexedDB/https_claude.ai_0.indexeddb.leveldb"
             "tests/fixtures/claudeapp/multivalue") ;;
    fuzz_ClaudeAppSessions)
      seeds=("tests/fixtures/claudeapp/claude-code-sessions") ;;
    fuzz_Cowork)
      seeds=("tests/fixtures/claudeapp/cowork/Local Storage/leveldb") ;;
    fuzz_transcript_lines)
      seeds=("tests/fixtures/claudecode/transcripts") ;;
    fuzz_HubTranscript | fuzz_DiagnosticReport | fuzz_ProcFiles | fuzz_DesktopEntry)
      seeds=("tests/fuzz/seeds/${name#fuzz_}") ;;
  esac
  "$program" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$build/fuzz-runs/$name-" > "$build/fuzz-runs/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: $(grep -E '^#[0-9]+.*(DONE|pulse|NEW)' "$build/fuzz-runs/${names[$i]}.log" | tail -1)"
  else
    echo "fuzz ${names[$i]} FAILED; see $build/fuzz-runs/${names[$i]}.log"
    tail -40 "$build/fuzz-runs/${names[$i]}.log"
    status=1
  fi
done
exit $status
