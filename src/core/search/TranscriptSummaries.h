#pragma once

#include "core/base/IdTable.h"
#include "core/session/HistoricSession.h"

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace purrlot {

// The summaries of a history's transcripts, side by side, each found by its session id
// (IdTable).
class TranscriptSummaries {
public:
    // The summary is immutable: a new one replaces it, so that the entries made of it can
    // share it and know it unchanged by its address.
    struct Transcript {
        std::shared_ptr<const HistoricSession> summary; // never null
        std::int64_t readBy = 0;                        // the token of the read that last gave it

        const QString& id() const { return summary->session.id; }
        static const QString& idOf(const Transcript& item) { return item.id(); }
    };

private:
    using Table = IdTable<Transcript, &Transcript::idOf>;

public:
    using Place = Table::Place;
    static constexpr Place none = Table::none;

    std::size_t size() const { return m_table.size(); }
    Transcript& operator[](Place at) { return m_table[at]; }
    const Transcript& operator[](Place at) const { return m_table[at]; }
    auto begin() const { return m_table.begin(); }
    auto end() const { return m_table.end(); }

    Place find(QStringView id) const
    {
        return m_table.find(id, [&](const Transcript& item) { return item.id() == id; });
    }
    bool contains(QStringView id) const { return find(id) != none; }
    // Adds a summary whose id is not held yet; where it lies.
    Place add(Transcript item) { return m_table.add(std::move(item)); }
    // Takes one out: the last takes its place.
    void erase(Place at) { m_table.erase(at); }
    // Takes out those the predicate picks, and says how many; the rest keep their order
    // but not their places.
    template <typename Pick> std::size_t eraseIf(Pick&& pick)
    {
        return m_table.eraseIf(std::forward<Pick>(pick));
    }
    void reserve(std::size_t count) { m_table.reserve(count); }
    void clear() { m_table.clear(); }

private:
    Table m_table;
};

} // namespace purrlot
