#include "core/search/TranscriptSummaries.h"

#include <algorithm>
#include <utility>

namespace purrlot {

TranscriptSummaries::Place TranscriptSummaries::find(QStringView id) const
{
    if (m_items.empty())
        return none;
    const std::optional<std::size_t> slot =
        m_tags.find(id, [&](std::size_t i) { return m_items[m_slots[i]].id() == id; });
    return slot ? m_slots[*slot] : none;
}

TranscriptSummaries::Place TranscriptSummaries::add(Transcript item)
{
    if (!m_tags.holds(m_items.size() + 1)) {
        // Laid out again: in a table twice the size when the summaries alone would soon fill
        // this one again, else in one of the same size, rid of the marks of those taken out.
        const std::size_t count = m_items.size() + 1;
        relayOut(m_tags.capacityFor(count + count / 4));
    }
    m_items.push_back(std::move(item));
    const auto at = static_cast<Place>(m_items.size() - 1);
    put(at);
    return at;
}

void TranscriptSummaries::put(Place at)
{
    m_slots[m_tags.claim(IdTags::hashOf(m_items[at].id()))] = at;
}

std::size_t TranscriptSummaries::slotOf(Place at) const
{
    return m_tags.slotOf(IdTags::hashOf(m_items[at].id()),
                         [&](std::size_t i) { return m_slots[i] == at; });
}

void TranscriptSummaries::erase(Place at)
{
    m_tags.takeOut(slotOf(at));
    const auto last = static_cast<Place>(m_items.size() - 1);
    if (at != last) {
        m_slots[slotOf(last)] = at;
        m_items[at] = std::move(m_items.back());
    }
    m_items.pop_back();
}

void TranscriptSummaries::reserve(std::size_t count)
{
    m_items.reserve(count);
    if (!m_tags.holds(count))
        relayOut(m_tags.capacityFor(count));
}

void TranscriptSummaries::relayOut(std::size_t capacity)
{
    m_slots = std::make_unique<Place[]>(capacity);
    m_tags.reset(capacity);
    for (Place at = 0; at < m_items.size(); ++at)
        put(at);
}

} // namespace purrlot
