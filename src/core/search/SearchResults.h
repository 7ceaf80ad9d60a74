#pragma once

#include "core/base/Date.h"
#include "core/search/SearchEntries.h"
#include "core/search/SearchEntry.h"
#include "core/search/SearchGroup.h"
#include "core/search/SearchQuery.h"

#include <QLocale>
#include <QTimeZone>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace purrlot {

// The outcome of one search: the rows to show (newest first, at most the cap), the same rows
// cut into day groups, and the counts the footer reports. There is no relevance ranking.
struct SearchResults {
    std::vector<SearchEntry> rows;
    std::vector<SearchGroup> groups;
    qsizetype total = 0;         // matched and let through, before the cap
    qsizetype hiddenMatches = 0; // matched but kept out as hidden

    static constexpr int cap = 200;
    static SearchResults empty() { return {}; }

    // Filters by source and time, matches the terms, orders by last activity (ties by id in
    // Unicode scalar order), caps and groups by the day in `zone`.
    static SearchResults run(const SearchQuery& query, std::span<const SearchEntry> entries,
                             Date now, const QTimeZone& zone, int cap = SearchResults::cap);
    // The same, giving up with nothing as soon as `stop` is requested: a newer search has
    // made this one pointless.
    static std::optional<SearchResults> run(const SearchQuery& query,
                                            std::span<const SearchEntry> entries, Date now,
                                            const QTimeZone& zone, int cap, std::stop_token stop);

    // The same over a list of shared entries, such as the index publishes.
    static SearchResults run(const SearchQuery& query, const SearchEntries& entries, Date now,
                             const QTimeZone& zone, int cap = SearchResults::cap);
    static std::optional<SearchResults> run(const SearchQuery& query, const SearchEntries& entries,
                                            Date now, const QTimeZone& zone, int cap,
                                            std::stop_token stop);

    // The footer's count line ("200 of 1,234 sessions · 3 more are hidden"); empty when
    // nothing matched. `hint` adds the key that shows hidden sessions.
    QString countText(const QLocale& locale, bool hint) const;

    bool operator==(const SearchResults&) const = default;
};

} // namespace purrlot
