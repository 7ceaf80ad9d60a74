/*
 * Turns the registry records of Claude Code's processes into the sessions on the board and their
 * search entries. A read loads the records, drops those that are not work or not alive, merges the
 * rest by session id, then adds T3 Code sessions that have ended but are still kept. The search
 * entries of the last read stay in memory under their own lock, and the history is a copy of them.
 * The check of a single session id loads the registry afresh instead of relying on that read. The
 * process table, clock, cutoff and pause come in as functions, and callers here test for absent
 * ones.
 */
#include "core/claudecode/ClaudeCodeProvider.h"

#include "core/base/BackgroundQueue.h"
#include "core/base/Clock.h"
#include "core/base/PurrlotLog.h"
#include "core/base/Settings.h"
#include "core/base/TextOrder.h"
#include "core/claudecode/ClaudeCodeHistory.h"
#include "core/claudecode/ClaudeCodeTranscript.h"
#include "core/claudecode/T3KeptSessions.h"
#include "core/claudecode/T3ThreadStore.h"
#include "core/claudecode/TranscriptActivity.h"
#include "core/claudecode/TranscriptTitles.h"
#include "core/marks/HostIDStore.h"
#include "core/session/SessionIDs.h"
#include "core/session/SourceWindow.h"
#include "core/system/ProcessTable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <chrono>
#include <thread>

namespace purrlot {

namespace {

// A record with this entry point is held back from the board by read() while its transcript is
// missing.
const QString vsCodeEntrypoint = QStringLiteral("claude-vscode");
// A name from this source gives way to the AI-made title of the transcript; see merged().
const QString derivedNameSource = QStringLiteral("derived");

// A record's recency: the later of its start and its status time, in milliseconds.
double recency(const ClaudeCodeRecord& record)
{
    // A missing status time counts as 0, so the start decides alone.
    return std::max(record.startedAt, record.statusUpdatedAt.value_or(0));
}

// QFileInfo follows links, so a link to a file counts; a missing path gives false.
bool isFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

QStringList folderList(const std::optional<QString>& folder)
{
    return folder ? QStringList{*folder} : QStringList{};
}

} // namespace

// The lambdas hold the process table, settings and clock by reference, so all three must outlive
// the returned functions and any provider made with them. Only the thread reader is moved in.
ClaudeCodeProvider::Functions
ClaudeCodeProvider::standard(const ProcessTable& processes, const Settings& settings,
                             const Clock& clock, T3Code::ThreadReader::Read threadOfProcess)
{
    Functions functions;
    // A pid alone does not identify a process, as the system gives it out again. The start time
    // has to agree too, within the tolerance.
    functions.liveness = [&processes](std::int32_t pid, Date startedAt) {
        return processes.isSameProcess(pid, startedAt, sameProcessTolerance);
    };
    // Asks for the start time of this very application, which is certainly running. No answer
    // therefore means that the table cannot be asked, not that a process is gone.
    functions.processesVisible = [&processes] {
        return processes.startTime(std::int32_t(QCoreApplication::applicationPid())).has_value();
    };
    // Settings and clock are asked at each call, so a changed window counts from the next read on.
    functions.cutoff = [&settings, &clock] {
        return SourceWindows::cutoff(SourceWindows::current(settings), clock.now());
    };
    // Tells only that some process has the pid, whichever program it is. The liveness test above
    // is the stricter one.
    functions.processExists = [&processes](std::int32_t pid) {
        return processes.startTime(pid).has_value();
    };
    functions.threadOfProcess = std::move(threadOfProcess);
    functions.clock = [&clock] { return clock.now(); };
    // Blocks the calling thread; a negative number of seconds is raised to 0.
    functions.pause = [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, seconds)));
    };
    return functions;
}

ClaudeCodeProvider::ClaudeCodeProvider(AppPaths paths, Functions functions)
    : ClaudeCodeProvider(std::move(paths), std::move(functions), Options())
{
}

