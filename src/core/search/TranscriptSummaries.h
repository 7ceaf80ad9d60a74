#pragma once

#include "core/base/IdTags.h"
#include "core/session/HistoricSession.h"

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace purrlot {

// The summaries of a history's transcripts, side by side, each found by its session id through a table of their
// places, with a byte of each id's hash laid out apart so that a probe reads a summary
// only where that byte is the id's. A hash, not a tree: a history of 100,000 transcripts
// would otherwise pay a walk down a tree of scattered nodes for every transcript read; and
// not a set of nodes, each a block of its own with a copy of its hash, over a list of
// bucket pointers. A summary's place changes only where one is taken out.
class TranscriptSummaries {
public:
    // The summary is immutable: a new one replaces it, so that the entries made of it can
    // share it and know it unchanged by its address.
    struct Transcript {
        std::shared_ptr<const HistoricSession> summary; // never null
        std::int64_t readBy = 0; // the token of the read that last gave it

        const QString& id() const { return summary->session.id; }
    };
    using Place = std::uint32_t;
    static constexpr Place none = ~Place{0};

    std::size_t size() const { return m_items.size(); }
    Transcript& operator[](Place at) { return m_items[at]; }
    const Transcript& operator[](Place at) const { return m_items[at]; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    Place find(QStringView id) const;
    bool contains(QStringView id) const { return find(id) != none; }
    // Adds a summary whose id is not held yet; where it lies.
    Place add(Transcript item);
    // Takes one out: the last takes its place.
    void erase(Place at);
    // Takes out those the predicate picks, and says how many; the rest keep their order
    // but not their places.
    template <typename Pick> std::size_t eraseIf(Pick&& pick)
    {
        const std::size_t erased = std::erase_if(m_items, pick);
        if (erased > 0)
            relayOut(m_tags.capacity());
        return erased;
    }
    void reserve(std::size_t count);
    void clear() { *this = TranscriptSummaries(); }

private:
    // The slot holding this place, found by the id of the summary there.
    std::size_t slotOf(Place at) const;
    void put(Place at);
    // Every place laid out again in a table of this many slots.
    void relayOut(std::size_t capacity);

    std::vector<Transcript> m_items;
    std::unique_ptr<Place[]> m_slots;
    IdTags m_tags;
};

} // namespace purrlot
