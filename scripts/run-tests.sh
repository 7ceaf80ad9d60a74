#!/usr/bin/env bash
# Runs every test of a build folder under one ctest run. Each test labelled x11 starts an Xvfb
# of its own; the others run with DISPLAY removed (see cmake/PurrlotTesting.cmake), and none
# reaches the display of the desktop this runs on.
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
cd "$build"
unset DISPLAY
exec ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 300
