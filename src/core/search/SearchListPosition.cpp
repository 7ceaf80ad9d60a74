#include "core/search/SearchListPosition.h"

namespace purrlot {

std::optional<QString> SearchListPosition::publish(const QStringList& rows, bool newQuery)
{
    const int n = int(rows.size());
    const std::optional<QString> first =
        rows.isEmpty() ? std::nullopt : std::optional<QString>(rows.front());
    if (newQuery) {
        ++generation;
        isYours = false;
        selection = first;
        count = n;
        return selection;
    }
    // Updating rows in place across a big loss leaves the view's rows out of step with the
    // list, so such a list is rebuilt.
    const bool rebuilt = n + safeShrink < count;
    if (rebuilt)
        ++generation;
    if (selection && rows.contains(*selection)) {
        // An automatic selection always sits on the first row.
        if (!isYours)
            selection = first;
        count = n;
        return rebuilt ? selection : std::nullopt;
    }
    isYours = false;
    selection = first;
    count = n;
    return selection;
}

void SearchListPosition::choose(const QString& id)
{
    selection = id;
    isYours = true;
}

} // namespace purrlot
