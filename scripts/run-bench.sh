#!/usr/bin/env bash
# Runs every benchmark program of a bench build folder.
set -euo pipefail
build=${1:-build-bench}
status=0
for program in "$build"/bench/bench_*; do
  [[ -x "$program" ]] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_min_time=0.2 || status=1
done
exit $status
