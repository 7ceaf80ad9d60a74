#!/usr/bin/env bash
# Starts the program from a build folder.
set -euo pipefail
build=${1:-build}
program="$build/src/app/purrlot"
if [[ -x "$program" ]]; then
  exec "$program"
fi
echo "Purrlot did not start: there is no program at $program, so the build in $build did not" \
  "make it. 'make run' builds it; its output says what stopped it." >&2
exit 1
