#include "core/search/SearchEntries.h"

#include <algorithm>
#include <limits>

namespace purrlot {

SearchEntries::SearchEntries(const std::vector<SearchEntry>& entries)
{
    std::vector<Shared> own;
    own.reserve(entries.size());
    for (const SearchEntry& entry : entries)
        own.push_back(std::make_shared<const SearchEntry>(entry));
    m_entries = std::make_shared<const std::vector<Shared>>(std::move(own));
}

SearchEntries::SearchEntries(std::vector<Shared> entries, LaidOut laidOut)
    : m_entries(std::make_shared<const std::vector<Shared>>(std::move(entries)))
{
    if (laidOut == LaidOut::no)
        return;
    auto layout = std::make_shared<Layout>();
    std::size_t prefixCount = 0;
    for (const Shared& entry : *m_entries)
        prefixCount += entry->haystack.distinctWordPrefixes().size();
    // Offsets are 32-bit; a list too large for them is searched entry by entry instead.
    if (prefixCount > std::numeric_limits<std::uint32_t>::max())
        return;
    layout->rows.reserve(m_entries->size());
    layout->prefixes.reserve(prefixCount);
    for (const Shared& entry : *m_entries) {
        const std::span<const std::uint32_t> prefixes = entry->haystack.distinctWordPrefixes();
        layout->rows.push_back(Row{
            .lastActive = entry->lastActive,
            .summary = entry->haystack.summary(),
            .source = entry->source,
            .isHidden = entry->isHidden,
            .prefixesAt = static_cast<std::uint32_t>(layout->prefixes.size()),
            .prefixCount = static_cast<std::uint32_t>(prefixes.size()),
        });
        layout->prefixes.insert(layout->prefixes.end(), prefixes.begin(), prefixes.end());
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
