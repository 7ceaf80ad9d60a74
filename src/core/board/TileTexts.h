#pragma once

#include "core/marks/Nicknames.h"
#include "core/session/TrackedSession.h"

#include <QString>

namespace purrlot {

// The words on a tile. A waiting session's second line says why it waits, whatever the user
// named it; every other tile shows the name's second line, which may be empty.
struct TileTexts {
    QString title;
    QString subtitle;
    QString age;       // compact, "5m"
    QString tag;       // shown only when another tile has the same title
    QString hostBadge; // where the session runs

    bool operator==(const TileTexts&) const = default;
};

TileTexts tileTexts(const TrackedSession& item, const CustomName& name);

// A tile's tooltip: the session's title (or its id), its state word and age, and its folder
// (an empty last line when it has none).
QString tileTooltip(const TrackedSession& item);

} // namespace purrlot
