#pragma once

#include "core/base/AppPaths.h"
#include "core/base/Clock.h"
#include "core/base/Date.h"
#include "core/base/TextOrder.h"
#include "core/search/SearchEntries.h"
#include "core/search/SearchEntry.h"
#include "core/search/SearchEntryCache.h"
#include "core/search/SearchIndexUpdate.h"
#include "core/search/SearchSnapshot.h"
#include "core/search/TranscriptSummaries.h"
#include "core/session/HistoricSession.h"
#include "core/system/MemoryPressure.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace purrlot {

class ClaudeAppSessions;
class ClaudeCodeHistory;
class HostIDStore;
class SerialQueue;
class T3ThreadStore;
struct CustomName;

// The background index behind search: a summary of every Claude Code transcript on disk,
// read on a worker thread of its own while the search panel is open, merged with every
// enabled source's history and the board into search entries, and published whole, again and
// again while a read runs. What it read is kept between openings, so a reopened panel shows
// everything at once; it is let go when the system runs short of memory.
//
// open, refresh and close are called on the main thread; updates come back on the index's
// thread through the callback `open` was given.
class SessionIndex {
public:
    using FolderTest = std::function<bool(const QString& path)>;

    // An opening reads the transcripts when the last complete read began at least this many
    // seconds before it, or when none was done yet.
    static constexpr double rescanAfter = 10;

    // What the index works with; anything left empty takes its default.
    struct Collaborators {
        // Default: a catalogue over the home folder with a title reader of its own.
        std::shared_ptr<ClaudeCodeHistory> history;
        // Default: the one store of each file, shared with the Claude Code source.
        HostIDStore* hostIDs = nullptr;
        T3ThreadStore* t3Threads = nullptr;
        // Default: a reader of the Claude app's Claude Code session records.
        std::shared_ptr<ClaudeAppSessions> appSessions;
        // Default: a path exists and is a folder.
        FolderTest folderExists;
        // Default: the system clock. Must outlive the index.
        const Clock* clock = nullptr;
        // Started at the first opening; none: memory is never let go on its own.
        std::unique_ptr<MemoryPressure> memoryPressure;
    };

    explicit SessionIndex(const AppPaths& paths);
    SessionIndex(const AppPaths& paths, Collaborators collaborators);
    ~SessionIndex();
    SessionIndex(const SessionIndex&) = delete;
    SessionIndex& operator=(const SessionIndex&) = delete;

    // The panel has opened at `now`.
    void open(SearchSnapshot snapshot, Date now, SearchIndexPublish publish);
    // A newer snapshot while the panel stays open; published after any read under way.
    void refresh(SearchSnapshot snapshot, SearchIndexPublish publish);
    // The panel has closed; a read under way stops before its next transcript.
    void close();
    // The panel has stayed closed a while: what only an open panel uses (the list last
    // published and what its merge kept for the next) is let go and the freed memory handed
    // back to the system. The summaries stay, so the next opening still shows everything at
    // once. Nothing happens when the panel opened again meanwhile.
    void letGoOfEntries();

    // How many merges the index has made: a refresh that changes nothing makes none.
    std::int64_t merges() const { return m_merges.load(); }

