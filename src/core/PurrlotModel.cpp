/*
 * Counts display titles in one pass, adding a title as its count reaches two, so a third session
 * with it changes nothing.
 */
#include "PurrlotModel.h"

#include <QHash>

namespace purrlot {

QSet<QString> PurrlotModel::collisions(const std::vector<TrackedSession>& sessions,
                                       const Nicknames& names)
{
    QHash<QString, int> counts;
    QSet<QString> result;
    for (const TrackedSession& tracked : sessions) {
        const QString title = names.displayName(tracked.session).title;
        if (++counts[title] == 2)
            result.insert(title);
    }
    return result;
}

} // namespace purrlot
