#include "core/search/TranscriptSummaries.h"

#include <algorithm>
#include <utility>

namespace purrlot {

TranscriptSummaries::Place TranscriptSummaries::find(QStringView id) const
{
    if (m_items.empty())
        return none;
    const std::size_t hash = hashOf(id);
    const std::uint8_t tag = tagOf(hash);
    const std::size_t mask = m_capacity - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (m_tags[i] == empty)
            return none;
        if (m_tags[i] == tag && m_items[m_slots[i]].id() == id)
            return m_slots[i];
    }
}

TranscriptSummaries::Place TranscriptSummaries::add(Transcript item)
{
    if (!fits(m_items.size() + m_gone + 1, m_capacity)) {
        // Laid out again: in a table twice the size when the summaries alone would soon fill
        // this one again, else in one of the same size, rid of the marks of those taken out.
        std::size_t capacity = std::max<std::size_t>(m_capacity, 16);
        const std::size_t count = m_items.size() + 1;
        while (!fits(count + count / 4, capacity))
            capacity *= 2;
        relayOut(capacity);
    }
    m_items.push_back(std::move(item));
    const auto at = static_cast<Place>(m_items.size() - 1);
    put(at);
    return at;
}

void TranscriptSummaries::put(Place at)
{
    const std::size_t hash = hashOf(m_items[at].id());
    const std::size_t mask = m_capacity - 1;
    std::size_t i = hash & mask;
    while (m_tags[i] >= fullTag)
        i = (i + 1) & mask;
    if (m_tags[i] == gone)
        --m_gone;
    m_tags[i] = tagOf(hash);
    m_slots[i] = at;
}

std::size_t TranscriptSummaries::slotOf(Place at) const
{
    const std::size_t hash = hashOf(m_items[at].id());
    const std::size_t mask = m_capacity - 1;
    std::size_t i = hash & mask;
    while (m_tags[i] < fullTag || m_slots[i] != at)
        i = (i + 1) & mask;
    return i;
}

void TranscriptSummaries::erase(Place at)
{
    const std::size_t slot = slotOf(at);
    m_tags[slot] = gone;
    ++m_gone;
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
    if (!fits(count + m_gone, m_capacity)) {
        std::size_t capacity = std::max<std::size_t>(m_capacity, 16);
        while (!fits(count, capacity))
            capacity *= 2;
        relayOut(capacity);
    }
}

void TranscriptSummaries::relayOut(std::size_t capacity)
{
    m_slots = std::make_unique<Place[]>(capacity);
    m_tags = std::make_unique<std::uint8_t[]>(capacity);
    m_capacity = capacity;
    m_gone = 0;
    for (Place at = 0; at < m_items.size(); ++at)
        put(at);
}

} // namespace purrlot
