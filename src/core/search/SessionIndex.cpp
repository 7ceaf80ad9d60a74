#include "core/search/SessionIndex.h"

#include "core/base/HeapPolicy.h"
#include "core/base/PurrlotLog.h"
#include "core/base/SerialQueue.h"
#include "core/claudeapp/ClaudeAppSessions.h"
#include "core/claudecode/ClaudeCodeHistory.h"
#include "core/claudecode/T3ThreadStore.h"
#include "core/marks/HostIDStore.h"
#include "core/search/SearchMark.h"
#include "core/search/SearchTiles.h"
#include "core/system/MemoryPressure.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace purrlot {

namespace {

const QString claudeCode = QStringLiteral("claude-code");

const Clock& systemClock()
{
    static const SystemClock clock;
    return clock;
}

// When a read publishes again. Every publication merges the whole list, so its cost grows
// with the history: the wait after one grows with what it cost, which keeps the merges to a
// small share of the read however long the history is (a fixed wait would have them take
// all of it once a merge outlasts the wait).
class PublishPace {
public:
    // Never more often than this, in seconds.
    static constexpr double shortest = 0.05;
    // The wait after a publication, as a multiple of what it cost.
    static constexpr double costMultiple = 10;

    explicit PublishPace(Date start) : m_last(start) {}

    bool due(Date now) const { return now - m_last > std::max(shortest, costMultiple * m_cost); }
    void published(Date begun, Date ended)
    {
        m_last = ended;
        m_cost = std::max(0.0, ended - begun);
    }

private:
    Date m_last;
    double m_cost = 0;
};

} // namespace

SessionIndex::SessionIndex(const AppPaths& paths) : SessionIndex(paths, Collaborators{}) {}

SessionIndex::SessionIndex(const AppPaths& paths, Collaborators c)
    : m_history(c.history ? std::move(c.history) : std::make_shared<ClaudeCodeHistory>(paths.home)),
      m_hostIDs(c.hostIDs ? c.hostIDs : &HostIDStore::at(HostIDStore::file(paths))),
      m_t3Threads(c.t3Threads ? c.t3Threads : &T3ThreadStore::at(T3ThreadStore::file(paths))),
      m_appSessions(c.appSessions
                        ? std::move(c.appSessions)
                        : std::make_shared<ClaudeAppSessions>(ClaudeAppSessions::folder(paths))),
      m_folderExists(c.folderExists ? std::move(c.folderExists) : &ClaudeCodeHistory::isFolder),
      m_clock(c.clock ? c.clock : &systemClock()), m_memoryPressure(std::move(c.memoryPressure)),
      m_queue(std::make_unique<SerialQueue>(SerialQueue::Priority::utility))
{
    m_snapshot.takenAt = m_clock->now();
}

SessionIndex::~SessionIndex()
{
    // No shortage may be reported into a half-destroyed index, and a read under way stops
    // before its next transcript; the queue then finishes the piece in hand and joins.
    m_memoryPressure.reset();
    {
        const std::lock_guard guard(m_lock);
        ++m_generation;
    }
    m_queue.reset();
}

void SessionIndex::open(SearchSnapshot snapshot, Date now, SearchIndexPublish publish)
{
    std::int64_t token = 0;
    {
        const std::lock_guard guard(m_lock);
        token = ++m_generation;
    }
    {
        const std::lock_guard guard(m_lock);
        m_panelOpen = true;
    }
    m_queue->post(
        [this, snapshot = std::move(snapshot), now, publish = std::move(publish), token]() mutable {
            m_snapshot = std::move(snapshot);
            m_publishing = publish;
            watchMemory();
            if (m_snapshot.demo || !m_snapshot.enabled.contains(claudeCode)) {
                publish(update(false));
                return;
            }
            if (!m_lastScan) {
                publish(update(true));
                read(token, publish);
                return;
            }
            const bool due = now - *m_lastScan >= rescanAfter;
            publish(update(due));
            if (due)
                read(token, publish);
        });
}

void SessionIndex::refresh(SearchSnapshot snapshot, SearchIndexPublish publish)
{
    m_queue->post([this, snapshot = std::move(snapshot), publish = std::move(publish)]() mutable {
        // The open panel refreshes every few seconds, mostly with nothing new: the list already
        // published is handed out again rather than merged anew over the whole history.
        if (publishedStillHolds(snapshot)) {
            m_snapshot.takenAt = snapshot.takenAt;
            SearchIndexUpdate out;
            out.entries = m_published;
            publish(out);
            return;
        }
        m_snapshot = std::move(snapshot);
        publish(update(false));
    });
}

