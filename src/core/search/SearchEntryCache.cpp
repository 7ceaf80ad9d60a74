#include "core/search/SearchEntryCache.h"

#include <algorithm>
#include <utility>

namespace purrlot {

bool SearchEntryCache::Kept::matches(const Parts& parts, const Apart* apart) const
{
    // The cheap and most changeable parts first.
    if (mark != parts.mark || isHidden != parts.isHidden || folderExists != parts.folderExists ||
        (apart == nullptr && Apart::hasAny(parts)))
        return false;
    if (apart && !Apart::same(apart, parts))
        return false;
    const HistoricSession& held = row(apart);
    return &held == parts.row || held == *parts.row;
}

SearchEntryCache::Slot SearchEntryCache::Table::find(QStringView id) const
{
    if (m_size == 0)
        return noSlot;
    const std::optional<std::size_t> slot =
        m_tags.find(id, [&](std::size_t i) { return idOf(*m_slots[i]) == id; });
    return slot ? static_cast<Slot>(*slot) : noSlot;
}

SearchEntryCache::Slot SearchEntryCache::Table::insert(QStringView id, std::shared_ptr<Kept> kept,
                                                       std::vector<Slot>& moved,
                                                       std::vector<Slot>& movedToo)
{
    if (!m_tags.holds(m_size + 1)) {
        // Laid out again: in a table twice the size when the records alone would soon fill
        // this one again, else in one of the same size, rid of the marks of those taken out.
        const std::size_t count = m_size + 1;
        relayOut(m_tags.capacityFor(count + count / 4), moved, movedToo);
    }
    const std::size_t i = m_tags.claim(IdTags::hashOf(id));
    m_slots[i] = std::move(kept);
    ++m_size;
    return static_cast<Slot>(i);
}

void SearchEntryCache::Table::reserve(std::size_t count, std::vector<Slot>& moved,
                                      std::vector<Slot>& movedToo)
{
    if (!m_tags.holds(count))
        relayOut(m_tags.capacityFor(count), moved, movedToo);
}

void SearchEntryCache::Table::relayOut(std::size_t capacity, std::vector<Slot>& moved,
                                       std::vector<Slot>& movedToo)
{
    std::vector<Slot> map;
    rehash(capacity, &map);
    for (std::vector<Slot>* slots : {&moved, &movedToo}) {
        for (Slot& slot : *slots)
            slot = map[slot];
    }
}

void SearchEntryCache::Table::rehash(std::size_t capacity, std::vector<Slot>* map)
{
    Table out;
    out.m_slots = std::make_unique<std::shared_ptr<Kept>[]>(capacity);
    out.m_tags.reset(capacity);
    if (map)
        map->assign(m_tags.capacity(), noSlot);
    for (std::size_t from = 0; from < m_tags.capacity(); ++from) {
        if (!m_tags.isFull(from))
            continue;
        const std::size_t i = out.m_tags.claim(IdTags::hashOf(idOf(*m_slots[from])));
        out.m_slots[i] = std::move(m_slots[from]);
        if (map)
            (*map)[from] = static_cast<Slot>(i);
    }
    out.m_size = m_size;
    *this = std::move(out);
}

SearchEntryCache::Slot SearchEntryCache::find(const QString& id) const
{
    const std::size_t at = m_asked.size();
    // The kept entries lie far apart: fetch the ones the coming lookups will most likely
    // read, and then their ids' texts, while this one is tested.
    constexpr std::size_t aheadKept = 16;
    constexpr std::size_t aheadID = 8;
    if (at + aheadKept < m_askedBefore.size()) {
        const auto* kept = reinterpret_cast<const char*>(m_kept.at(m_askedBefore[at + aheadKept]).get());
        // What comes before the entry, which is last, and the entry's id, which lies near the
        // entry's start: the record's first two lines.
        for (std::size_t line = 0; line < 128; line += 64)
            __builtin_prefetch(kept + line);
    }
    if (at + aheadID < m_askedBefore.size())
        __builtin_prefetch(m_kept.idOf(*m_kept.at(m_askedBefore[at + aheadID])).constData());
    if (at < m_askedBefore.size() && m_kept.idOf(*m_kept.at(m_askedBefore[at])) == id)
        return m_askedBefore[at];
    return m_kept.find(id);
}

void SearchEntryCache::end()
{
    // Every id kept was asked for: nothing to drop.
    if (m_distinct != m_kept.size())
        m_kept.removeIf([this](const Kept& kept) { return kept.round != m_round; });
    // The list of the round before goes, rather than waiting empty for the next round: between
    // rounds, which may be far apart, one list of a place per entry is held, not two.
    m_askedBefore = std::exchange(m_asked, {});
}

void SearchEntryCache::clear()
{
    m_kept.clear();
    m_asked = {};
    m_askedBefore = {};
    m_bridged = {};
}

} // namespace purrlot