// The initialisers read m_options and not the parameter, which has been moved from by then. This
// needs m_options to be declared ahead of m_activity and m_titles in the class.
ClaudeCodeProvider::ClaudeCodeProvider(AppPaths paths, Functions functions, Options options)
    : m_paths(std::move(paths)), m_functions(std::move(functions)), m_options(std::move(options)),
      m_activity(m_options.activity ? *m_options.activity : TranscriptActivity::shared()),
      m_titles(m_options.titles ? *m_options.titles : TranscriptTitles::shared())
{
    // Only with this option are the stores opened. The methods below test each pointer and skip
    // the recording, keeping or tidying when it is null.
    if (m_options.recordsHostIDs) {
        m_hostIDs = &HostIDStore::at(HostIDStore::file(m_paths));
        m_t3Threads = &T3ThreadStore::at(T3ThreadStore::file(m_paths));
        m_t3Kept = &T3KeptSessions::at(T3KeptSessions::file(m_paths));
    }
    // Made whether or not the stores are, since focus() may ask a running process for its thread
    // without them.
    m_t3Reader =
        std::make_unique<T3Code::ThreadReader>(m_functions.threadOfProcess, m_functions.liveness);
}

ClaudeCodeProvider::~ClaudeCodeProvider() = default;

QStringList ClaudeCodeProvider::watchPaths() const
{
    return {ClaudeCodeRecord::registryFolder(m_paths.home)};
}

FileStream::Reach ClaudeCodeProvider::watchReach(const QString& path) const
{
    // Only the registry folder's own files are read, wherever a link at it leads.
    (void)path;
    return {{}, 0};
}

// A record that names no kind counts as interactive. Other kinds than interactive and bg are left
// out, and so are the runs that T3 Code makes for itself.
bool ClaudeCodeProvider::isWork(const ClaudeCodeRecord& record) const
{
    const QString kind = record.kind.value_or(QStringLiteral("interactive"));
    if (kind != u"interactive" && kind != u"bg")
        return false;
    return !T3Code::isOwnRun(record.entrypoint, record.name, record.cwd, m_paths.home);
}