    // The entries of a snapshot and the transcript summaries (in any order): one per session
    // of every enabled source, without the sessions two sources report twice, each with its
    // board tile. `now` defaults to the snapshot's moment. With a cache, entries whose fields
    // did not change since its last round are reused instead of made again.
    static std::vector<SearchEntry> merge(const SearchSnapshot& snapshot,
                                          const std::vector<HistoricSession>& transcripts,
                                          const FolderTest& folderExists,
                                          std::optional<Date> now = std::nullopt,
                                          SearchEntryCache* cache = nullptr);
    // The same merge as the index publishes it: entries shared with the cache, which it
    // requires, and `previous` itself when every entry of it is unchanged and in its place.
    // The index lays the list out for searching as well, on publishing it.
    static std::shared_ptr<const SearchEntries>
    mergeShared(const SearchSnapshot& snapshot, const std::vector<HistoricSession>& transcripts,
                const FolderTest& folderExists, SearchEntryCache& cache,
                std::shared_ptr<const SearchEntries> previous = nullptr,
                std::optional<Date> now = std::nullopt);
    // The demo board's tiles as entries, in board order.
    static std::vector<SearchEntry> demoEntries(const SearchSnapshot& snapshot, Date now,
                                                SearchEntryCache* cache = nullptr);
    // One entry of a merged record and its tile, when it has one.
    static SearchEntry entry(const HistoricSession& row, const TrackedSession* tile,
                             bool folderExists, const SearchSnapshot& snapshot, Date now,
                             SearchEntryCache* cache = nullptr);

private:
    // The merge over summaries held elsewhere, so that a publication copies none of them:
    // hands each entry's record, tile, whether its folder exists and its id to `emit`, in
    // order. A cache, when given, keeps what one merge worked out for the next.
    // `owners`, when not empty, holds each transcript's owner, in the same order: an entry made
    // of a summary alone then shares it with the index instead of keeping a copy.
    using Owner = std::shared_ptr<const HistoricSession>;
    template <typename Emit>
    static void mergeRows(const SearchSnapshot& snapshot,
                          std::span<const HistoricSession* const> transcripts,
                          std::span<const Owner* const> owners, const FolderTest& folderExists,
                          SearchEntryCache* cache, Emit&& emit);
    static std::shared_ptr<const SearchEntries>
    mergeHeld(const SearchSnapshot& snapshot, std::span<const HistoricSession* const> transcripts,
              std::span<const Owner* const> owners, const FolderTest& folderExists,
              std::optional<Date> now, SearchEntryCache& cache,
              std::shared_ptr<const SearchEntries> previous,
              SearchEntries::LaidOut laidOut = SearchEntries::LaidOut::no);
    // The lengths (modulo 64) of the keys the user named something under, worked out once
    // per merge: most rows' ids and folders have none of them and are not looked up.
    struct NameLengths {
        std::uint64_t bits = 0;
        explicit NameLengths(const SearchSnapshot& snapshot);
        bool mayHold(QStringView key) const { return (bits >> (key.size() & 63)) & 1u; }
    };
    // What one entry is made from, handed to `use` with its id (the key of the tile's
    // session, or else of the row's) and a maker of the entry.
    template <typename Use>
    static auto withParts(const HistoricSession& row, const Owner* rowOwner,
                          const TrackedSession* tile, bool folderExists,
                          const SearchSnapshot& snapshot, const NameLengths& named, Date now,
                          const QString& id, Use&& use);
    static QString joined(const CustomName& name);

    void watchMemory();
    void onMemoryShortage();
    SearchIndexUpdate update(bool isReading);
    // Whether a merge now would make the very list last published: the snapshot is the same
    // but for its moment, no summary changed, no folder looked at came or went, and no mark
    // that depends on the time has turned.
    bool publishedStillHolds(const SearchSnapshot& snapshot);
    void read(std::int64_t token, const SearchIndexPublish& publish);
    void release();
    QSet<QString> liveClaudeCodeIDs() const;

    std::shared_ptr<ClaudeCodeHistory> m_history;
    HostIDStore* m_hostIDs;
    T3ThreadStore* m_t3Threads;
    std::shared_ptr<ClaudeAppSessions> m_appSessions;
    FolderTest m_folderExists;
    const Clock* m_clock;

    // Guards the four fields below it, and nothing else.
    std::mutex m_lock;
    std::int64_t m_generation = 0;
    bool m_panelOpen = false;
    bool m_releaseWhenClosed = false;
    std::int64_t m_released = -1;

    // Read and written on the queue only.
    using Transcript = TranscriptSummaries::Transcript;
    using Transcripts = TranscriptSummaries;
    // Each transcript's summary, by session id.
    Transcripts m_transcripts;
    // A summary, by its place among those held: four bytes rather than a pointer's eight, as
    // the order below holds one of every summary. An erased summary moves another.
    using Held = Transcripts::Place;
    // Every summary held, in the order of their ids, so that a merge need not sort them.
    const std::vector<Held>& ordered();
    // A summary waiting to be ordered, with its id's first characters as a number that orders
    // as the ids do where two differ (0: the ids' own characters tell), taken as it is read:
    // the sort then compares numbers side by side rather than following three pointers to ids
    // a long history has long let out of the cache, some log n times over for each. A new
    // summary of the same id keeps the number right.
    struct Unordered {
        std::uint64_t prefix;
        Held held;

        Unordered(Held at, const Transcript& item);
    };
    // The order `ordered` keeps: the ids read since it last ran wait in `m_unordered` to be
    // sorted and merged in, and an erased summary has the whole order made again.
    std::vector<Held> m_ordered;
    std::vector<Unordered> m_unordered;
    bool m_orderLost = false;
    std::optional<Date> m_lastScan;
    SearchSnapshot m_snapshot;
    SearchIndexPublish m_publishing;
    bool m_watchingMemory = false;
    SearchEntryCache m_entryCache;
    std::shared_ptr<const SearchEntries> m_published;
    // What the published list was merged from, beyond the snapshot: the summaries as they
    // stood (`m_transcriptsChanged` grows with every change to them), each folder the merge
    // asked about and the answer, and the first moment an idle mark turns quiet.
    std::int64_t m_transcriptsChanged = 0;
    std::int64_t m_publishedFrom = -1;
    QHash<QString, bool> m_publishedFolders;
    Date m_publishedAt;
    Date m_publishedUntil;
    std::atomic<std::int64_t> m_merges{0};

    std::unique_ptr<MemoryPressure> m_memoryPressure;
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace purrlot
