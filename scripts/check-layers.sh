#!/usr/bin/env bash
# The layering rules of the code, checked by grep so that a stray include fails CI at once:
# core reaches neither the program nor the platform layer, keeps POSIX and X headers in
# core/base (the one place that opens other tools' files safely), and has no GUI, D-Bus or
# process starting; the platform layer never reaches the program.
#
# Inside core the folders stand on floors, and a folder includes only its own files and
# folders on the floors below it:
#   1 base                  dates, results, settings, our stores, safe reads of others' files
#   2 system                the interfaces the platform layer implements
#   3 session               the session record and the shapes of its ids
#   4 marks                 what the user sets on sessions
#   5 board claudecode claudeapp   tile rules; the readers of the tools' files
#   6 actions               bringing a window forward, resume commands
#   7 search                the index, the query engine and what a result does
#   8 model                 the one model every view reads
#   9 cats shell            the herd; menus, details, updates
#  10 settings report       the settings pages' rules; the diagnostic report
# Above core: src/platform, then src/app.
# CHECK_LAYERS_ROOT checks another tree (the script's own test plants includes in a copy).
set -uo pipefail
cd "${CHECK_LAYERS_ROOT:-$(dirname "$0")/..}"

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

declare -A floor=(
    [base]=1 [system]=2 [session]=3 [marks]=4 [board]=5 [claudecode]=5 [claudeapp]=5
    [actions]=6 [search]=7 [model]=8 [cats]=9 [shell]=9 [settings]=10 [report]=10
)
for dir in src/core/*/; do
    folder=$(basename "$dir")
    if [ -z "${floor[$folder]:-}" ]; then
        echo "layers: src/core/$folder has no floor in scripts/check-layers.sh" >&2
        status=1
        continue
    fi
    while IFS=: read -r file line target; do
        if [ -z "${floor[$target]:-}" ] || [ "${floor[$target]}" -ge "${floor[$folder]}" ]; then
            echo "layers: src/core/$folder (floor ${floor[$folder]}) includes core/$target" \
                 "(floor ${floor[$target]:-none}):" >&2
            echo "$file:$line" >&2
            status=1
        fi
    done < <(grep -rnoE --include='*.h' --include='*.cpp' "$include\"core/[a-z]+/" "$dir" |
             sed -E 's|^([^:]*):([0-9]+):.*"core/([a-z]+)/$|\1:\2:\3|' | grep -v ":$folder\$")
done

[ $status -eq 0 ] && echo "layers: ok"
exit $status