// Makes one session of all records that share a session id. The most recent record supplies the
// name, folder, host, status, times and pid, while the host session id and the editor's process
// may come from another record of the group.
std::vector<Session> ClaudeCodeProvider::merged(const std::vector<ClaudeCodeRecord>& records) const
{
    // The groups point into `records`, which has to stay unchanged until the sessions are made.
    QHash<QString, std::vector<const ClaudeCodeRecord*>> groups;
    for (const ClaudeCodeRecord& record : records)
        groups[record.sessionId].push_back(&record);

    std::vector<Session> sessions;
    sessions.reserve(std::size_t(groups.size()));
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const std::vector<const ClaudeCodeRecord*>& members = group.value();
        const ClaudeCodeRecord* newest = nullptr;
        const ClaudeCodeRecord* editor = nullptr;
        for (const ClaudeCodeRecord* record : members) {
            // A record started at 1000 with a status time of 5000 beats one started at 4000 with
            // none, as 5000 is later than 4000. Of equally recent records the first stays.
            if (!newest || recency(*record) > recency(*newest))
                newest = record;
            // The newest VS Code record is followed apart from the newest of all, so the editor's
            // process can be found even when the session was last active elsewhere.
            if (record->sessionHost() == SessionHost::vsCode &&
                (!editor || recency(*record) > recency(*editor)))
                editor = record;
        }

        const std::optional<QString> transcript =
            ClaudeCodeTranscript::transcriptPath(m_paths.home, *newest);
        const std::optional<TranscriptTitles::Found> found =
            transcript ? m_titles.titles(*transcript) : std::nullopt;
        const bool derivedName = newest->nameSource == derivedNameSource;
        // A custom title always stands before the record's name. The AI-made one replaces only a
        // derived name: a name from another source stays, even when the transcript has an AI-made
        // title.
        std::optional<QString> transcriptTitle;
        if (found && found->custom)
            transcriptTitle = found->custom;
        else if (found && derivedName)
            transcriptTitle = found->ai;
        const OptionalDate lastActivity =
            transcript ? m_activity.lastActivity(*transcript) : std::nullopt;

        Session session;
        session.providerID = providerID;
        session.id = group.key();
        session.title = transcriptTitle ? transcriptTitle : newest->name;
        session.workingDirectory = newest->cwd;
        session.host = newest->sessionHost();
        // A missing status, or a text that is none of the known ones, is shown as idle.
        session.status =
            newest->status
                ? fromString<SessionStatus>(*newest->status).value_or(SessionStatus::idle)
                : SessionStatus::idle;
        session.waitingFor = newest->waitingFor;
        session.startedAt = newest->started();
        session.statusUpdatedAt = newest->statusUpdate(lastActivity);
        session.processID = newest->pid;
        // All records are searched for a bridge id before any host session id is considered. A
        // bridge id in the last record thus wins over a host session id in the first.
        for (const ClaudeCodeRecord* record : members) {
            if (record->bridgeSessionId) {
                session.hostSessionID = record->bridgeSessionId;
                break;
            }
        }
        if (!session.hostSessionID) {
            for (const ClaudeCodeRecord* record : members) {
                if (record->hostSessionId) {
                    session.hostSessionID = record->hostSessionId;
                    break;
                }
            }
        }
        if (editor)
            session.editorProcessID = editor->pid;
        // Only the record's own name can be marked as derived; a title taken from the transcript
        // never is.
        session.titleIsDerived = !transcriptTitle && derivedName;
        session.lastActivityAt = lastActivity;
        sessions.push_back(std::move(session));
    }
    // The hash yields its groups in no fixed order, so the sessions are sorted by id to keep the
    // board steady between reads.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const Session& a, const Session& b) { return codePointLess(a.id, b.id); });
    return sessions;
}

ProviderSnapshot ClaudeCodeProvider::read()
{
    const ClaudeCodeRecord::Loaded loaded = ClaudeCodeRecord::loadRecordsNoting(m_paths.home);

    std::vector<ClaudeCodeRecord> work;
    std::vector<ClaudeCodeRecord> live;
    for (const ClaudeCodeRecord& record : loaded.records) {
        if (!isWork(record))
            continue;
        work.push_back(record);
        // Without a liveness function no record counts as live.
        if (m_functions.liveness && m_functions.liveness(record.pid, record.started()))
            live.push_back(record);
    }

    // Without any live record every work record is shown, but only when the process table
    // cannot be asked at all: otherwise the record of a session that crashed would stay on
    // the board for ever.
    const bool t3 = !live.empty();
    std::vector<ClaudeCodeRecord> selection;
    if (t3)
        selection = std::move(live);
    else if (m_functions.processesVisible && !m_functions.processesVisible())
        selection = std::move(work);

    // A VS Code panel that was opened and never typed in has a record but no transcript.
    std::vector<ClaudeCodeRecord> selected;
    selected.reserve(selection.size());
    for (ClaudeCodeRecord& record : selection) {
        if (record.entrypoint == vsCodeEntrypoint && record.cwd) {
            const std::optional<QString> transcript =
                ClaudeCodeTranscript::transcriptPath(m_paths.home, record);
            // The record is left out only when the project folder is there and the transcript in
            // it is not. While the folder itself is missing, the record stays.
            if (!(transcript && isFile(*transcript)) &&
                isFolder(ClaudeCodeTranscript::projectFolder(m_paths.home, *record.cwd)))
                continue;
        }
        selected.push_back(std::move(record));
    }

    if (m_hostIDs) {
        for (const ClaudeCodeRecord& record : selected)
            if (record.hostSessionId)
                m_hostIDs->record(record.sessionId, *record.hostSessionId);
        m_hostIDs->saveIfChanged();
    }

    // Links are noted first, because the kept sessions and the search entries below look threads
    // up. Without live records the first list is empty, so no process is asked for its thread on
    // the strength of an unproven record.
    noteT3Threads(t3 ? selected : std::vector<ClaudeCodeRecord>{}, loaded.records);
    // Without a cutoff function no session is too old for the board.
    const Date cutoff = m_functions.cutoff ? m_functions.cutoff() : Date::distantPast();
    const std::vector<Session> sessions = merged(selected);
    const std::vector<Session> kept = keptT3Sessions(sessions, cutoff);
    // Holds the running sessions only. The link of a kept session survives the tidying because its
    // transcript is found in the listing.
    QSet<QString> ids;
    for (const Session& session : sessions)
        ids.insert(session.id);
    tidyT3ThreadsIfDue(ids);

    // Made of all running sessions, ahead of the idle filter below, so that search still covers a
    // session too old for the board.
    std::vector<HistoricSession> entries =
        historyOf(sessions, selected, [this](const QString& id) { return threadIDOf(id); });
    for (const Session& session : kept)
        entries.push_back(keptEntry(session));
    {
        // The entries are built before the lock is taken, so history() waits for no more than the
        // move.
        const std::lock_guard guard(m_rememberedLock);
        m_remembered = std::move(entries);
    }

    ProviderSnapshot snapshot;
    for (const Session& session : sessions) {
        // Busy and waiting sessions always stay; an idle one only while it is recent.
        if (session.status == SessionStatus::idle && !(session.finishedAt() > cutoff))
            continue;
        snapshot.sessions.push_back(session);
    }
    // The kept sessions have already been held against the same cutoff in keptT3Sessions().
    snapshot.sessions.insert(snapshot.sessions.end(), kept.begin(), kept.end());
    return snapshot;
}

