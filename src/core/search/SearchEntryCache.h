#pragma once

#include "core/search/SearchEntry.h"

#include <QHash>
#include <QString>
#include <cstdint>

namespace purrlot {

// The entries made by the latest round of building, by id, each with the fields it was made
// from. The index builds every entry again on each publication, many times a second while it
// reads; an entry whose fields did not change is handed back as it was made, so its texts
// are folded once rather than on every publication. Not thread-safe: one owner uses it.
class SearchEntryCache {
public:
    // Starts a round of building.
    void begin();
    // `SearchEntry::make` of the given fields, or the entry made from equal fields before.
    SearchEntry make(SearchEntry given);
    // Ends the round: entries not asked for since `begin` are dropped.
    void end();
    void clear();

    qsizetype size() const { return m_made.size(); }
    // How many entries were made (not reused) since the cache was created.
    std::uint64_t madeCount() const { return m_madeCount; }

private:
    struct Made {
        SearchEntry given;
        SearchEntry made;
        std::uint64_t round = 0;
    };

    QHash<QString, Made> m_made;
    std::uint64_t m_round = 0;
    std::uint64_t m_madeCount = 0;
};

} // namespace purrlot
