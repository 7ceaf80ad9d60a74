#pragma once

#include <QHashFunctions>
#include <QStringView>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace purrlot {

// The tag bytes of an open-addressing table of records found by their ids, laid out apart
// from the records, which the table holds slot for slot: a byte tells a slot never used, one
// whose record was taken out (a mark a lookup walks past and an insertion takes), or a full
// one with seven bits of its id's hash, so that a probe reads a record only where those agree.
// The capacity is a power of two, or none; a table stays full up to four fifths, counting the
// marks, so a probe always ends.
class IdTags {
public:
    static std::size_t hashOf(QStringView id) { return qHash(id, std::size_t{0x9e3779b9}); }

    std::size_t capacity() const { return m_capacity; }
    bool isFull(std::size_t slot) const { return m_tags[slot] >= fullTag; }

    // Whether this many records fit beside the marks without a new layout.
    bool holds(std::size_t count) const { return fits(count + m_gone, m_capacity); }
    // The capacity to lay this many records out in: the present one, or twice it as often as
    // needed (at least 16).
    std::size_t capacityFor(std::size_t count) const
    {
        std::size_t capacity = std::max<std::size_t>(m_capacity, 16);
        while (!fits(count, capacity))
            capacity *= 2;
        return capacity;
    }
    // Every slot unused, in a table of this many.
    void reset(std::size_t capacity)
    {
        m_tags = std::make_unique<std::uint8_t[]>(capacity);
        m_capacity = capacity;
        m_gone = 0;
    }

    // The slot of the record with this id, by `holdsID(slot)`, which tells whether the record
    // in a slot whose tag agrees has it; none when no record has.
    template <typename HoldsID>
    std::optional<std::size_t> find(QStringView id, HoldsID&& holdsID) const
    {
        if (m_capacity == 0)
            return std::nullopt;
        const std::size_t hash = hashOf(id);
        const std::uint8_t tag = tagOf(hash);
        const std::size_t mask = m_capacity - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            if (m_tags[i] == empty)
                return std::nullopt;
            if (m_tags[i] == tag && holdsID(i))
                return i;
        }
    }
    // The slot of a record known to be held, by `isIt(slot)`, asked of the full slots on the
    // probe of its id's hash.
    template <typename IsIt> std::size_t slotOf(std::size_t hash, IsIt&& isIt) const
    {
        const std::size_t mask = m_capacity - 1;
        std::size_t i = hash & mask;
        while (m_tags[i] < fullTag || !isIt(i))
            i = (i + 1) & mask;
        return i;
    }
    // The slot a new record of this hash goes in, tagged full: the first on its probe that is
    // not. The table must hold one more (`holds`).
    std::size_t claim(std::size_t hash)
    {
        const std::size_t mask = m_capacity - 1;
        std::size_t i = hash & mask;
        while (m_tags[i] >= fullTag)
            i = (i + 1) & mask;
        if (m_tags[i] == gone)
            --m_gone;
        m_tags[i] = tagOf(hash);
        return i;
    }
    void takeOut(std::size_t slot)
    {
        m_tags[slot] = gone;
        ++m_gone;
    }

private:
    static constexpr std::uint8_t empty = 0;
    static constexpr std::uint8_t gone = 1;
    static constexpr std::uint8_t fullTag = 0x80;
    static std::uint8_t tagOf(std::size_t hash)
    {
        return static_cast<std::uint8_t>(fullTag | (hash >> (sizeof(std::size_t) * 8 - 7)));
    }
    static bool fits(std::size_t used, std::size_t capacity) { return used * 5 <= capacity * 4; }

    std::unique_ptr<std::uint8_t[]> m_tags;
    std::size_t m_capacity = 0;
    std::size_t m_gone = 0;
};

} // namespace purrlot
