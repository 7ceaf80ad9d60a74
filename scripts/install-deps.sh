#!/usr/bin/env bash
# Installs what building, testing and running Purrlot needs on Debian 12, and only what is
# missing: dpkg is asked first, so a machine that has everything never touches apt.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake make ninja-build pkg-config mold
  # runtime libraries
  qt6-base-dev libicu-dev libxcb1-dev libx11-xcb-dev libxss-dev libgl-dev
  # the X extensions the pointer watch, the cat windows and the search key speak: XInput 2,
  # RECORD, SHAPE, MIT-SHM and XKB
  libxcb-xinput-dev libxcb-record0-dev libxcb-shape0-dev libxcb-shm0-dev libxcb-xkb-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # D-Bus tests: a private bus that plays logind and power-profiles-daemon
  dbus-daemon
  # X tests: a real server, a window manager and a tray host
  xvfb xauth openbox trayer x11-utils imagemagick
  # the board as most desktops show it, see-through, in its benchmarks
  xcompmgr
  # window focus and resume tests: terminals to raise, link handlers, a window poker
  xterm xdg-utils xdotool
  # checking the installed desktop entry
  desktop-file-utils
  # a session in a terminal multiplexer's pane, shown by an attached client
  tmux screen
  # switching the keyboard's layout under the search key
  x11-xkb-utils
  # a second monitor on the test's server (xrandr --setmonitor)
  x11-xserver-utils
  # reading the clipboard the program filled
  xclip
  # reading the pointer's cursor image in tests (XFixes)
  libxfixes-dev
  # test-only references for the Claude app readers
  libsnappy-dev libleveldb-dev
  # the kill -9 check of our store files: an outside JSON parser
  jq
  # sanitizer and fuzzer builds
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
