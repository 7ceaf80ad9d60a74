#pragma once

#include "Nicknames.h"
#include "TrackedSession.h"

#include <QSet>
#include <QString>
#include <vector>

namespace purrlot {

class PurrlotModel {
public:
    // The display titles that two or more of the given sessions share, compared exactly, so
    // that tiles and cats can tell such sessions apart.
    static QSet<QString> collisions(const std::vector<TrackedSession>& sessions,
                                    const Nicknames& names);
};

} // namespace purrlot
