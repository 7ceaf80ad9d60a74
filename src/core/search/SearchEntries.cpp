#include "core/search/SearchEntries.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

namespace purrlot {

SearchEntries::SearchEntries(const std::vector<SearchEntry>& entries)
{
    std::vector<Shared> own;
    own.reserve(entries.size());
    for (const SearchEntry& entry : entries)
        own.push_back(std::make_shared<const SearchEntry>(entry));
    m_entries = std::make_shared<const std::vector<Shared>>(std::move(own));
}

SearchEntries::SearchEntries(std::vector<Shared> entries, LaidOut laidOut,
                             const SearchEntries* before)
    : m_entries(std::make_shared<const std::vector<Shared>>(std::move(entries)))
{
    if (laidOut == LaidOut::no)
        return;
    auto layout = std::make_shared<Layout>();
    const Layout* old = before ? before->layout() : nullptr;
    // A list before of more entries than 32-bit places tell apart is not looked in.
    const std::span<const Shared> oldEntries =
        old && before->size() < std::numeric_limits<std::uint32_t>::max()
            ? before->shared()
            : std::span<const Shared>();
    layout->rows.reserve(m_entries->size());
    // The list before holds most entries of this one in the same order: the next one it holds
    // is looked for a few places on, and only where it is not there in a table of where each
    // entry lay in it, made at the first such miss.
    constexpr std::size_t lookAhead = 8;
    std::size_t next = 0;
    std::vector<std::uint32_t> places; // an entry's place in the list before, plus one; 0: none
    int shift = 64;
    const auto slot = [&](const SearchEntry* entry) {
        return static_cast<std::size_t>(
            (reinterpret_cast<std::uintptr_t>(entry) >> 4) * 0x9E3779B97F4A7C15ull >> shift);
    };
    const auto placeOf = [&](const SearchEntry* entry) -> std::optional<std::size_t> {
        if (places.empty()) {
            const std::size_t size = std::bit_ceil(2 * oldEntries.size());
            shift = 64 - std::countr_zero(size);
            places.assign(size, 0);
            for (std::size_t j = 0; j < oldEntries.size(); ++j) {
                std::size_t k = slot(oldEntries[j].get());
                while (places[k] != 0)
                    k = (k + 1) & (size - 1);
                places[k] = static_cast<std::uint32_t>(j + 1);
            }
        }
        for (std::size_t k = slot(entry); places[k] != 0; k = (k + 1) & (places.size() - 1)) {
            if (oldEntries[places[k] - 1].get() == entry)
                return places[k] - 1;
        }
        return std::nullopt;
    };
    // Where each entry's prefixes come from: its place in the list before, or `none`. They are
    // counted first, so that the list holds them in a block of their exact size: a block grown
    // or cut to size leaves the room it moved from among the summaries a read makes meanwhile.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> sources;
    sources.reserve(m_entries->size());
    std::size_t total = 0;
    std::vector<std::uint32_t> scratch;
    for (const Shared& entry : *m_entries) {
        std::optional<std::size_t> found;
        for (std::size_t j = next; j < oldEntries.size() && j < next + lookAhead; ++j) {
            if (oldEntries[j] == entry) {
                found = j;
                break;
            }
        }
        if (!found && !oldEntries.empty())
            found = placeOf(entry.get());
        if (found) {
            total += old->rows[*found].prefixCount;
            next = *found + 1;
        } else {
            scratch.clear();
            entry->haystack.appendWordPrefixes(scratch);
            total += scratch.size();
        }
        sources.push_back(found ? static_cast<std::uint32_t>(*found) : none);
    }
    // Offsets are 32-bit; a list too large for them is searched entry by entry instead.
    if (total > std::numeric_limits<std::uint32_t>::max())
        return;
    layout->prefixes.reserve(total);
    for (std::size_t i = 0; i < m_entries->size(); ++i) {
        const Shared& entry = (*m_entries)[i];
        const std::size_t at = layout->prefixes.size();
        if (sources[i] != none) {
            const Row& was = old->rows[sources[i]];
            const auto from = old->prefixes.begin() + was.prefixesAt;
            layout->prefixes.insert(layout->prefixes.end(), from, from + was.prefixCount);
        } else {
            entry->haystack.appendWordPrefixes(layout->prefixes);
        }
        layout->rows.push_back(Row{
            .lastActive = entry->lastActive,
            .summary = entry->haystack.summary(),
            .source = entry->source,
            .isHidden = entry->isHidden,
            .prefixesAt = static_cast<std::uint32_t>(at),
            .prefixCount = static_cast<std::uint32_t>(layout->prefixes.size() - at),
        });
    }
    m_layout = std::move(layout);
}

bool SearchEntries::operator==(const SearchEntries& other) const
{
    const std::span<const Shared> mine = shared();
    const std::span<const Shared> theirs = other.shared();
    return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                      [](const Shared& a, const Shared& b) { return a == b || *a == *b; });
}

bool SearchEntries::operator==(const std::vector<SearchEntry>& other) const
{
    return std::equal(begin(), end(), other.begin(), other.end());
}

bool SearchEntries::sharesAll(std::span<const Shared> other) const
{
    const std::span<const Shared> mine = shared();
    return std::equal(mine.begin(), mine.end(), other.begin(), other.end());
}

} // namespace purrlot
