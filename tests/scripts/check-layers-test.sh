#!/usr/bin/env bash
# Plants each kind of include the layer check must refuse into a copy of src/ and checks that
# the check fails on it and names the file, and that the untouched copy passes.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/src" "$work/src"
check() { CHECK_LAYERS_ROOT="$work" bash "$root/scripts/check-layers.sh" 2>&1; }

out=$(check) || { echo "the untouched tree fails the check:"; echo "$out"; exit 1; }

failures=0
# Every plant goes in at once, each at the end of its file, so one run must name every one of
# them: <file to plant in> <include line>
while read -r file include; do
    echo "$include" >> "$work/src/$file"
    planted+=("src/$file:$(wc -l < "$work/src/$file")")
done <<'PLANTS'
core/session/HistoricSession.cpp #include "core/actions/ResumeCommand.h"
core/session/Session.cpp #include "core/marks/HostIDStore.h"
core/claudeapp/ClaudeAppSessions.cpp #include "core/actions/ResumeCommand.h"
core/claudecode/T3Code.cpp #include "core/actions/ResumeCommand.h"
core/claudecode/ClaudeCodeProvider.cpp #include "core/claudeapp/ClaudeAppSessions.h"
core/actions/WindowFocus.cpp #include "core/search/SearchEntry.h"
core/actions/ResumeCommand.h #include "core/search/SearchCopy.h"
core/base/Date.cpp #include "core/system/ProcessTable.h"
core/model/PurrlotModel.cpp #include "core/cats/CatHerd.h"
core/report/Tagger.cpp #include "core/settings/SettingsPages.h"
core/board/TileLayout.cpp #include "app/board/TileView.h"
core/search/SearchEntry.cpp #include <QWidget>
core/search/SearchQuery.cpp #include <unistd.h>
platform/x11/X11OwnWindow.cpp #include "app/board/TileView.h"
PLANTS

if out=$(check); then
    echo "planted includes pass the check"
    failures=$((failures + 1))
fi
for place in "${planted[@]}"; do
    grep -qF "$place" <<<"$out" || { echo "not refused: $place"; failures=$((failures + 1)); }
done

mkdir "$work/src/core/newfolder" && touch "$work/src/core/newfolder/Thing.cpp"
check >/dev/null && { echo "a core folder with no floor passes"; failures=$((failures + 1)); }

[ $failures -eq 0 ] && echo "check-layers: every planted include refused"
exit $((failures > 0))
