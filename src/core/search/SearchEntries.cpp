#include "core/search/SearchEntries.h"

#include <algorithm>
#include <limits>

namespace purrlot {

SearchEntries::SearchEntries(const std::vector<SearchEntry>& entries)
{
    m_entries.reserve(entries.size());
    for (const SearchEntry& entry : entries)
        m_entries.push_back(std::make_shared<const SearchEntry>(entry));
}

SearchEntries::SearchEntries(std::vector<Shared> entries, LaidOut laidOut)
    : m_entries(std::move(entries))
{
    if (laidOut == LaidOut::no)
        return;
    auto layout = std::make_shared<Layout>();
    std::size_t prefixCount = 0;
    for (const Shared& entry : m_entries)
        prefixCount += entry->haystack.distinctWordPrefixes().size();
    // Offsets are 32-bit; a list too large for them is searched entry by entry instead.
    if (prefixCount > std::numeric_limits<std::uint32_t>::max())
        return;
    layout->rows.reserve(m_entries.size());
    layout->prefixes.reserve(prefixCount);
    for (const Shared& entry : m_entries) {
        const std::span<const std::uint32_t> prefixes = entry->haystack.distinctWordPrefixes();
        layout->rows.push_back(Row{
            .lastActive = entry->lastActive,
            .summary = entry->haystack.summary(),
            .prefixesAt = static_cast<std::uint32_t>(layout->prefixes.size()),
            .prefixCount = static_cast<std::uint32_t>(prefixes.size()),
            .source = entry->source,
            .isHidden = entry->isHidden,
        });
        layout->prefixes.insert(layout->prefixes.end(), prefixes.begin(), prefixes.end());
    }
    m_layout = std::move(layout);
}

bool SearchEntries::operator==(const SearchEntries& other) const
{
    return std::equal(m_entries.begin(), m_entries.end(), other.m_entries.begin(),
                      other.m_entries.end(),
                      [](const Shared& a, const Shared& b) { return a == b || *a == *b; });
}

bool SearchEntries::operator==(const std::vector<SearchEntry>& other) const
{
    return std::equal(begin(), end(), other.begin(), other.end());
}

bool SearchEntries::sharesAll(std::span<const Shared> other) const
{
    return std::equal(m_entries.begin(), m_entries.end(), other.begin(), other.end());
}

} // namespace purrlot
