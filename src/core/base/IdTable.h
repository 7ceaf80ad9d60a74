#pragma once

#include "core/base/IdTags.h"

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace purrlot {

// Records side by side, each found by its id through a table of their places, with a byte of
// each id's hash laid out apart (IdTags), so that a probe reads a record only where that byte
// is the id's. A hash, not a tree: a history of 100,000 transcripts would otherwise pay a walk
// down a tree of scattered nodes for every transcript read; and not a set of nodes, each a
// block of its own with a copy of its key, over a list of bucket pointers. A record's place
// changes only where one is taken out. `idOf` gives a record's id; records may share one, and a
// lookup tells them apart.
template <typename Item, const QString& (*idOf)(const Item&)> class IdTable {
public:
    using Place = std::uint32_t;
    static constexpr Place none = ~Place{0};

    std::size_t size() const { return m_items.size(); }
    Item& operator[](Place at) { return m_items[at]; }
    const Item& operator[](Place at) const { return m_items[at]; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Where the record with this id that `isIt` picks lies; none when no record is.
    template <typename IsIt> Place find(QStringView id, IsIt&& isIt) const
    {
        if (m_items.empty())
            return none;
        const std::optional<std::size_t> slot =
            m_tags.find(id, [&](std::size_t i) { return isIt(m_items[m_slots[i]]); });
        return slot ? m_slots[*slot] : none;
    }
    // Adds a record; where it lies.
    Place add(Item item)
    {
        if (!m_tags.holds(m_items.size() + 1)) {
            // Laid out again: in a table twice the size when the records alone would soon fill
            // this one again, else in one of the same size, rid of the marks of those taken out.
            const std::size_t count = m_items.size() + 1;
            relayOut(m_tags.capacityFor(count + count / 4));
        }
        m_items.push_back(std::move(item));
        const auto at = static_cast<Place>(m_items.size() - 1);
        put(at);
        return at;
    }
    // Takes one out: the last takes its place.
    void erase(Place at)
    {
        m_tags.takeOut(slotOf(at));
        const auto last = static_cast<Place>(m_items.size() - 1);
        if (at != last) {
            m_slots[slotOf(last)] = at;
            m_items[at] = std::move(m_items.back());
        }
        m_items.pop_back();
    }
    // Takes out those the predicate picks, and says how many; the rest keep their order
    // but not their places.
    template <typename Pick> std::size_t eraseIf(Pick&& pick)
    {
        const std::size_t erased = std::erase_if(m_items, pick);
        if (erased > 0)
            relayOut(m_tags.capacity());
        return erased;
    }
    void reserve(std::size_t count)
    {
        m_items.reserve(count);
        if (!m_tags.holds(count))
            relayOut(m_tags.capacityFor(count));
    }
    void clear() { *this = IdTable(); }

private:
    static std::size_t hashAt(const Item& item) { return IdTags::hashOf(idOf(item)); }
    // The slot holding this place, found by the id of the record there.
    std::size_t slotOf(Place at) const
    {
        return m_tags.slotOf(hashAt(m_items[at]), [&](std::size_t i) { return m_slots[i] == at; });
    }
    void put(Place at) { m_slots[m_tags.claim(hashAt(m_items[at]))] = at; }
    // Every place laid out again in a table of this many slots.
    void relayOut(std::size_t capacity)
    {
        m_slots = std::make_unique<Place[]>(capacity);
        m_tags.reset(capacity);
        for (Place at = 0; at < m_items.size(); ++at)
            put(at);
    }

    std::vector<Item> m_items;
    std::unique_ptr<Place[]> m_slots;
    IdTags m_tags;
};

} // namespace purrlot
