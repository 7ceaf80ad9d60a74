#!/usr/bin/env bash
# Runs every test of a build folder under one ctest run. An Xvfb server is started for the
# tests labelled x11; the others run with DISPLAY removed (see cmake/PurrlotTesting.cmake).
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
cd "$build"
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 300
