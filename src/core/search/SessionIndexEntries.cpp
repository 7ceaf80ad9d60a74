// Building the search entries of the session index: merging every source's records with the
// transcript summaries and the board.
#include "core/base/TextOrder.h"
#include "core/marks/Nicknames.h"
#include "core/search/SearchMark.h"
#include "core/search/SearchSource.h"
#include "core/search/SessionIndex.h"
#include "core/session/BridgedDuplicates.h"

#include <QHash>
#include <algorithm>
#include <deque>

namespace purrlot {

namespace {

const QString claudeCode = QStringLiteral("claude-code");
// Sized at compile time: a merge compares every record's provider with them.
constexpr QStringView claudeCodeRemote = u"claude-code-remote";
constexpr QStringView claudeCowork = u"claude-cowork";

// Made in one allocation: a merge makes one for every record.
QString keyOf(const Session& session)
{
    QString key;
    key.reserve(session.providerID.size() + 1 + session.id.size());
    key.append(session.providerID).append(u':').append(session.id);
    return key;
}

// A record's key as its two pieces, which lie in the record: a merge finds and orders rows by
// it without making a string for each, every time it publishes.
struct KeyParts {
    QStringView provider;
    QStringView id;

    explicit KeyParts(const Session& session) : provider(session.providerID), id(session.id) {}

    bool operator==(const KeyParts&) const = default;
    QString joined() const
    {
        QString key;
        key.reserve(provider.size() + 1 + id.size());
        key.append(provider).append(u':').append(id);
        return key;
    }
};

// By the session id alone: the same id under two providers is rare, and equality tells them
// apart.
size_t qHash(const KeyParts& key, size_t seed = 0)
{
    return qHash(key.id, seed);
}

// The order of keys by Unicode scalar: with equal providers, that of the ids.
bool keyLess(const KeyParts& a, const KeyParts& b)
{
    if (a.provider == b.provider)
        return codePointLess(a.id, b.id);
    return codePointLess(a.joined(), b.joined());
}

// The rows of a merge in first-seen order, each findable by its key. A row points at the
// record it came from and is copied only when the merge changes it, so that a publication
// does not copy every record of every source.
class Rows {
public:
    struct Row {
        KeyParts key; // in the record first added under it, held throughout the merge
        const HistoricSession* record = nullptr;
        HistoricSession* own = nullptr;       // the record when the merge changed it
        const TrackedSession* tile = nullptr; // the board's first tile of the key
        // The record's owner while the record is a transcript summary as the index holds it.
        const std::shared_ptr<const HistoricSession>* owner = nullptr;
    };

    explicit Rows(std::size_t expected)
    {
        m_rows.reserve(expected);
        m_byKey.reserve(static_cast<qsizetype>(expected));
    }

    // A new key is appended; a known one is replaced whole only by a strictly later record.
    void add(const HistoricSession& record)
    {
        if (Row* row = rowOrAppended(record); row && record.lastActive > row->record->lastActive) {
            row->record = &record;
            row->own = nullptr;
            row->owner = nullptr;
        }
    }

    // The row already under the record's key, or nothing when the record was appended as a
    // new one; the key is looked up once either way.
    Row* rowOrAppended(const HistoricSession& record,
                       const std::shared_ptr<const HistoricSession>* owner = nullptr)
    {
        const KeyParts key(record.session);
        const qsizetype before = m_byKey.size();
        std::size_t& at = m_byKey[key];
        if (m_byKey.size() == before)
            return &m_rows[at];
        at = m_rows.size();
        m_rows.push_back(Row{key, &record, nullptr, nullptr, owner});
        return nullptr;
    }

    // The row under a key, if any.
    Row* find(const KeyParts& key)
    {
        const auto it = m_byKey.constFind(key);
        return it == m_byKey.constEnd() ? nullptr : &m_rows[*it];
    }

