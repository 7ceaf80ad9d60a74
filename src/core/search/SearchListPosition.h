#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace purrlot {

// Which row of a freshly published result list is selected, whether the list must be rebuilt
// rather than updated in place, and where it should scroll. Knows entries only by their ids;
// used from the main thread only.
struct SearchListPosition {
    // Identity of the list's content: a new value makes the list rebuild itself.
    int generation = 0;
    // The selected row's entry id.
    std::optional<QString> selection;
    // The user chose the selected row; false while it is the automatic first row.
    bool isYours = false;
    // Rows of the last published list.
    int count = 0;

    // The largest drop in rows that a republished list may show and still update in place.
    static constexpr int safeShrink = 5;

    bool operator==(const SearchListPosition&) const = default;

    // Takes a new list (its row ids in display order); `newQuery` when it answers a changed
    // query, filter or a fresh opening rather than a change of the index. Returns the row to
    // scroll to, or none to leave the scroll alone.
    std::optional<QString> publish(const QStringList& rows, bool newQuery);

    // The user picked this row.
    void choose(const QString& id);
};

} // namespace purrlot
