#include "SearchResults.h"

#include "TextOrder.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

namespace purrlot {

namespace {

// A date that is not a number sorts as the oldest, so the order stays a strict one.
double orderKey(Date date)
{
    return std::isnan(date.seconds) ? -std::numeric_limits<double>::infinity() : date.seconds;
}

} // namespace

SearchResults SearchResults::run(const SearchQuery& query, std::span<const SearchEntry> entries,
                                 Date now, const QTimeZone& zone, int cap)
{
    return *run(query, entries, now, zone, cap, std::stop_token());
}

std::optional<SearchResults> SearchResults::run(const SearchQuery& query,
                                                std::span<const SearchEntry> entries, Date now,
                                                const QTimeZone& zone, int cap,
                                                std::stop_token stop)
{
    SearchResults results;
    std::vector<const SearchEntry*> candidates;
    candidates.reserve(entries.size());
    constexpr std::size_t checkEvery = 1024;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i % checkEvery == 0 && stop.stop_requested())
            return std::nullopt;
        const SearchEntry& entry = entries[i];
        if (!SearchSourceFilters::admits(query.source, entry.source))
            continue;
        if (!SearchTimeRanges::admits(query.time, entry.lastActive, now))
            continue;
        if (!entry.matches(query))
            continue;
        if (entry.isHidden && !query.includeHidden) {
            ++results.hiddenMatches;
            continue;
        }
        candidates.push_back(&entry);
    }

    // Later activity first, then the smaller id, then the input order: a total order, so
    // a partial sort gives the same rows as a stable sort of everything.
    auto before = [](const SearchEntry* a, const SearchEntry* b) {
        const double x = orderKey(a->lastActive);
        const double y = orderKey(b->lastActive);
        if (x != y)
            return x > y;
        if (a->id != b->id)
            return codePointLess(a->id, b->id);
        return a < b;
    };
    const std::size_t shown =
        std::min(candidates.size(), static_cast<std::size_t>(std::max(cap, 0)));
    if (stop.stop_requested())
        return std::nullopt;
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(shown),
                      candidates.end(), before);

    results.total = static_cast<qsizetype>(candidates.size());
    results.rows.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i)
        results.rows.push_back(*candidates[i]);

    // Rows titled alike show their start time so they can be told apart.
    QHash<QString, int> titles;
    for (const SearchEntry& row : results.rows)
        ++titles[row.title];
    for (SearchEntry& row : results.rows)
        row.showsStart = titles.value(row.title) > 1;

    const SearchSections::Boundaries boundaries(now, zone);
    for (const SearchEntry& row : results.rows) {
        const SearchSection section = boundaries.of(row.lastActive);
        if (results.groups.empty() || results.groups.back().section != section)
            results.groups.push_back({section, {}});
        results.groups.back().rows.push_back(row);
    }
    return results;
}

QString SearchResults::countText(const QLocale& locale, bool hint) const
{
    if (total == 0)
        return QString();
    QString text;
    const auto shown = static_cast<qsizetype>(rows.size());
    if (total == 1)
        text = QStringLiteral("1 session");
    else if (shown < total)
        text = locale.toString(shown) + QStringLiteral(" of ") + locale.toString(total) +
               QStringLiteral(" sessions");
    else
        text = locale.toString(total) + QStringLiteral(" sessions");
    if (hiddenMatches == 1)
        text += QStringLiteral(" · 1 more is hidden");
    else if (hiddenMatches > 1)
        text += QStringLiteral(" · ") + locale.toString(hiddenMatches) +
                QStringLiteral(" more are hidden");
    if (hiddenMatches > 0 && hint)
        text += QStringLiteral(" (⇧⌘. to show)");
    return text;
}

} // namespace purrlot