std::vector<HistoricSession> ClaudeCodeProvider::history()
{
    const std::lock_guard guard(m_rememberedLock);
    return m_remembered;
}

std::optional<QString> ClaudeCodeProvider::threadIDOf(const QString& sessionID) const
{
    return m_t3Threads ? m_t3Threads->threadID(sessionID) : std::nullopt;
}

// Pairs each merged session with its newest record for the entry point and app id, which a session
// does not carry. The thread lookup is asked only for sessions hosted by T3 Code.
std::vector<HistoricSession>
ClaudeCodeProvider::historyOf(const std::vector<Session>& sessions,
                              const std::vector<ClaudeCodeRecord>& records,
                              const ThreadLookup& threadID)
{
    QHash<QString, const ClaudeCodeRecord*> newest;
    for (const ClaudeCodeRecord& record : records) {
        // The subscript adds a null pointer for a new id, and the reference lets the assignment
        // below write the winner straight into the hash.
        const ClaudeCodeRecord*& held = newest[record.sessionId];
        // Among equally recent records the later one wins.
        if (!held || recency(record) >= recency(*held))
            held = &record;
    }

    std::vector<HistoricSession> entries;
    entries.reserve(sessions.size());
    for (const Session& session : sessions) {
        // Null when no record has the id; the entry point and app id are then left empty.
        const ClaudeCodeRecord* record = newest.value(session.id, nullptr);
        const bool onT3 = session.host == SessionHost::t3Code && threadID;
        entries.push_back(HistoricSession::make({
            .session = session,
            .isRunning = true,
            .candidateFolders = folderList(session.workingDirectory),
            .entrypoint = record ? record->entrypoint : std::nullopt,
            .claudeAppID = record ? record->hostSessionId : std::nullopt,
            .t3ThreadID = onT3 ? threadID(session.id) : std::nullopt,
        }));
    }
    return entries;
}

