#include "core/search/SearchEntries.h"

#include <algorithm>

namespace purrlot {

SearchEntries::SearchEntries(const std::vector<SearchEntry>& entries)
{
    m_entries.reserve(entries.size());
    for (const SearchEntry& entry : entries)
        m_entries.push_back(std::make_shared<const SearchEntry>(entry));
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