void SessionIndex::close()
{
    {
        const std::lock_guard guard(m_lock);
        ++m_generation;
    }
    bool releaseNow = false;
    {
        const std::lock_guard guard(m_lock);
        releaseNow = m_releaseWhenClosed;
        m_panelOpen = false;
        m_releaseWhenClosed = false;
    }
    m_queue->post([this] { m_publishing = nullptr; });
    if (releaseNow) {
        PurrlotLog::note(
            QStringLiteral("search index: released on closing, after memory ran short while open"));
        release();
    }
}

void SessionIndex::letGoOfEntries()
{
    m_queue->post([this] {
        {
            const std::lock_guard guard(m_lock);
            if (m_panelOpen)
                return;
        }
        m_published.reset();
        m_publishedFolders = {};
        m_entryCache.clear();
        HeapPolicy::giveBackFreedMemory();
    });
}

void SessionIndex::watchMemory()
{
    if (m_watchingMemory || !m_memoryPressure)
        return;
    m_watchingMemory = true;
    // The watch is destroyed first when the index goes, and reports nothing after that.
    m_memoryPressure->start([this] { onMemoryShortage(); });
}

void SessionIndex::onMemoryShortage()
{
    bool panelOpen = false;
    {
        const std::lock_guard guard(m_lock);
        panelOpen = m_panelOpen;
        if (panelOpen)
            m_releaseWhenClosed = true;
    }
    if (panelOpen) {
        PurrlotLog::note(QStringLiteral(
            "search index: memory ran short while open; kept until the panel closes"));
        return;
    }
    PurrlotLog::note(QStringLiteral("search index: released under memory pressure"));
    release();
}

SearchIndexUpdate SessionIndex::update(bool isReading)
{
    const std::vector<Held>& held = ordered();
    std::vector<const HistoricSession*> transcripts;
    std::vector<const Owner*> owners;
    transcripts.reserve(held.size());
    owners.reserve(held.size());
    for (const Held at : held) {
        const Owner& summary = m_transcripts[at].summary;
        transcripts.push_back(summary.get());
        owners.push_back(&summary);
    }
    m_publishedFolders.clear();
    const FolderTest asked = [this](const QString& folder) {
        const bool exists = m_folderExists(folder);
        m_publishedFolders.insert(folder, exists);
        return exists;
    };
    static const FolderTest none = [](const QString&) { return false; };
    SearchIndexUpdate out;
    ++m_merges;
    // A list published while the first read is under way is searched only until the next
    // one, a moment later, which holds many more summaries: laid out too, each would be laid
    // out beside the one before it, which the panel still holds, again and again over the whole
    // history. The list a read ends with is laid out, and so are those of a later read, which
    // mostly hands out the one before again.
    const bool layOut = !isReading || m_lastScan.has_value();
    m_published = mergeHeld(m_snapshot, transcripts, owners, m_snapshot.demo ? none : asked,
                            std::nullopt, m_entryCache, std::move(m_published),
                            layOut ? SearchEntries::LaidOut::yes : SearchEntries::LaidOut::no);
    m_publishedFrom = m_transcriptsChanged;
    m_publishedAt = m_snapshot.takenAt;
    m_publishedUntil = Date{std::numeric_limits<double>::infinity()};
    for (const SearchEntry& entry : *m_published) {
        if (!entry.isOnBoard && entry.mark == SearchMark::idle)
            m_publishedUntil = std::min(m_publishedUntil, entry.lastActive + SearchMarks::idleFor);
    }
    out.entries = m_published;
    out.isReading = isReading;
    return out;
}

bool SessionIndex::publishedStillHolds(const SearchSnapshot& snapshot)
{
    if (!m_published || m_publishedFrom != m_transcriptsChanged)
        return false;
    if (snapshot.takenAt < m_publishedAt || snapshot.takenAt > m_publishedUntil)
        return false;
    if (!SearchTiles::sameBoard(snapshot.board, m_snapshot.board) ||
        snapshot.histories != m_snapshot.histories || snapshot.hidden != m_snapshot.hidden ||
        snapshot.nicknames != m_snapshot.nicknames || snapshot.enabled != m_snapshot.enabled ||
        snapshot.demo != m_snapshot.demo)
        return false;
    for (auto it = m_publishedFolders.cbegin(); it != m_publishedFolders.cend(); ++it) {
        if (m_folderExists(it.key()) != it.value())
            return false;
    }
    return true;
}

