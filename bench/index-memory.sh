#!/usr/bin/env bash
# The session index's resident memory over 30,000 and 100,000 past transcripts, for one bench
# build or two taken in turns (so that both see the same machine), each count RUNS times.
# Prints every run's counters (see bench/IndexMemoryBench.cpp).
#
#   bash bench/index-memory.sh BUILD_DIR [OTHER_BUILD_DIR] [RUNS]   (default RUNS: 2)
set -euo pipefail
builds=("$(realpath "$1")")
shift
if [[ $# -gt 0 && -d "$1" ]]; then
  builds+=("$(realpath "$1")")
  shift
fi
runs=${1:-2}
for build in "${builds[@]}"; do
  [[ -x "$build/bench/bench_IndexMemory" ]] || { echo "no $build/bench/bench_IndexMemory" >&2; exit 2; }
done
for ((run = 1; run <= runs; ++run)); do
  for build in "${builds[@]}"; do
    echo "== run $run: $build"
    "$build/bench/bench_IndexMemory" --benchmark_format=console 2>&1 | grep BM_IndexMemory
  done
done