// A kept session has no record any more, so its entry point is filled in as T3 Code's, the only
// host whose sessions are kept. Unlike in historyOf(), the entry is not marked as running.
HistoricSession ClaudeCodeProvider::keptEntry(const Session& session) const
{
    return HistoricSession::make({
        .session = session,
        .candidateFolders = folderList(session.workingDirectory),
        .entrypoint = QString::fromUtf16(T3Code::entrypoint),
        .t3ThreadID = threadIDOf(session.id),
    });
}

// A T3 Code session is revealed by its thread when a workspace is at hand; any other goes to the
// general reveal function, if there is one. Whatever the outcome, its text is logged.
void ClaudeCodeProvider::focus(const Session& session)
{
    QString text;
    if (session.host == SessionHost::t3Code && m_options.workspace) {
        std::optional<QString> thread = threadIDOf(session.id);
        // The stored link comes first. Only when it is missing is the process asked, which needs a
        // pid, so a kept session has to do without.
        if (!thread && session.processID)
            thread = m_t3Reader->threadID(*session.processID, session.startedAt);
        text =
            T3Code::reveal(*m_options.workspace, session, thread, m_paths.home, m_options.reveal);
    } else if (m_options.reveal) {
        text = m_options.reveal(session);
    } else {
        text = QStringLiteral("no window focus for ") + toString(session.host);
    }
    PurrlotLog::note(QStringLiteral("focus ") + session.title.value_or(session.id) +
                     QStringLiteral(": ") + text);
}

void ClaudeCodeProvider::noteT3Threads(const std::vector<ClaudeCodeRecord>& live,
                                       const std::vector<ClaudeCodeRecord>& all)
{
    if (!m_t3Threads)
        return;
    for (const ClaudeCodeRecord& record : live) {
        if (record.entrypoint != QString::fromUtf16(T3Code::entrypoint))
            continue;
        // A known link is never replaced.
        if (m_t3Threads->threadID(record.sessionId))
            continue;
        // A process that gives no thread leaves nothing recorded, so it is asked again at the next
        // read.
        if (const std::optional<QString> thread =
                m_t3Reader->threadID(record.pid, record.started()))
            m_t3Threads->record(record.sessionId, *thread);
    }
    m_t3Threads->saveIfChanged();
    // The pids come from all loaded records, including those that are not live or not work, so
    // what the reader keeps follows the registry and not this read's selection.
    QSet<std::int32_t> pids;
    for (const ClaudeCodeRecord& record : all)
        pids.insert(record.pid);
    m_t3Reader->keep(pids);
}