void SessionIndex::read(std::int64_t token, const SearchIndexPublish& publish)
{
    const Date start = m_clock->now();
    const qint64 bytesBefore = m_history->stats().bytesRead;
    std::optional<std::vector<ClaudeCodeHistory::File>> listing = m_history->listing();
    std::vector<ClaudeCodeHistory::File> none;
    std::vector<ClaudeCodeHistory::File>& work = listing ? *listing : none;

    // Transcripts listed that gave no summary this time: their marks are kept all the same.
    QSet<QString> unreadable;
    m_transcripts.reserve(work.size());
    PublishPace pace(m_clock->now());
    const std::optional<QHash<QString, QString>> appIDs = m_appSessions->ids();

    const ClaudeCodeHistory::Lookup hostID = [this](const QString& id) {
        return m_hostIDs->hostID(id);
    };
    const ClaudeCodeHistory::Lookup appID = [&](const QString& id) -> std::optional<QString> {
        if (!appIDs)
            return m_hostIDs->hostID(id);
        const auto it = appIDs->constFind(id);
        if (it == appIDs->constEnd())
            return std::nullopt;
        return *it;
    };
    const ClaudeCodeHistory::Lookup threadID = [this](const QString& id) {
        return m_t3Threads->threadID(id);
    };

    for (std::size_t done = 0; done < work.size(); ++done) {
        std::int64_t generation = 0;
        {
            const std::lock_guard guard(m_lock);
            generation = m_generation;
        }
        if (generation != token) {
            PurrlotLog::note(QStringLiteral("search index: stopped after %1 of %2 transcripts")
                                 .arg(done)
                                 .arg(work.size()));
            std::int64_t released = 0;
            {
                const std::lock_guard guard(m_lock);
                released = m_released;
            }
            if (released == token + 1)
                publish(update(false));
            return;
        }
        ClaudeCodeHistory::File& file = work[done];
        Owner summary = m_history->sharedSession(file, hostID, appID, threadID, m_folderExists);
        // Its path is the listing's own, made for this read; the rest of the read has no use
        // for it, and the summaries read after it take its room.
        ClaudeCodeHistory::letGoOfPath(file);
        ++m_transcriptsChanged;
        const Held at = m_transcripts.find(QStringView(file.sessionID));
        if (!summary) {
            unreadable.insert(file.sessionID);
            if (at != Transcripts::none) {
                m_transcripts.erase(at);
                m_orderLost = true;
            }
        } else if (at == Transcripts::none) {
            const Held added = m_transcripts.add(Transcript{std::move(summary), token});
            m_unordered.emplace_back(added, m_transcripts[added]);
        } else if (Transcript& held = m_transcripts[at];
                   held.summary == summary || *held.summary == *summary) {
            // The summary held stays: the entries made of it share it, and a new copy would
            // leave them holding the old one beside it.
            held.readBy = token;
        } else {
            held.summary = std::move(summary);
            held.readBy = token;
        }
        const Date now = m_clock->now();
        if (pace.due(now)) {
            publish(update(true));
            pace.published(now, m_clock->now());
        }
    }

    // What this read did not list is gone from the disk.
    if (m_transcripts.eraseIf([&](const Transcript& item) { return item.readBy != token; }) > 0) {
        m_orderLost = true;
        ++m_transcriptsChanged;
    }
    const bool listed = listing.has_value();
    const bool listedAny = !work.empty();
    if (listing)
        m_history->forget(*listing);
    // The listing was made for this read alone: it goes before the list the read ends with is
    // laid out.
    listing.reset();
    if (listedAny) {
        // Every transcript listed, and every live session, keeps its marks.
        const QSet<QString> live = liveClaudeCodeIDs();
        const auto keeps = [&](const QString& id) {
            return m_transcripts.contains(QStringView(id)) || unreadable.contains(id) ||
                   live.contains(id);
        };
        m_hostIDs->keepOnly(keeps);
        m_hostIDs->saveIfChanged();
        m_t3Threads->store().keepOnly(keeps);
        m_t3Threads->store().saveIfChanged();
    }
    m_lastScan = listed ? std::optional<Date>(start) : std::nullopt;

    const double megabytes =
        static_cast<double>(m_history->stats().bytesRead - bytesBefore) / 1048576.0;
    const auto milliseconds = static_cast<qint64>(std::floor((m_clock->now() - start) * 1000));
    PurrlotLog::note(QStringLiteral("search index: %1 transcripts, %2 MB read, %3 ms")
                         .arg(work.size())
                         .arg(QString::asprintf("%.1f", megabytes))
                         .arg(milliseconds));
    publish(update(false));
    // What waited to be ordered grew with the whole read; it is empty now, and until the next
    // read holds only the few summaries a rescan finds new.
    m_unordered.shrink_to_fit();
    // A read lays out many lists on its way to the last one, and the heap keeps what they
    // freed for the next run (HeapPolicy): what the read no longer holds goes back once.
    HeapPolicy::giveBackFreedMemory();
}