    // The row's record, made the row's own to change.
    HistoricSession& edit(Row& row)
    {
        if (!row.own) {
            m_copies.push_back(*row.record);
            row.own = &m_copies.back();
            row.record = row.own;
            row.owner = nullptr;
        }
        return *row.own;
    }

    std::vector<Row>& all() { return m_rows; }

private:
    std::vector<Row> m_rows;
    QHash<KeyParts, std::size_t> m_byKey;
    std::deque<HistoricSession> m_copies; // stays where it is as it grows
};

// Whether removing the sessions two sources report twice may drop or change this one: the
// Claude app's copies and the sessions they host, Cowork tasks and the sessions that carry a
// work id. Every other session passes that step unchanged.
bool mayBeBridged(const Session& session)
{
    return session.hostSessionID || session.workSessionID ||
           session.providerID == claudeCodeRemote || session.providerID == claudeCowork;
}

// An existing row completed from the transcript summary of the same session.
void fill(HistoricSession& row, const HistoricSession& summary)
{
    if (!row.firstPrompt)
        row.firstPrompt = summary.firstPrompt;
    if (!row.lastPrompt)
        row.lastPrompt = summary.lastPrompt;
    if (!summary.candidateFolders.isEmpty())
        row.candidateFolders = summary.candidateFolders;
    if (!row.folder)
        row.folder = summary.folder;
    if (!row.entrypoint)
        row.entrypoint = summary.entrypoint;
    row.transcript = summary.transcript;
    row.transcriptModified = summary.transcriptModified;
    if (!row.session.branch)
        row.session.branch = summary.session.branch;
    if (!row.titleIsReal && summary.titleIsReal && summary.session.title) {
        row.session.title = summary.session.title;
        row.session.titleIsDerived = false;
        row.titleIsReal = true;
    }
    if (summary.lastActive >= row.lastActive)
        row.lastActive = summary.lastActive;
    row.isScheduled = row.isScheduled || summary.isScheduled;
    if (!row.claudeAppID)
        row.claudeAppID = summary.claudeAppID;
    if (!row.t3ThreadID)
        row.t3ThreadID = summary.t3ThreadID;
    row.startedAt = summary.startedAt;
}

} // namespace

SessionIndex::NameLengths::NameLengths(const SearchSnapshot& snapshot)
{
    for (auto it = snapshot.nicknames.names.keyBegin(); it != snapshot.nicknames.names.keyEnd();
         ++it)
        bits |= std::uint64_t{1} << (it->size() & 63);
}

template <typename Use>
auto SessionIndex::withParts(const HistoricSession& row, const Owner* rowOwner,
                             const TrackedSession* tile, bool folderExists,
                             const SearchSnapshot& snapshot, const NameLengths& named, Date now,
                             const QString& id, Use&& use)
{
    const Session& session = tile ? tile->session : row.session;
    SearchEntryCache::Parts parts{
        .row = &row, .rowOwner = rowOwner, .tile = tile, .folderExists = folderExists};
    if (!snapshot.nicknames.names.isEmpty()) {
        // A session paired with no other is named under its key alone, which is its id here.
        if (session.pairedID()) {
            parts.ownName = snapshot.nicknames.ownName(session);
        } else if (named.mayHold(id)) {
            if (const auto it = snapshot.nicknames.names.constFind(id);
                it != snapshot.nicknames.names.constEnd())
                parts.ownName = *it;
        }
        if (session.workingDirectory && named.mayHold(*session.workingDirectory))
            parts.projectName = snapshot.nicknames.projectName(session);
    }
    Date lastActive = row.lastActive;
    if (tile && tile->session.finishedAt() > lastActive)
        lastActive = tile->session.finishedAt();
    parts.mark = tile ? SearchMarks::of(tile->state)
                      : SearchMarks::offBoard(
                            lastActive, session.providerID == claudeCode && !row.isRunning, now);
    parts.isHidden =
        snapshot.hidden.keys.contains(id) ||
        (session.workingDirectory && snapshot.hidden.keys.contains(*session.workingDirectory));

    const auto make = [&](const SearchEntryCache::Parts& p) {
        // A summary the index holds is immutable: an entry of it alone shares it.
        const bool shares = !tile && p.rowOwner && p.rowOwner->get() == &row;
        SearchEntry made = SearchEntry::make({
            .lastActive = lastActive,
            .source = SearchSources::of(session.providerID, row.entrypoint, session.host),
            .isHidden = p.isHidden,
            .folderExists = p.folderExists,
            .mark = p.mark,
            .isOnBoard = tile != nullptr,
            .isRunning = row.isRunning || tile != nullptr,
            .isArchived = row.isArchived,
            .isScheduled = row.isScheduled,
            .session = shares ? SharedSession(*p.rowOwner) : SharedSession(session),
            .ownName = p.ownName ? std::optional<QString>(joined(*p.ownName)) : std::nullopt,
            .projectName =
                p.projectName ? std::optional<QString>(joined(*p.projectName)) : std::nullopt,
            .realTitle = row.titleIsReal ? session.title : std::nullopt,
            .folder = row.folder,
            .branch = session.branch ? session.branch : row.session.branch,
            .firstPrompt = row.firstPrompt,
            .lastPrompt = row.lastPrompt,
            .claudeAppID = row.claudeAppID,
            .startedAt = row.startedAt,
            .entrypoint = row.entrypoint,
            .transcript = row.transcript,
            .t3ThreadID = row.t3ThreadID,
        });
        // The entry's id is the very one it is kept under: one string for both.
        if (made.id == id)
            made.id = id;
        return made;
    };
    return use(id, parts, make);
}

template <typename Emit>
void SessionIndex::mergeRows(const SearchSnapshot& snapshot,
                             std::span<const HistoricSession* const> transcripts,
                             std::span<const Owner* const> owners, const FolderTest& folderExists,
                             SearchEntryCache* cache, Emit&& emit)
{
    std::size_t expected = transcripts.size();
    for (const auto& history : snapshot.histories)
        expected += history.size();
    Rows rows(expected);
    if (cache)
        cache->reserve(expected);

    QStringList providers = snapshot.histories.keys();
    std::sort(providers.begin(), providers.end(), CodePointLess());
    for (const QString& provider : std::as_const(providers)) {
        if (!snapshot.enabled.contains(provider))
            continue;
        for (const HistoricSession& record : *snapshot.histories.constFind(provider))
            rows.add(record);
    }

    if (snapshot.enabled.contains(claudeCode)) {
        using Summary = std::pair<const HistoricSession*, const Owner*>;
        std::vector<Summary> sorted;
        sorted.reserve(transcripts.size());
        for (std::size_t i = 0; i < transcripts.size(); ++i)
            sorted.emplace_back(transcripts[i], i < owners.size() ? owners[i] : nullptr);
        const auto byKey = [](const Summary& a, const Summary& b) {
            return keyLess(KeyParts(a.first->session), KeyParts(b.first->session));
        };
        // The index hands its summaries over in key order already.
        if (!std::is_sorted(sorted.begin(), sorted.end(), byKey))
            std::stable_sort(sorted.begin(), sorted.end(), byKey);
        for (const auto& [summary, owner] : sorted) {
            if (Rows::Row* row = rows.rowOrAppended(*summary, owner))
                fill(rows.edit(*row), *summary);
        }
    }

    // Only the sessions that another source may also report go through the removal of such
    // copies; the rest keep their place and their session. A cache keeps the removal's
    // outcome: most merges hand it the very sessions the one before did.
    std::vector<const Session*> bridged;
    for (const Rows::Row& row : rows.all()) {
        if (mayBeBridged(row.record->session))
            bridged.push_back(&row.record->session);
    }
    const auto givenBefore = [&bridged](const SearchEntryCache::Bridged& kept) {
        return std::equal(bridged.begin(), bridged.end(), kept.given.begin(), kept.given.end(),
                          [](const Session* now, const Session& before) { return *now == before; });
    };
    QHash<QString, Session> survivorsHere;
    const QHash<QString, Session>* survivors = &survivorsHere;
    if (cache && givenBefore(cache->bridged())) {
        survivors = &cache->bridged().survivors;
    } else if (!bridged.empty() || cache) {
        std::vector<Session> given;
        given.reserve(bridged.size());
        for (const Session* session : bridged)
            given.push_back(*session);
        QHash<QString, Session> out;
        if (!given.empty()) {
            for (Session& session : withoutBridgedDuplicates(given))
                out.insert(keyOf(session), std::move(session));
        }
        if (cache) {
            cache->bridged() = {std::move(given), std::move(out)};
            survivors = &cache->bridged().survivors;
        } else {
            survivorsHere = std::move(out);
        }
    }

    // Each tile is looked up among the rows, rather than every row among the few tiles.
    for (const TrackedSession& tile : snapshot.board) {
        if (Rows::Row* row = rows.find(KeyParts(tile.session)); row && !row->tile)
            row->tile = &tile; // the first tile of a key is the one used
    }

    QHash<QString, bool> folders;
    for (Rows::Row& row : rows.all()) {
        if (mayBeBridged(row.record->session)) {
            const auto survivor = survivors->constFind(row.key.joined());
            if (survivor == survivors->constEnd())
                continue;
            if (survivor->title != row.record->session.title) {
                HistoricSession& edited = rows.edit(row);
                edited.titleIsReal = edited.titleIsReal || !survivor->titleIsDerived;
                edited.session = *survivor;
            }
        }
        const HistoricSession& record = *row.record;
        bool exists = false;
        if (record.folder) {
            const auto known = folders.constFind(*record.folder);
            if (known != folders.constEnd()) {
                exists = *known;
            } else {
                exists = folderExists(*record.folder);
                folders.insert(*record.folder, exists);
            }
        }
        // The tile is found by the row's key, and a survivor keeps it: the row's key is the
        // entry's id.
        emit(record, row.owner, row.tile, exists, row.key);
    }
}

std::vector<SearchEntry> SessionIndex::merge(const SearchSnapshot& snapshot,
                                             const std::vector<HistoricSession>& transcripts,
                                             const FolderTest& folderExists,
                                             std::optional<Date> now, SearchEntryCache* cache)
{
    const Date moment = now.value_or(snapshot.takenAt);
    if (snapshot.demo)
        return demoEntries(snapshot, moment, cache);
    std::vector<const HistoricSession*> pointers;
    pointers.reserve(transcripts.size());
    for (const HistoricSession& summary : transcripts)
        pointers.push_back(&summary);
    std::vector<SearchEntry> out;
    if (cache)
        cache->begin();
    const NameLengths named(snapshot);
    mergeRows(snapshot, pointers, {}, folderExists, cache,
              [&](const HistoricSession& record, const Owner*, const TrackedSession* tile,
                  bool exists, const KeyParts& key) {
                  const QString id =
                      cache ? cache->idFor(key.provider, key.id, &record.session) : key.joined();
                  out.push_back(
                      withParts(record, nullptr, tile, exists, snapshot, named, moment, id,
                                [&](const QString& key, const SearchEntryCache::Parts& parts,
                                    const auto& make) -> SearchEntry {
                                    return cache ? cache->entry(key, parts, make) : make(parts);
                                }));
              });
    if (cache)
        cache->end();
    return out;
}

std::shared_ptr<const SearchEntries>
SessionIndex::mergeShared(const SearchSnapshot& snapshot,
                          const std::vector<HistoricSession>& transcripts,
                          const FolderTest& folderExists, SearchEntryCache& cache,
                          std::shared_ptr<const SearchEntries> previous, std::optional<Date> now)
{
    std::vector<const HistoricSession*> pointers;
    pointers.reserve(transcripts.size());
    for (const HistoricSession& summary : transcripts)
        pointers.push_back(&summary);
    return mergeHeld(snapshot, pointers, {}, folderExists, now, cache, std::move(previous));
}

std::shared_ptr<const SearchEntries> SessionIndex::mergeHeld(
    const SearchSnapshot& snapshot, std::span<const HistoricSession* const> transcripts,
    std::span<const Owner* const> owners, const FolderTest& folderExists, std::optional<Date> now,
    SearchEntryCache& cache, std::shared_ptr<const SearchEntries> previous,
    SearchEntries::LaidOut laidOut)
{
    const Date moment = now.value_or(snapshot.takenAt);
    const NameLengths named(snapshot);
    const auto shared = [&](const HistoricSession& record, const Owner* owner,
                            const TrackedSession* tile, bool exists, const QString& id) {
        return withParts(record, owner, tile, exists, snapshot, named, moment, id,
                         [&](const QString& id, const SearchEntryCache::Parts& parts,
                             const auto& make) { return cache.shared(id, parts, make); });
    };
    std::vector<SearchEntries::Shared> out;
    // Room for a row of each record given: the list is kept as long as it is searched, and a
    // read's lists each hold more than the one before, which one reserved at that one's size
    // would outgrow into twice the room.
    std::size_t given = transcripts.size() + snapshot.board.size();
    for (const auto& history : snapshot.histories)
        given += history.size();
    out.reserve(std::max(previous ? previous->size() : 0, given));
    cache.begin();
    if (snapshot.demo) {
        for (const TrackedSession& tile : snapshot.board) {
            const HistoricSession record = HistoricSession::make({
                .session = tile.session,
                .isRunning = true,
                .lastActive = tile.since,
            });
            out.push_back(shared(record, nullptr, &tile, false, keyOf(tile.session)));
        }
    } else {
        mergeRows(snapshot, transcripts, owners, folderExists, &cache,
                  [&](const HistoricSession& record, const Owner* owner, const TrackedSession* tile,
                      bool exists, const KeyParts& key) {
                      out.push_back(shared(record, owner, tile, exists,
                                           cache.idFor(key.provider, key.id, &record.session)));
                  });
    }
    cache.end();
    // Nothing changed: the list already handed out is handed out again, so that a holder of
    // it can tell by its address alone; but for a list to be laid out that is not.
    if (previous && previous->sharesAll(out) &&
        (laidOut == SearchEntries::LaidOut::no || previous->layout()))
        return previous;
    return std::make_shared<const SearchEntries>(std::move(out), laidOut, previous.get());
}

std::vector<SearchEntry> SessionIndex::demoEntries(const SearchSnapshot& snapshot, Date now,
                                                   SearchEntryCache* cache)
{
    std::vector<SearchEntry> out;
    out.reserve(snapshot.board.size());
    if (cache)
        cache->begin();
    for (const TrackedSession& tile : snapshot.board) {
        const HistoricSession record = HistoricSession::make({
            .session = tile.session,
            .isRunning = true,
            .lastActive = tile.since,
        });
        out.push_back(entry(record, &tile, false, snapshot, now, cache));
    }
    if (cache)
        cache->end();
    return out;
}

SearchEntry SessionIndex::entry(const HistoricSession& row, const TrackedSession* tile,
                                bool folderExists, const SearchSnapshot& snapshot, Date now,
                                SearchEntryCache* cache)
{
    return withParts(row, nullptr, tile, folderExists, snapshot, NameLengths(snapshot), now,
                     keyOf(tile ? tile->session : row.session),
                     [&](const QString& id, const SearchEntryCache::Parts& parts,
                         const auto& make) -> SearchEntry {
                         return cache ? cache->entry(id, parts, make) : make(parts);
                     });
}

QString SessionIndex::joined(const CustomName& name)
{
    QStringList parts;
    if (!name.title.isEmpty())
        parts << name.title;
    if (!name.subtitle.isEmpty())
        parts << name.subtitle;
    return parts.join(QStringLiteral(" · "));
}

} // namespace purrlot