// Works in two passes over the store. The running sessions first write or clear their own entries;
// then the entries of sessions that no longer run are tried, newest first, and those that fail a
// test are removed.
std::vector<Session> ClaudeCodeProvider::keptT3Sessions(const std::vector<Session>& running,
                                                        Date since)
{
    if (!m_t3Threads || !m_t3Kept)
        return {};
    T3KeptSessions::Store& kept = m_t3Kept->store();

    QSet<QString> runningIDs;
    QSet<QString> taken;
    for (const Session& session : running) {
        runningIDs.insert(session.id);
        const std::optional<QString> thread =
            session.host == SessionHost::t3Code ? m_t3Threads->threadID(session.id) : std::nullopt;
        // A thread that a running session is on is not shown a second time through an older, ended
        // session.
        if (thread)
            taken.insert(*thread);
        // Only an idle session leaves an entry behind. One that is busy or waiting clears its
        // entry, so if it ends in that state it is not shown as finished.
        if (thread && session.status == SessionStatus::idle) {
            // Without a folder the transcript could not be found later, and the second pass drops
            // ids that are not UUIDs. In both cases the store is left as it is, with no entry set
            // or cleared.
            if (session.workingDirectory && SessionIDs::isUUID(session.id))
                kept.set(T3KeptSessions::Entry{*session.workingDirectory, session.title,
                                               session.titleIsDerived, session.startedAt,
                                               session.finishedAt()},
                         session.id);
        } else {
            kept.set(std::nullopt, session.id);
        }
    }

    const Date now = m_functions.clock ? m_functions.clock() : Date::now();
    // The later limit wins: if entries were kept for five hours and the board reached back two, an
    // entry finished three hours ago would be dropped.
    const Date cutoff = std::max(now - T3KeptSessions::keptFor, since);

    using Item = std::pair<QString, T3KeptSessions::Entry>;
    std::vector<Item> candidates;
    const QHash<QString, T3KeptSessions::Entry> all = kept.all();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (!runningIDs.contains(it.key()))
            candidates.emplace_back(it.key(), it.value());
    // The order decides who is shown, since the count is limited and the first session on a thread
    // claims it. With equal finish times the higher id goes first, which keeps the choice the same
    // at every read.
    std::sort(candidates.begin(), candidates.end(), [](const Item& a, const Item& b) {
        if (a.second.finishedAt != b.second.finishedAt)
            return a.second.finishedAt > b.second.finishedAt;
        return codePointLess(b.first, a.first);
    });

    std::vector<Session> shown;
    QSet<QString> dropped;
    for (const auto& [key, entry] : candidates) {
        std::optional<QString> thread;
        std::optional<QString> transcript;
        // The tests run from cheap to costly: the entry itself, then its thread, then its file on
        // disk. Once the limit is reached, all older entries fail here and leave the store.
        bool show = SessionIDs::isUUID(key) && entry.finishedAt > cutoff &&
                    int(shown.size()) < T3KeptSessions::keptAtMost;
        if (show) {
            thread = m_t3Threads->threadID(key);
            show = thread && !taken.contains(*thread);
        }
        if (show) {
            transcript = ClaudeCodeTranscript::transcriptPath(m_paths.home, entry.folder, key);
            show = transcript && isFile(*transcript);
        }
        if (!show) {
            dropped.insert(key);
            continue;
        }
        // Claims the thread, so an older session on it fails the test above.
        taken.insert(*thread);

        Session session;
        session.providerID = providerID;
        session.id = key;
        session.title = entry.title;
        session.titleIsDerived = entry.titleIsDerived;
        // An entry stored without a title gets one from the transcript, custom before AI-made. If
        // neither is found, the title stays empty and is marked as derived.
        if (!entry.title) {
            const std::optional<TranscriptTitles::Found> found = m_titles.titles(*transcript);
            if (found)
                session.title = found->custom ? found->custom : found->ai;
            session.titleIsDerived = !session.title;
        }
        session.workingDirectory = entry.folder;
        session.host = SessionHost::t3Code;
        session.status = SessionStatus::idle;
        session.startedAt = entry.startedAt;
        session.statusUpdatedAt = entry.finishedAt;
        session.lastActivityAt = m_activity.lastActivity(*transcript);
        shown.push_back(std::move(session));
    }
    // Dropped entries do not come back by themselves: the session has to run and be seen idle
    // again. The one save covers the changes of both passes.
    kept.remove(dropped);
    kept.saveIfChanged();
    // Picked by age but handed out by id, in the same order as merged() uses.
    std::sort(shown.begin(), shown.end(),
              [](const Session& a, const Session& b) { return codePointLess(a.id, b.id); });
    return shown;
}

// A true answer also takes the turn: the time is set under the same lock, so of two callers at
// once only one goes ahead. With an interval of 60 and the last turn at 100, a call at 150 is
// refused and one at 160 is due. The first call is due at once.
bool ClaudeCodeProvider::Tidied::isDue(Date now, double every)
{
    const std::lock_guard guard(m_lock);
    if (m_last && now - *m_last < every)
        return false;
    m_last = now;
    return true;
}

