#include "core/search/SearchEntryCache.h"

namespace purrlot {

void SearchEntryCache::begin()
{
    ++m_round;
}

SearchEntry SearchEntryCache::make(SearchEntry given)
{
    const QString id = given.session.providerID + u':' + given.session.id;
    const auto it = m_made.find(id);
    if (it != m_made.end() && it->given == given) {
        it->round = m_round;
        return it->made;
    }
    ++m_madeCount;
    SearchEntry made = SearchEntry::make(given);
    if (it != m_made.end())
        *it = Made{std::move(given), made, m_round};
    else
        m_made.insert(id, Made{std::move(given), made, m_round});
    return made;
}

void SearchEntryCache::end()
{
    m_made.removeIf([this](QHash<QString, Made>::iterator it) { return it->round != m_round; });
}

void SearchEntryCache::clear()
{
    m_made.clear();
    m_made.squeeze();
}

} // namespace purrlot
