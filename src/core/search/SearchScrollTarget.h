#pragma once

#include <QString>
#include <optional>

namespace purrlot {

// The row the result list should bring into view. Every request gets a new serial, so asking
// twice for the same row still scrolls the second time.
struct SearchScrollTarget {
    QString id; // the row's entry id
    int serial = 1;

    bool operator==(const SearchScrollTarget&) const = default;

    // The request after `previous` (none when there was none) for this row.
    static SearchScrollTarget next(const std::optional<SearchScrollTarget>& previous, QString id)
    {
        return {std::move(id), previous ? previous->serial + 1 : 1};
    }
};

} // namespace purrlot
