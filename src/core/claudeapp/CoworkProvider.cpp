/*
 * Turns catalogue entries and the events found in Local Storage values into the board's sessions
 * and the search history. read() feeds both sources into the memory, forgets what is too old,
 * saves, and builds sessions from what the memory then holds; history() merges the memory with the
 * peeked catalogue and scans nothing. scanForEvents() and sessions() change the cached events and
 * the busy moments without locking, so they must run with m_lock held.
 */
#include "core/claudeapp/CoworkProvider.h"

#include "core/base/ForeignFile.h"
#include "core/claudeapp/ClaudeAppCache.h"

#include <QDir>

namespace purrlot {

namespace {

// Without a title the last six characters of the id tell tasks apart; a shorter id is used whole.
// A title that is set but empty is returned as it is.
QString titleOf(const CoworkCatalogue::Entry& entry)
{
    if (entry.title)
        return *entry.title;
    return QStringLiteral("Cowork ") + entry.id.right(6);
}

// The one moment fills all three dates, so the caller decides what it means: for a busy task in
// sessions() it is the start of the busy spell, otherwise the last activity.
Session session(const CoworkCatalogue::Entry& entry, SessionStatus status, Date moment,
                const QString& providerID)
{
    Session s;
    s.providerID = providerID;
    s.id = entry.id;
    s.title = titleOf(entry);
    s.host = SessionHost::desktop;
    s.status = status;
    if (status == SessionStatus::waiting)
        s.waitingFor = QStringLiteral("waiting on you");
    s.startedAt = moment;
    s.statusUpdatedAt = moment;
    // The title counts as derived even from the catalogue, so that the task's conversation
    // lends it its own when the two are shown as one.
    s.titleIsDerived = true;
    s.lastActivityAt = moment;
    return s;
}

} // namespace

CoworkProvider::CoworkProvider(QString storageDirectory, std::shared_ptr<CoworkMemory> memory,
                               Options options)
    : m_storageDirectory(std::move(storageDirectory)), m_memory(std::move(memory)),
      m_options(std::move(options))
{
}

Date CoworkProvider::now() const
{
    return m_options.now ? m_options.now() : Date::now();
}

ProviderSnapshot CoworkProvider::read()
{
    std::lock_guard guard(m_lock);
    const std::vector<CoworkCatalogue::Entry> catalogue =
        m_options.readCatalogue ? m_options.readCatalogue(m_options.blobDirectory)
                                : CoworkCatalogue::read(m_options.blobDirectory);
    // Both sources go in before the forgetting, so the age check sees their latest dates, and
    // entries() is taken last, so a task forgotten in this read is not reported by it.
    for (const CoworkCatalogue::Entry& entry : catalogue)
        m_memory->observe(entry);
    for (const CoworkEvent& event : scanForEvents())
        m_memory->record(event);
    // One reading of the clock serves both the forgetting and the window's cutoff, so the two
    // agree within a read.
    const Date at = now();
    m_memory->forgetAnythingOlderThan(memorySpan, at);
    m_memory->saveIfChanged();
    return {sessions(m_memory->entries(), at), true};
}

QStringList CoworkProvider::watchPaths() const
{
    return {m_options.blobDirectory, m_storageDirectory};
}

FileStream::Reach CoworkProvider::watchReach(const QString& path) const
{
    // The storage folder's own files are read, wherever a link at it leads; the catalogue's
    // folder is walked as the app's other IndexedDB folders are.
    if (path == m_storageDirectory)
        return {{}, 0};
    return ClaudeAppCache::watchReach(path);
}

// Reveals the session only when there is no openInClaude or it returned false; what reveal returns
// is ignored.
void CoworkProvider::focus(const Session& session)
{
    if (m_options.openInClaude && m_options.openInClaude(session.id))
        return;
    if (m_options.reveal)
        m_options.reveal(session);
}

// Unlike read(), this leaves the memory as it is: a task that only the peeked catalogue has is
// listed but not remembered here.
std::vector<HistoricSession> CoworkProvider::history()
{
    std::lock_guard guard(m_lock);
    return history(m_memory->entries(),
                   m_options.peekCatalogue ? m_options.peekCatalogue() : CoworkCatalogue::peek(),
                   providerID, now());
}

// Takes no m_lock, because the storage reader guards its count with a lock of its own.
int CoworkProvider::filesRead() const
{
    return m_storage.parses();
}

std::vector<CoworkEvent> CoworkProvider::scanForEvents()
{
    // A missing or unreadable folder gives no events but leaves the cached scan alone, so it still
    // serves if the folder comes back unchanged.
    const QDir folder(m_storageDirectory);
    if (!folder.exists() || !folder.isReadable())
        return {};
    // Local Storage as the app reads it: an event the app has replaced or removed is gone,
    // though its bytes stay in the files until the next compaction. Its values are stored as
    // they are (no guessing at compression, which a short UTF-16 value can pass for).
    const std::shared_ptr<const LevelDBView::Snapshot> view = m_storage.read(m_storageDirectory);
    // An equal stamp means the same files in the same state, so the values need not be scanned
    // again.
    if (view->stamp == m_scannedState)
        return m_scannedEvents;
    std::vector<CoworkEvent> events;
    for (const LevelDBView::Entry& entry : view->entries) {
        for (CoworkEvent& event : CoworkEvent::scan(entry.value))
            events.push_back(std::move(event));
    }
    m_scannedState = view->stamp;
    m_scannedEvents = events;
    return events;
}

std::vector<Session> CoworkProvider::sessions(const std::vector<CoworkCatalogue::Entry>& entries,
                                              Date at)
{
    const SourceWindow window = m_options.window ? m_options.window() : SourceWindow::day;
    const Date cutoff = SourceWindows::cutoff(window, at);
    std::vector<Session> out;
    for (const CoworkCatalogue::Entry& entry : entries) {
        if (entry.isArchived)
            continue;
        // A running task passes at any age. Another needs activity strictly later than the cutoff;
        // activity exactly at it, or none, leaves the task out.
        if (!entry.isRunning && !(entry.lastActivity && *entry.lastActivity > cutoff))
            continue;
        const SessionStatus status = CoworkCatalogue::status(entry.liveStatus, entry.isRunning);
        // Only a running task can get here without a last activity, and it takes the moment of
        // this read.
        Date moment = entry.lastActivity.value_or(at);
        if (status == SessionStatus::busy) {
            // A busy task keeps the moment it was first reported busy.
            moment = m_busySince.value(entry.id, moment);
            m_busySince.insert(entry.id, moment);
        } else {
            // Forgetting the moment ends the spell, so the next time the task is busy it starts
            // from its activity then.
            m_busySince.remove(entry.id);
        }
        out.push_back(session(entry, status, moment, providerID));
    }
    return out;
}

std::vector<HistoricSession>
CoworkProvider::history(const std::vector<CoworkCatalogue::Entry>& remembered,
                        const std::vector<CoworkCatalogue::Entry>& catalogue,
                        const QString& providerID, Date now)
{
    // Keyed by id, so a task known to both sources comes out once. The hash has no fixed order,
    // and neither has the result.
    QHash<QString, CoworkCatalogue::Entry> merged;
    for (const CoworkCatalogue::Entry& entry : remembered)
        merged.insert(entry.id, entry);
    for (const CoworkCatalogue::Entry& entry : catalogue) {
        const auto found = merged.find(entry.id);
        if (found == merged.end()) {
            merged.insert(entry.id, entry);
            continue;
        }
        const CoworkCatalogue::Entry old = *found;
        // A missing date counts as the oldest, and a tie goes to the catalogue. With 10:00 in the
        // catalogue and 10:05 in the memory, the remembered entry is the base.
        const bool catalogueIsFresher = entry.lastActivity.value_or(Date::distantPast()) >=
                                        old.lastActivity.value_or(Date::distantPast());
        CoworkCatalogue::Entry base = catalogueIsFresher ? entry : old;
        // The fresher entry may lack a title that the staler one has, so the gap is filled from
        // either.
        if (!base.title)
            base.title = entry.title ? entry.title : old.title;
        if (!base.boundDeviceID)
            base.boundDeviceID = old.boundDeviceID;
        *found = base;
    }

    std::vector<HistoricSession> out;
    for (const CoworkCatalogue::Entry& entry : merged) {
        Date time;
        // A task without a usable date is listed as of now if it runs and left out if it does not.
        if (entry.lastActivity && *entry.lastActivity > Date::distantPast())
            time = *entry.lastActivity;
        else if (entry.isRunning)
            time = now;
        else
            continue;
        const SessionStatus status = CoworkCatalogue::status(entry.liveStatus, entry.isRunning);
        HistoricSession h{.session = session(entry, status, time, providerID)};
        // Taken from the status, so a waiting task counts as running too.
        h.isRunning = status != SessionStatus::idle;
        h.isArchived = entry.isArchived;
        h.lastActive = time;
        // Tested on the entry, since the session's title may be the one titleOf() made up.
        h.titleIsReal = entry.title && !entry.title->isEmpty();
        h.startedAt = time;
        out.push_back(HistoricSession::make(std::move(h)));
    }
    return out;
}

} // namespace purrlot