void SessionIndex::release()
{
    {
        const std::lock_guard guard(m_lock);
        m_released = ++m_generation;
    }
    m_queue->post([this] {
        m_transcripts.clear();
        ++m_transcriptsChanged;
        m_ordered.clear();
        m_unordered.clear();
        m_orderLost = false;
        m_lastScan.reset();
        m_history->forget();
        m_entryCache.clear();
        m_published.reset();
        HeapPolicy::giveBackFreedMemory();

        // Whether the panel is open is decided here, in turn with the openings and closings
        // queued before: a panel that opened after the shortage was noticed gets fresh entries
        // and a new read instead of keeping the summaries just dropped.
        std::int64_t token = 0;
        {
            const std::lock_guard guard(m_lock);
            if (!m_panelOpen || !m_publishing)
                return;
            token = ++m_generation;
        }
        const SearchIndexPublish publish = m_publishing;
        if (m_snapshot.demo) {
            publish(update(false));
            return;
        }
        const bool reads = m_snapshot.enabled.contains(claudeCode);
        publish(update(reads));
        if (reads)
            read(token, publish);
    });
}

SessionIndex::Unordered::Unordered(Held at, const Transcript& item) : prefix(0), held(at)
{
    // Eight characters of ASCII, seven bits each, zero-filled past a shorter id's end (which
    // ties with a NUL of a longer one); any character beyond ASCII leaves the order to the ids.
    const QString& id = item.id();
    std::uint64_t packed = 0;
    for (qsizetype i = 0; i < 8; ++i) {
        const char16_t unit = i < id.size() ? id[i].unicode() : u'\0';
        if (unit >= 0x80)
            return;
        packed = packed << 7 | unit;
    }
    prefix = packed | std::uint64_t{1} << 63;
}

const std::vector<SessionIndex::Held>& SessionIndex::ordered()
{
    const auto byID = [this](Held a, Held b) {
        return codePointLess(m_transcripts[a].id(), m_transcripts[b].id());
    };
    if (m_orderLost) {
        m_ordered.clear();
        m_unordered.clear();
        m_unordered.reserve(m_transcripts.size());
        for (Held at = 0; at < m_transcripts.size(); ++at)
            m_unordered.emplace_back(at, m_transcripts[at]);
        m_orderLost = false;
    }
    if (!m_unordered.empty()) {
        // Only what was read since is sorted; the two sorted runs are then merged in one pass.
        std::sort(m_unordered.begin(), m_unordered.end(),
                  [&](const Unordered& a, const Unordered& b) {
                      if (a.prefix != b.prefix && a.prefix != 0 && b.prefix != 0)
                          return a.prefix < b.prefix;
                      return byID(a.held, b.held);
                  });
        const auto before = static_cast<std::ptrdiff_t>(m_ordered.size());
        // Room for every summary held at once, rather than a doubling that leaves up to half
        // of it empty for as long as the summaries are kept.
        m_ordered.reserve(m_transcripts.size());
        for (const Unordered& one : m_unordered)
            m_ordered.push_back(one.held);
        std::inplace_merge(m_ordered.begin(), m_ordered.begin() + before, m_ordered.end(), byID);
        m_unordered.clear();
    }
    return m_ordered;
}

QSet<QString> SessionIndex::liveClaudeCodeIDs() const
{
    QSet<QString> ids;
    for (const HistoricSession& record : m_snapshot.histories.value(claudeCode))
        ids.insert(record.session.id);
    return ids;
}

} // namespace purrlot
