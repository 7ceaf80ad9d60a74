#pragma once

#include "core/base/IdTags.h"
#include "core/marks/Nicknames.h"
#include "core/search/SearchEntry.h"
#include "core/search/SearchMark.h"
#include "core/search/SearchTiles.h"
#include "core/session/HistoricSession.h"
#include "core/session/TrackedSession.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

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
        // The owner of `row` when it is an immutable record held by a shared pointer (a
        // transcript's summary in the index): the cache then shares it instead of keeping a
        // copy. None: `row` is copied.
        const std::shared_ptr<const HistoricSession>* rowOwner = nullptr;
        const TrackedSession* tile = nullptr;
        bool folderExists = false;
        std::optional<CustomName> ownName;
        std::optional<CustomName> projectName;
        bool isHidden = false;
        SearchMark mark = SearchMark::quiet;
    };

    // Starts a round of building.
    void begin()
    {
        // A round left unfinished counts as finished, so that nothing it kept is held on to
        // beyond the next.
        if (!m_asked.empty())
            end();
        ++m_round;
        m_asked.reserve(m_askedBefore.size());
        m_distinct = 0;
    }

    // Room for this many entries kept, so that a round that asks for many more than the one
    // before does not grow the table one doubling at a time, moving every entry kept at each.
    void reserve(std::size_t count) { m_kept.reserve(count, m_asked, m_askedBefore); }

    // The id of the entry this round asks for next, made of a provider id and a session id:
    // the very string the round before asked with at this point when it is the same, so that
    // a round like the one before makes no string for it; else the key of `of`, when it has
    // those ids, which may share its id's characters.
    QString idFor(QStringView provider, QStringView session, const Session* of = nullptr) const
    {
        const std::size_t at = m_asked.size();
        if (at < m_askedBefore.size()) {
            const Kept& kept = *m_kept.at(m_askedBefore[at]);
            // The texts the id was made of, held by the kept record: when the pieces are the
            // very characters they hold, the id is the same without a look at them.
            const Session& made = m_kept.rowOf(kept).session;
            if (kept.idIsRowKey && made.providerID.constData() == provider.data() &&
                made.providerID.size() == provider.size() &&
                made.id.constData() == session.data() && made.id.size() == session.size())
                return m_kept.idOf(kept);
            const QString& before = m_kept.idOf(kept);
            const QStringView view(before);
            if (view.size() == provider.size() + 1 + session.size() &&
                view.first(provider.size()) == provider && view[provider.size()] == u':' &&
                view.sliced(provider.size() + 1) == session)
                return before;
        }
        if (of && of->providerID == provider && of->id == session)
            return of->key();
        QString id;
        id.reserve(provider.size() + 1 + session.size());
        id.append(provider).append(u':').append(session);
        return id;
    }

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
        const Slot slot = find(id);
        std::shared_ptr<Kept>* found = slot == noSlot ? nullptr : &m_kept.at(slot);
        const bool askedBefore = found && (*found)->round == m_round;
        if (!askedBefore)
            ++m_distinct;
        if (found && (*found)->matches(parts, m_kept.apartOf(**found))) {
            (*found)->round = m_round;
            m_asked.push_back(slot);
            return std::shared_ptr<const SearchEntry>(*found, &(*found)->made);
        }
        ++m_madeCount;
        SearchEntry made = make(parts);
        const bool idIsEntrys = made.id == id;
        // The entry's record is the owned row where the entry shares it: the entry then keeps
        // the row, which need not be held again.
        const bool entryHoldsRow = parts.rowOwner && &made.session.record() == parts.row;
        std::unique_ptr<const Apart> apart =
            Apart::of(parts, idIsEntrys ? std::nullopt : std::optional<QString>(id),
                      entryHoldsRow ? nullptr
                      : parts.rowOwner
                          ? *parts.rowOwner
                          : std::make_shared<const HistoricSession>(*parts.row));
        Kept head{m_round,          isKeyOf(id, parts.row->session), parts.folderExists,
                  parts.isHidden,   apart != nullptr,                parts.mark,
                  std::move(made)};
        std::shared_ptr<Kept> kept =
            apart ? std::make_shared<KeptApart>(KeptApart{std::move(head), std::move(apart)})
                  : std::make_shared<Kept>(std::move(head));
        const SearchEntry* entry = &kept->made;
        std::shared_ptr<const SearchEntry> out(kept, entry);
        // A record made again takes the place of the one it replaces; a new one may have the
        // table grow, which moves what the rounds asked for along with it.
        if (found)
            *found = std::move(kept);
        m_asked.push_back(found ? slot : m_kept.insert(id, std::move(kept), m_asked, m_askedBefore));
        return out;
    }

    // The sessions the last merge passed through the removal of the copies two sources
    // report, and what came out, by key: a merge handing over equal sessions takes the
    // outcome as it was.
    struct Bridged {
        std::vector<Session> given;
        QHash<QString, Session> survivors;
    };
    Bridged& bridged() { return m_bridged; }

    // Ends the round: entries not asked for since `begin` are dropped.
    void end();
    void clear();

    qsizetype size() const { return static_cast<qsizetype>(m_kept.size()); }
    // How many entries were made (not reused) since the cache was created.
    std::uint64_t madeCount() const { return m_madeCount; }

