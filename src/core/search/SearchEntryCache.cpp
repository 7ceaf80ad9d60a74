#include "core/search/SearchEntryCache.h"

#include <utility>

namespace purrlot {

bool SearchEntryCache::Kept::matches(const Parts& parts) const
{
    // The cheap and most changeable parts first.
    if (mark != parts.mark || isHidden != parts.isHidden || folderExists != parts.folderExists ||
        (apart == nullptr && Apart::hasAny(parts)))
        return false;
    if (apart && !Apart::same(apart.get(), parts))
        return false;
    const HistoricSession& held = row();
    return &held == parts.row || held == *parts.row;
}

const std::shared_ptr<SearchEntryCache::Kept>& SearchEntryCache::find(const QString& id) const
{
    static const std::shared_ptr<Kept> none;
    const std::size_t at = m_asked.size();
    // The kept entries lie far apart: fetch the ones the coming lookups will most likely
    // read, and then their ids' texts, while this one is tested.
    constexpr std::size_t aheadKept = 16;
    constexpr std::size_t aheadID = 8;
    if (at + aheadKept < m_askedBefore.size()) {
        const auto* kept = reinterpret_cast<const char*>(m_askedBefore[at + aheadKept].get());
        // What comes before the entry, which is last, and the entry's id, which lies near the
        // entry's start: the record's first two lines.
        for (std::size_t line = 0; line < 128; line += 64)
            __builtin_prefetch(kept + line);
    }
    if (at + aheadID < m_askedBefore.size())
        __builtin_prefetch(m_askedBefore[at + aheadID]->id().constData());
    if (at < m_askedBefore.size() && !m_askedBefore[at]->replaced && m_askedBefore[at]->id() == id)
        return m_askedBefore[at];
    const auto it = m_kept.constFind(id);
    return it == m_kept.constEnd() ? none : *it;
}

void SearchEntryCache::end()
{
    // Every id kept was asked for: nothing to drop.
    if (m_distinct != static_cast<std::size_t>(m_kept.size())) {
        m_kept.removeIf([this](QHash<QString, std::shared_ptr<Kept>>::iterator it) {
            return it.value()->round != m_round;
        });
    }
    // The list of the round before goes, rather than waiting empty for the next round: between
    // rounds, which may be far apart, one list of a pointer per entry is held, not two.
    m_askedBefore = std::exchange(m_asked, {});
}

void SearchEntryCache::clear()
{
    m_kept.clear();
    m_kept.squeeze();
    m_asked = {};
    m_askedBefore = {};
    m_bridged = {};
}

} // namespace purrlot
