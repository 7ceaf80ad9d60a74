#include "core/search/SearchResults.h"

#include "core/base/KeyNames.h"
#include "core/base/TextOrder.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

namespace purrlot {

namespace {

// A date that is not a number sorts as the oldest, so the order stays a strict one.
double orderKey(Date date)
{
    return std::isnan(date.seconds) ? -std::numeric_limits<double>::infinity() : date.seconds;
}

// A candidate is its sort key and its place; the key keeps the sort off the entries.
struct Candidate {
    double key;
    const SearchEntry* entry;
};

struct Filtered {
    std::vector<Candidate> candidates;
    qsizetype hiddenMatches = 0;
    bool cancelled = false;
};

// Filters and matches one stretch of the entries, keeping their order.
void filter(const SearchQuery& query, std::span<const SearchEntry> entries, Date now,
            const std::stop_token& stop, Filtered& out)
{
    out.candidates.reserve(entries.size());
    constexpr std::size_t checkEvery = 1024;
    // Entries lie far apart in memory and the walk is bound by fetching them: ask for the
    // next ones, and their folded texts, while this one is tested.
    constexpr std::size_t aheadEntry = 24;
    constexpr std::size_t aheadText = 12;
    bool readsText = false; // a one-byte term is decided without the folded texts
    for (const std::vector<std::uint8_t>& term : query.termBytes)
        readsText = readsText || term.size() > 1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i % checkEvery == 0 && stop.stop_requested()) {
            out.cancelled = true;
            return;
        }
        if (i + aheadEntry < entries.size())
            __builtin_prefetch(&entries[i + aheadEntry].lastActive);
        if (readsText && i + aheadText < entries.size()) {
            const auto* block = static_cast<const char*>(entries[i + aheadText].haystack.block());
            __builtin_prefetch(block);
            __builtin_prefetch(block + 64);
        }
        const SearchEntry& entry = entries[i];
        if (!SearchSourceFilters::admits(query.source, entry.source))
            continue;
        if (!SearchTimeRanges::admits(query.time, entry.lastActive, now))
            continue;
        if (!entry.matches(query))
            continue;
        if (entry.isHidden && !query.includeHidden) {
            ++out.hiddenMatches;
            continue;
        }
        out.candidates.push_back({orderKey(entry.lastActive), &entry});
    }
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
    // A long list is walked in a few stretches at once: the walk waits on memory, and each
    // core brings its own share of it in.
    constexpr std::size_t perThread = 25000;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts =
        std::clamp<std::size_t>(entries.size() / perThread, 1, std::min<std::size_t>(cores, 4));
    std::vector<Filtered> filtered(parts);
    {
        std::vector<std::jthread> helpers;
        const std::size_t step = (entries.size() + parts - 1) / parts;
        for (std::size_t p = 1; p < parts; ++p) {
            const std::size_t begin = std::min(p * step, entries.size());
            const std::span<const SearchEntry> part =
                entries.subspan(begin, std::min(step, entries.size() - begin));
            try {
                helpers.emplace_back([&, part, p] { filter(query, part, now, stop, filtered[p]); });
            } catch (const std::system_error&) {
                filter(query, part, now, stop, filtered[p]); // no thread to be had: walk it here
            }
        }
        filter(query, entries.first(std::min(step, entries.size())), now, stop, filtered[0]);
    }

    SearchResults results;
    std::vector<Candidate> candidates = std::move(filtered[0].candidates);
    for (std::size_t p = 0; p < parts; ++p) {
        if (filtered[p].cancelled)
            return std::nullopt;
        results.hiddenMatches += filtered[p].hiddenMatches;
        if (p > 0)
            candidates.insert(candidates.end(), filtered[p].candidates.begin(),
                              filtered[p].candidates.end());
    }

    // Later activity first, then the smaller id, then the input order: a total order, so
    // a partial sort gives the same rows as a stable sort of everything.
    auto before = [](const Candidate& a, const Candidate& b) {
        if (a.key != b.key)
            return a.key > b.key;
        if (a.entry->id != b.entry->id)
            return codePointLess(a.entry->id, b.entry->id);
        return a.entry < b.entry;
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
        results.rows.push_back(*candidates[i].entry);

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
        text += KeyNames::forDesktop(u" (⇧⌘. to show)");
    return text;
}

} // namespace purrlot
