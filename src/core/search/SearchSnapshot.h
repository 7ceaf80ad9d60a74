#pragma once

#include "core/base/Date.h"
#include "core/marks/Hidden.h"
#include "core/marks/Nicknames.h"
#include "core/session/HistoricSession.h"
#include "core/session/TrackedSession.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

namespace purrlot {

// What the model hands the search index when search opens: the board as it is, each enabled
// source's history, and what the user hid and named.
struct SearchSnapshot {
    std::vector<TrackedSession> board;
    QHash<QString, std::vector<HistoricSession>> histories; // by source id
    Hidden hidden;
    Nicknames nicknames;
    QSet<QString> enabled; // source ids
    bool demo = false;
    Date takenAt;

    bool operator==(const SearchSnapshot&) const = default;
};

} // namespace purrlot
