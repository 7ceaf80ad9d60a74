#!/usr/bin/env bash
# Starts the program from a build folder.
set -euo pipefail
build=${1:-build}
if [[ -x "$build/src/app/purrlot" ]]; then
  exec "$build/src/app/purrlot"
fi
echo "Purrlot has no window yet: the core library and its tests build (make test runs them)."