private:
    // The board's tile and the user's names an entry was made with, held apart: of a long
    // history only the few sessions on the board have a tile, and only a few are named. So is
    // the id a record is kept under where its entry's own id is not that very text, which the
    // index never has it be, and the row where the entry does not hold it (one with a tile, or
    // one its owner did not give).
    struct Apart {
        std::optional<TrackedSession> tile;
        std::optional<CustomName> ownName;
        std::optional<CustomName> projectName;
        std::optional<QString> id;
        std::shared_ptr<const HistoricSession> row;

        // None when the parts have no tile and neither name, and no id or row is given.
        static std::unique_ptr<const Apart> of(const Parts& parts, std::optional<QString> id,
                                               std::shared_ptr<const HistoricSession> row)
        {
            if (!hasAny(parts) && !id && !row)
                return nullptr;
            return std::make_unique<const Apart>(Apart{
                parts.tile ? std::optional<TrackedSession>(*parts.tile) : std::nullopt,
                parts.ownName, parts.projectName, std::move(id), std::move(row)});
        }
        static bool hasAny(const Parts& parts)
        {
            return parts.tile || parts.ownName || parts.projectName;
        }
        static bool same(const Apart* apart, const Parts& parts)
        {
            if (!apart || (!apart->tile && !apart->ownName && !apart->projectName))
                return !hasAny(parts);
            return apart->tile.has_value() == (parts.tile != nullptr) &&
                   apart->ownName == parts.ownName && apart->projectName == parts.projectName &&
                   (!parts.tile || SearchTiles::same(*apart->tile, *parts.tile));
        }
    };

    // What the cheap tests read comes first; the round, the flags and the mark share eight
    // bytes, so that a past session's record and its entry fit a smaller block. The id it is
    // kept under is its entry's, held once. What it holds apart, the few records that hold
    // anything apart hold after it (KeptApart): a pointer in every record would have a past
    // session's record and its entry take the next larger block.
    struct Kept {
        std::uint32_t round = 0;
        bool idIsRowKey : 1 = false; // the id is the row's provider id, ":" and session id
        bool folderExists : 1 = false;
        bool isHidden : 1 = false;
        bool hasApart : 1 = false;
        SearchMark mark = SearchMark::quiet;
        // The entry made, in the same block: a list shares it through the record, which it
        // keeps while it holds the entry, rather than through a block of its own. Last, as a
        // lookup reads only its id.
        SearchEntry made; // never changed once made

        // Immutable, and shared with its owner where it has one: the very record again is
        // then known equal by its address. Held by the entry as its record, but where it is
        // held apart.
        const HistoricSession& row(const Apart* apart) const
        {
            if (apart && apart->row)
                return *apart->row;
            return made.session.record();
        }
        // With what the record holds apart, if anything.
        bool matches(const Parts& parts, const Apart* apart) const;
    };
    struct KeptApart : Kept {
        std::unique_ptr<const Apart> apart; // never null
    };

    static bool isKeyOf(QStringView id, const Session& session)
    {
        const qsizetype split = session.providerID.size();
        return id.size() == split + 1 + session.id.size() && id.startsWith(session.providerID) &&
               id[split] == u':' && id.sliced(split + 1) == session.id;
    }

    using Slot = std::uint32_t;
    static constexpr Slot noSlot = ~Slot{0};

    // The records kept, by id: a table of their pointers, found by a byte of each id's hash
    // laid out apart, so that a probe reads a record only where that byte is the id's. A
    // QHash would hold a copy of each id's string beside its pointer, in nodes of its own.
    // Records are not taken out one by one, only all that a round did not ask for, at its end;
    // where one was, a mark stays that a lookup walks past and an insertion takes.
    class Table {
    public:
        std::size_t size() const { return m_size; }
        std::shared_ptr<Kept>& at(Slot slot) { return m_slots[slot]; }
        const std::shared_ptr<Kept>& at(Slot slot) const { return m_slots[slot]; }

        // What a record kept here holds apart, if anything.
        static const Apart* apartOf(const Kept& kept)
        {
            return kept.hasApart ? static_cast<const KeptApart&>(kept).apart.get() : nullptr;
        }
        const QString& idOf(const Kept& kept) const
        {
            const Apart* apart = apartOf(kept);
            return apart && apart->id ? *apart->id : kept.made.id;
        }
        const HistoricSession& rowOf(const Kept& kept) const { return kept.row(apartOf(kept)); }

        Slot find(QStringView id) const;
        // Puts a record under an id not held yet, and returns where; when the table grows,
        // the places listed in `moved` and `movedToo` are made the records' new ones.
        Slot insert(QStringView id, std::shared_ptr<Kept> kept, std::vector<Slot>& moved,
                    std::vector<Slot>& movedToo);
        // Room for this many records without growing; the places listed are moved as by
        // `insert`.
        void reserve(std::size_t count, std::vector<Slot>& moved, std::vector<Slot>& movedToo);
        // Takes out every record the predicate picks.
        template <typename Pick> void removeIf(Pick&& pick)
        {
            for (std::size_t i = 0; i < m_tags.capacity(); ++i) {
                if (m_tags.isFull(i) && pick(*m_slots[i])) {
                    m_slots[i].reset();
                    m_tags.takeOut(i);
                    --m_size;
                }
            }
        }
        void clear() { *this = Table(); }

    private:
        // Lays every record out again in a table of this many slots; `map` is given each old
        // slot's new one.
        void rehash(std::size_t capacity, std::vector<Slot>* map);
        void relayOut(std::size_t capacity, std::vector<Slot>& moved, std::vector<Slot>& movedToo);

        std::unique_ptr<std::shared_ptr<Kept>[]> m_slots;
        IdTags m_tags;
        std::size_t m_size = 0;
    };

    // Where the record kept under the id lies, if anything: first where the round before
    // asked at this point, as rounds mostly ask in the same order, then by id.
    Slot find(const QString& id) const;

    Table m_kept;
    // Where the records this round and the one before asked for lie, in order. A record made
    // again under its id takes the place of the one it replaces, which the round before then
    // reads as that id's.
    std::vector<Slot> m_asked;
    std::vector<Slot> m_askedBefore;
    Bridged m_bridged;
    std::size_t m_distinct = 0; // ids asked for this round
    // Counted modulo 2^32: every record kept is of this round or the one before.
    std::uint32_t m_round = 0;
    std::uint64_t m_madeCount = 0;
};

} // namespace purrlot