// Only picks the links whose session is not running, which needs no file access. Listing the
// transcripts is left to the background queue, so that a read does not wait for it.
void ClaudeCodeProvider::tidyT3ThreadsIfDue(const QSet<QString>& keeping)
{
    if (!m_t3Threads)
        return;
    const Date now = m_functions.clock ? m_functions.clock() : Date::now();
    // The turn is used up here even when no link turns out to be stale.
    if (!m_t3Tidied.isDue(now, tidyEvery))
        return;
    QSet<QString> stale;
    const QHash<QString, QString> links = m_t3Threads->all();
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        if (!keeping.contains(it.key()))
            stale.insert(it.key());
    if (stale.isEmpty())
        return;
    BackgroundQueue& queue =
        m_options.tidyQueue ? *m_options.tidyQueue : BackgroundQueue::utility();
    // The job holds the store, which lives for the whole process, and nothing of ours.
    T3ThreadStore* store = m_t3Threads;
    queue.after(0, [store, stale, home = m_paths.home] { tidy(*store, stale, home); });
}

void ClaudeCodeProvider::tidy(T3ThreadStore& store, const QSet<QString>& candidates,
                              const QString& home)
{
    ClaudeCodeHistory history(home);
    const std::optional<std::vector<ClaudeCodeHistory::File>> listing = history.listing();
    // A missing or empty listing is no proof that the transcripts are gone. Going on with it would
    // remove the link of every candidate.
    if (!listing || listing->empty())
        return;
    // Starts from all candidates and strikes out those with a transcript: of three candidates with
    // one listed, two lose their links.
    QSet<QString> gone = candidates;
    for (const ClaudeCodeHistory::File& file : *listing)
        gone.remove(file.sessionID);
    if (gone.isEmpty())
        return;
    store.remove(gone);
    store.saveIfChanged();
}

// Answers "running" only when a record's process also passes the liveness test, and "not running"
// only when no process of a matching record exists and no torn file of a living process is left.
// Everything between is uncertain. May block the caller for `retryAfter`.
RegistryCheck ClaudeCodeProvider::registryCheck(const QString& sessionID, double retryAfter)
{
    // A file that did not decode may be the session's own record, caught while its process
    // rewrites it. A file whose process is gone is rewritten by no one: a crash left it torn,
    // and it stays so, so it is never the record of a running session.
    const auto tornByTheLiving = [this](const ClaudeCodeRecord::Loaded& loaded) {
        return std::any_of(loaded.tornPids.begin(), loaded.tornPids.end(),
                           [this](std::int32_t pid) {
                               // If existence cannot be asked, each torn file counts as one of a
                               // living process, which leads to the cautious answer.
                               return !m_functions.processExists || m_functions.processExists(pid);
                           });
    };
    ClaudeCodeRecord::Loaded loaded = ClaudeCodeRecord::loadRecordsNoting(m_paths.home);
    bool torn = false;
    // Claude Code rewrites its files in place; one that did not decode is read again.
    if (tornByTheLiving(loaded)) {
        if (m_functions.pause)
            m_functions.pause(retryAfter);
        loaded = ClaudeCodeRecord::loadRecordsNoting(m_paths.home);
        // Only the second load counts: a file that decodes by now no longer makes the answer
        // uncertain.
        torn = tornByTheLiving(loaded);
    }

    // isWork() is not asked here, so a record that the board leaves out can still show its session
    // to be running.
    std::vector<ClaudeCodeRecord> candidates;
    for (const ClaudeCodeRecord& record : loaded.records)
        if (record.sessionId == sessionID && m_functions.processExists &&
            m_functions.processExists(record.pid))
            candidates.push_back(record);
    if (candidates.empty())
        return torn ? RegistryCheck::uncertain() : RegistryCheck::notRunning();

    std::vector<ClaudeCodeRecord> live;
    for (const ClaudeCodeRecord& record : candidates)
        if (m_functions.liveness && m_functions.liveness(record.pid, record.started()))
            live.push_back(record);
    // A process with the id exists but may be another program that reuses it.
    if (live.empty())
        return RegistryCheck::uncertain();
    // All records here share one session id, and there is at least one, so merged() returns
    // exactly one session.
    return RegistryCheck::running(merged(live).front());
}

} // namespace purrlot
