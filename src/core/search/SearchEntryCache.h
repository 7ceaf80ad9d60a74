#pragma once

#include "core/marks/Nicknames.h"
#include "core/search/SearchEntry.h"
#include "core/search/SearchMark.h"
#include "core/session/HistoricSession.h"
#include "core/session/TrackedSession.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace purrlot {

// The entries made by the latest round of building, by id, each with what it was made from.
// The index builds every entry again on each publication, many times a second while it
// reads; an entry whose parts did not change is handed back as it was made, so its texts are
// folded once rather than on every publication, and its parts are compared where they lie
// instead of being copied first. Not thread-safe: one owner uses it.
class SearchEntryCache {
public:
    // What one entry is made from: its merged record, its board tile, and what the snapshot
    // and the moment say of it.
    struct Parts {
        const HistoricSession* row = nullptr;
        const TrackedSession* tile = nullptr;
        bool folderExists = false;
        std::optional<CustomName> ownName;
        std::optional<CustomName> projectName;
        bool isHidden = false;
        SearchMark mark = SearchMark::quiet;
    };

    // Starts a round of building.
    void begin() { ++m_round; }

    // The entry made before from equal parts under this id, or `make(parts)`, kept for the
    // rounds that follow.
    template <typename Make> SearchEntry entry(const QString& id, const Parts& parts, Make&& make)
    {
        return *shared(id, parts, std::forward<Make>(make));
    }

    // The same, shared with the cache and with every list that holds it: an unchanged entry
    // costs a pointer, not a copy.
    template <typename Make>
    std::shared_ptr<const SearchEntry> shared(const QString& id, const Parts& parts, Make&& make)
    {
        const auto it = m_kept.find(id);
        if (it != m_kept.end() && (*it)->matches(parts)) {
            (*it)->round = m_round;
            return (*it)->made;
        }
        ++m_madeCount;
        auto made = std::make_shared<const SearchEntry>(make(parts));
        auto kept = std::make_shared<Kept>(
            Kept{*parts.row, parts.tile ? std::optional<TrackedSession>(*parts.tile) : std::nullopt,
                 parts.folderExists, parts.ownName, parts.projectName, parts.isHidden, parts.mark,
                 made, m_round});
        if (it != m_kept.end())
            *it = std::move(kept);
        else
            m_kept.insert(id, std::move(kept));
        return made;
    }

    // Ends the round: entries not asked for since `begin` are dropped.
    void end();
    void clear();

    qsizetype size() const { return m_kept.size(); }
    // How many entries were made (not reused) since the cache was created.
    std::uint64_t madeCount() const { return m_madeCount; }

private:
    struct Kept {
        HistoricSession row;
        std::optional<TrackedSession> tile;
        bool folderExists = false;
        std::optional<CustomName> ownName;
        std::optional<CustomName> projectName;
        bool isHidden = false;
        SearchMark mark = SearchMark::quiet;
        std::shared_ptr<const SearchEntry> made;
        std::uint64_t round = 0;

        bool matches(const Parts& parts) const;
    };

    // Held by pointer: a lookup then walks small nodes rather than whole entries.
    QHash<QString, std::shared_ptr<Kept>> m_kept;
    std::uint64_t m_round = 0;
    std::uint64_t m_madeCount = 0;
};

} // namespace purrlot
