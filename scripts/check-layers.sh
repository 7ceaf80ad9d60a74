#!/usr/bin/env bash
# The layering rules of the code, checked by grep so that a stray include fails CI at once:
# core reaches neither the program nor the platform layer, keeps POSIX and X headers in
# core/base (the one place that opens other tools' files safely), and has no GUI, D-Bus or
# process starting; the platform layer never reaches the program.
set -uo pipefail
cd "$(dirname "$0")/.."

status=0
forbid() { # <message> <extended regex> <folder> [folder to leave out]
    local found
    found=$(grep -rnE --include='*.h' --include='*.cpp' "$2" "$3" | { [ -n "${4:-}" ] && grep -v "^$4/" || cat; })
    if [ -n "$found" ]; then
        echo "layers: $1:" >&2
        echo "$found" >&2
        status=1
    fi
}

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*'
forbid "src/core includes the program or the platform layer" "$include\"(app|platform)/" src/core
forbid "src/core includes a POSIX or X header outside core/base" \
    "$include<(unistd|fcntl|dirent|poll|signal|pwd|grp|spawn|termios|dlfcn|pthread|sys/[^>]*|X11/[^>]*|xcb/[^>]*)(\.h)?>" \
    src/core src/core/base
forbid "src/core includes a GUI, D-Bus or process header" \
    "$include<(Qt(Gui|Widgets|DBus)/[^>]*|Q(GuiApplication|Widget|Window|Image|Painter|Process|DBus[A-Za-z]*))>" src/core
forbid "src/platform includes the program" "$include\"app/" src/platform

[ $status -eq 0 ] && echo "layers: ok"
exit $status
