/*
 * Keeps the board current in two stages: a read gathers sessions from the enabled sources, and a
 * settle turns what was gathered into triaged tiles, attention and saved memory. The one-second
 * timer settles every time and reads only when the last read is old enough; file changes, provider
 * news, ended processes and waking ask for reads of their own. Every read ends in a settle, which
 * works from the gathered sessions left by the last read. Starting reads first, then sets up the
 * watching and the timer, and stopping takes these down again.
 */
#include "core/model/PurrlotModel.h"

#include "core/base/PurrlotLog.h"
#include "core/base/Settings.h"
#include "core/base/StoreFile.h"
#include "core/model/DemoSessions.h"
#include "core/session/BridgedDuplicates.h"
#include "core/session/SessionLabel.h"
#include "core/session/SessionStore.h"
#include "core/session/SourceWindow.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace purrlot {

namespace {

constexpr int loggedReads = 4;
constexpr int settleLogEvery = 30;
// Seconds between two settles; a gap this long or longer is not counted as time spent watching the
// board.
constexpr double longestCountedGap = 10;
constexpr double longestCountedIdle = 90;

} // namespace

// Members are initialised in the order the header declares them, so m_services is filled before
// the stores and the clock are used. The `services` parameter has been moved from by then: read
// m_services instead.
PurrlotModel::PurrlotModel(Providers providers, Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)),
      m_nicknames(Nicknames::load(m_services.paths)), m_pins(Pins::load(m_services.paths)),
      m_hidden(Hidden::load(m_services.paths)), m_highlights(Highlights::load(m_services.paths)),
      m_lastSeenCheck(m_services.clock->now()), m_providers(std::move(providers)),
      m_state(SessionStore::load(m_services.paths))
{
    m_watching.since = m_lastSeenCheck;
}

PurrlotModel::~PurrlotModel()
{
    // The wake handler captures `this`, so it has to be removed before the model goes.
    stop();
}

void PurrlotModel::setIsBeingWatched(std::function<bool()> test)
{
    // An empty test becomes one that is always true, so isBeingWatched() can call it without
    // checking.
    m_isBeingWatched = test ? std::move(test) : [] { return true; };
    Q_EMIT isBeingWatchedChanged();
}

std::optional<FileStream::Stats> PurrlotModel::streamStats() const
{
    // A stream can exist without watching folders; it then serves only to watch processes and has
    // no counts to show.
    if (!m_stream || !m_stream->watchesFolders())
        return std::nullopt;
    return m_stream->stats();
}

QString PurrlotModel::enabledKey(const QString& providerID)
{
    return QStringLiteral("provider.") + providerID + QStringLiteral(".enabled");
}

namespace {

std::optional<bool> readEnabled(const QVariant& stored)
{
    if (stored.metaType().id() == QMetaType::Bool)
        return stored.toBool();
    // A switch written as 0 or 1 reads as off or on; anything else leaves the source on.
    if (Settings::isNumber(stored) && stored.toDouble() == 0)
        return false;
    return true;
}

std::optional<double> readMinutes(const QVariant& stored)
{
    if (!Settings::isNumber(stored))
        return std::nullopt;
    return stored.toDouble();
}

// Whether two boards look alike to every view: the same sessions in the same order, alike in
// all but ages that read the same.
bool showTheSame(const std::vector<TrackedSession>& a, const std::vector<TrackedSession>& b)
{
    // The four-iterator form also compares lengths, so boards of different sizes are never alike.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), readTheSame);
}

} // namespace

// The default is 300 / 60, or 5 minutes.
const Setting<double> PurrlotModel::markReadAfterMinutes{markReadKey, defaultSeenAfter / 60,
                                                         readMinutes};

Setting<bool> PurrlotModel::enabledSetting(const QString& providerID)
{
    // The default is on, so a source whose switch was never stored is read.
    return {enabledKey(providerID), true, readEnabled};
}

bool PurrlotModel::isEnabled(const Settings& settings, const QString& providerID)
{
    return settings.get(enabledSetting(providerID));
}

void PurrlotModel::setEnabled(Settings& settings, bool enabled, const QString& providerID)
{
    settings.set(enabledSetting(providerID), enabled);
}

QSet<QString> PurrlotModel::collisions(const std::vector<TrackedSession>& sessions,
                                       const Nicknames& names)
{
    LabelCache labels;
    return collisions(sessions, names, labels);
}

QSet<QString> PurrlotModel::collisions(const std::vector<TrackedSession>& sessions,
                                       const Nicknames& names, LabelCache& labels)
{
    QHash<QString, int> counts;
    QSet<QString> result;
    for (const TrackedSession& tracked : sessions) {
        const QString title = names.displayName(tracked.session, labels).title;
        // Added exactly when the count reaches two: titles A, B, A give only A, and a third A
        // changes nothing.
        if (++counts[title] == 2)
            result.insert(title);
    }
    return result;
}

void PurrlotModel::refresh()
{
    std::vector<Session> gathered;
    QStringList counts;
    for (const std::shared_ptr<SessionProvider>& provider : m_providers) {
        if (!isEnabled(*m_services.settings, provider->id()))
            continue;
        const ProviderSnapshot snapshot = provider->read();
        counts << provider->id() + u' ' + QString::number(snapshot.sessions.size());
        gathered.insert(gathered.end(), snapshot.sessions.begin(), snapshot.sessions.end());
    }
    assign(m_gathered, std::move(gathered), &PurrlotModel::gatheredChanged);
    // Takes its processes from m_gathered, so it must follow the assignment. During the first read
    // of start() there is no stream yet, and startWatching() makes the call again.
    watchSessionProcesses();
    // Taken after the sources were read, so the time a slow read needs does not count towards its
    // age.
    m_lastRead = now();
    m_watching.reads += 1;
    Q_EMIT watchingChanged();
    if (m_watching.reads <= loggedReads) {
        PurrlotLog::note(QStringLiteral("read ") + QString::number(m_watching.reads) +
                         QStringLiteral(": ") + counts.join(QStringLiteral(", ")));
    }
    settle();
}

void PurrlotModel::tick()
{
    const double sinceRead = now() - m_lastRead;
    const bool lowPower = m_services.power && m_services.power->isLowPowerMode();
    // While streaming, a read is due after 30 seconds, or 60 on low power; without a stream, after
    // 5 or 15. Twelve seconds after a read, polling reads again normally but only settles on low
    // power. Without a power service, the normal limits apply.
    const double threshold = m_watching.streaming
                                 ? (lowPower ? readAgeStreamingLowPower : readAgeStreaming)
                                 : (lowPower ? readAgePollingLowPower : readAgePolling);
    if (sinceRead >= threshold)
        refresh();
    else
        settle();
}

void PurrlotModel::refreshSoon(double after)
{
    if (m_pendingRefresh)
        m_pendingRefresh->cancel();
    const double sinceRead = now() - m_lastRead;
    // With a read 0.5 seconds ago and `after` at 0.25, the wait is 1.5 seconds, which keeps the
    // two-second spacing; with a read 10 seconds ago it is 0.25.
    const double delay = std::max(after, requestSpacing - sinceRead);
    m_pendingRefresh = m_services.scheduler->after(delay, [this] {
        // Counted when the read runs, so requests that were replaced while waiting are not
        // included.
        m_watching.readsFromChanges += 1;
        Q_EMIT watchingChanged();
        refresh();
    });
}

void PurrlotModel::sourceSettingsChanged()
{
    PurrlotLog::note(QStringLiteral("source settings changed: window ") +
                     SourceWindows::caseName(SourceWindows::current(*m_services.settings)) +
                     QStringLiteral(" — reading again"));
    refresh();
}

std::vector<TrackedSession> PurrlotModel::paradeNow()
{
    const Date moment = now();
    // The first call fixes the start, and later calls measure from it.
    if (!m_paradeStarted) {
        m_paradeStarted = moment;
        PurrlotLog::note(QStringLiteral("cat parade: %1 tiles, one turning every %2s")
                             .arg(DemoSessions::paradeCount)
                             .arg(QString::number(DemoSessions::paradeStep, 'f', 1)));
    }
    const int turned = DemoSessions::paradeOut(*m_paradeStarted, moment);
    // m_paradeTurned begins at -1, so the first call logs its count even when it is zero. Hidden
    // tiles are counted too, as they are removed only afterwards.
    if (turned != m_paradeTurned) {
        m_paradeTurned = turned;
        PurrlotLog::note(QStringLiteral("cat parade: %1 of %2 turned")
                             .arg(turned)
                             .arg(DemoSessions::paradeCount));
    }
    std::vector<TrackedSession> tiles = DemoSessions::parade(*m_paradeStarted, moment);
    std::erase_if(tiles, [this](const TrackedSession& t) { return m_hidden.hides(t.session); });
    return tiles;
}

// The steps build on each other: the board is triaged first, attention and seen time are worked
// out from it, and saving comes last so that it includes what the earlier steps changed.
void PurrlotModel::settle()
{
    const Settings& settings = *m_services.settings;

    std::vector<Session> visible;
    visible.reserve(m_gathered.size());
    for (const Session& session : m_gathered) {
        if (!m_hidden.hides(session))
            visible.push_back(session);
    }

    bool anySourceOn = false;
    for (const std::shared_ptr<SessionProvider>& provider : m_providers)
        anySourceOn = anySourceOn || isEnabled(settings, provider->id());
    // A read that found nothing is a quiet board, not a hidden one, hence the test that something
    // was gathered.
    const bool hiddenOnly = !m_gathered.empty() && visible.empty();
    assign(m_emptyBoard,
           EmptyBoard::reason(anySourceOn, hiddenOnly, SourceWindows::current(settings)),
           &PurrlotModel::emptyBoardChanged);

    std::vector<TrackedSession> tracked;
    // The parade wins when both demo switches are on. Only the last branch feeds gathered sessions
    // to m_state, so demo tiles do not pass through its update.
    if (DemoSessions::paradeIsOn(settings)) {
        tracked = paradeNow();
    } else if (DemoSessions::isOn(settings)) {
        tracked = DemoSessions::tracked(now());
        std::erase_if(tracked,
                      [this](const TrackedSession& t) { return m_hidden.hides(t.session); });
    } else {
        tracked = m_state.update(withoutBridgedDuplicates(visible), now());
    }
    std::vector<TrackedSession> triaged = triage(std::move(tracked));
    if (showTheSame(m_sessions, triaged)) {
        // Only the ages moved on: the titles, and so their collisions, are as they were (a
        // new name works its collisions out as it is given).
        m_sessions = std::move(triaged); // the ages a view reads stay current
    } else {
        // sessionsChanged goes out before the collisions are worked out, so a directly connected
        // slot still reads the earlier set; collidingTitlesChanged follows if the set differs.
        assign(m_sessions, std::move(triaged), &PurrlotModel::sessionsChanged);
        assign(m_collidingTitles, collisions(m_sessions, m_nicknames, m_labels),
               &PurrlotModel::collidingTitlesChanged);
        m_labels.keepOnly(m_sessions,
                          [](const TrackedSession& t) -> const Session& { return t.session; });
    }

    // Counts settles, not full reads: with the one-second clock, a log line comes about every 30
    // seconds.
    m_refreshCount += 1;
    if (m_refreshCount % settleLogEvery == 0)
        logSettle();

    // Each call compares the board with the needy memory of the previous settle, so the memory it
    // returns must be kept for the next one.
    Attention attention = attentionWanted(m_sessions, m_previouslyNeedy, now());
    assign(m_needsAttention, std::move(attention.bounce), &PurrlotModel::needsAttentionChanged);
    m_previouslyNeedy = std::move(attention.needy);

    // Runs before the save, so that an acknowledgement can reach the disk in this same settle.
    // m_sessions is not triaged again here, so the board shows it from the next settle on.
    acknowledgeWhatYouHaveSeen();

    // Marked saved only once it is on disk, so that a failed write is tried again.
    if (m_state.hasUnsavedChanges() && SessionStore::save(m_state.memory(), m_services.paths))
        m_state.markSaved();
    // The user's edits are saved once, when made: one the disk refused is written from here
    // once it can be, however long it waits for another edit.
    StoreFile::writeRefusedWhenDue();
}

void PurrlotModel::logSettle() const
{
    QStringList entries;
    for (const TrackedSession& t : m_sessions) {
        entries << t.session.providerID + u'/' + t.session.title.value_or(t.session.id) + u' ' +
                       toString(t.state);
    }
    PurrlotLog::note(
        QStringLiteral("refresh #%1: %2 — ").arg(m_refreshCount).arg(m_sessions.size()) +
        entries.join(QStringLiteral(" | ")));
}

double PurrlotModel::seenAfter() const
{
    const double minutes = m_services.settings->get(markReadAfterMinutes);
    // Written as a negation so that NaN also lands here. Infinity is a limit that no counted time
    // reaches, so nothing is marked read on its own.
    if (!(minutes > 0))
        return std::numeric_limits<double>::infinity();
    return minutes * 60;
}

// Adds the time since the last check to each finished session while the user is taken to be
// watching, and acknowledges those that reach the limit. Time that does not count leaves the
// totals as they are: the count pauses rather than starting over.
void PurrlotModel::acknowledgeWhatYouHaveSeen()
{
    const Date moment = now();
    const double elapsed = moment - m_lastSeenCheck;
    // Moved on before any early return, so that time spent away is dropped and not credited to the
    // next check.
    m_lastSeenCheck = moment;
    // Asking how long the user has been idle is a round trip to the display: skipped when no
    // session could take the time or lose what it has counted.
    const bool anyDone = std::any_of(m_sessions.begin(), m_sessions.end(),
                                     [](const auto& t) { return t.state == TriageState::done; });
    if (!anyDone && m_seenFor.isEmpty())
        return;

    // The idle question stands last, so the cheaper tests can spare it. A clock set back gives a
    // negative gap and counts nothing; without an idle service the user is taken to be present.
    const bool counts =
        elapsed > 0 && elapsed < longestCountedGap && m_isBeingWatched() &&
        (!m_services.idle || m_services.idle->secondsSinceLastInput() < longestCountedIdle);
    if (!counts)
        return;

    const double after = seenAfter();
    QSet<QString> finished;
    for (const TrackedSession& t : m_sessions) {
        if (t.state != TriageState::done)
            continue;
        finished.insert(t.id());
        const double seen = m_seenFor.value(t.id(), 0) + elapsed;
        // With the default limit of 300 seconds, a session at 299.5 that gains 1 second reaches
        // 300.5 and is acknowledged.
        if (seen >= after) {
            m_state.acknowledge(t.id(), moment);
            m_seenFor.remove(t.id());
        } else {
            m_seenFor.insert(t.id(), seen);
        }
    }
    // A session that is no longer finished loses its total and starts from zero when it finishes
    // again. erase() returns the next entry, so the loop steps forward only when it keeps one.
    for (auto it = m_seenFor.begin(); it != m_seenFor.end();) {
        if (finished.contains(it.key()))
            ++it;
        else
            it = m_seenFor.erase(it);
    }
}

void PurrlotModel::start()
{
    // isRunning() looks at the timer alone, which start() creates near its end.
    if (isRunning())
        stop();
    refresh();
    startWatching();
    m_newsObserver = ProviderNews::subscribe(this, [this] {
        PurrlotLog::note(QStringLiteral("a reader has news — reading again"));
        refreshSoon(0);
    });
    if (m_services.activity)
        m_activity = m_services.activity->begin(QStringLiteral("Showing live session status"));
    startTimer();
    if (m_services.wake)
        m_services.wake->setHandler([this] { onWake(); });
}

void PurrlotModel::startTimer()
{
    m_timer.reset();
    m_timer = m_services.scheduler->every(1.0, [this] { tick(); });
}

void PurrlotModel::onWake()
{
    PurrlotLog::note(QStringLiteral("woke — restarting the clock"));
    // Time asleep is not time spent watching: the totals are dropped and the check moves to now,
    // before the refresh below settles and counts again.
    m_seenFor.clear();
    m_lastSeenCheck = now();
    startTimer();
    refresh();
}

void PurrlotModel::stop()
{
    m_timer.reset();
    m_activity.reset();
    if (m_services.wake)
        m_services.wake->setHandler({});
    m_newsObserver.reset();
    m_watchers.clear();
    m_stream.reset();
    // watchSessionProcesses() does nothing when the list is unchanged, so without this a stream
    // made by the next start() would not be given the same processes.
    m_watchedProcesses.clear();
    if (m_watching.streaming) {
        m_watching.streaming = false;
        Q_EMIT watchingChanged();
    }
}

void PurrlotModel::startWatching()
{
    QStringList roots;
    QHash<QString, FileStream::Reach> reach;
    for (const std::shared_ptr<SessionProvider>& provider : m_providers) {
        for (const QString& path : provider->watchPaths()) {
            // When two providers name the same path, it is watched once, with the reach given by
            // the first.
            if (!roots.contains(path)) {
                roots << path;
                reach.insert(path, provider->watchReach(path));
            }
        }
    }

    if (m_services.makeStream) {
        FileStream::Options options;
        options.roots = roots;
        options.reach = reach;
        options.latency = streamLatency;
        options.ignoreSelf = true;
        // Runs on the stream's thread: everything is handed to the main thread, and dropped
        // there when the model is gone.
        QPointer<PurrlotModel> self(this);
        m_stream = m_services.makeStream(options, [self](const FileStream::Change& change) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, change] {
                    if (self)
                        self->onStreamChange(change);
                },
                Qt::QueuedConnection);
        });
    }
    // A stream that cannot watch folders is kept for its processes, but the loop then polls at the
    // shorter read ages and falls back to a watch for each path.
    m_watching.streaming = m_stream && m_stream->watchesFolders();
    Q_EMIT watchingChanged();
    // Only a process tells that a killed session ended, whatever watches the folders.
    watchSessionProcesses();
    if (m_watching.streaming)
        return;

    PurrlotLog::note(QStringLiteral("file stream unavailable — falling back to kernel queues"));
    if (!m_services.makeWatch)
        return;
    for (const QString& path : roots) {
        // A path for which no watch could be made is skipped, leaving its changes to the timed
        // reads.
        if (std::unique_ptr<PathWatch> watch =
                m_services.makeWatch(path, [this] { refreshSoon(changeDelay); }))
            m_watchers.push_back(std::move(watch));
    }
}

void PurrlotModel::watchSessionProcesses()
{
    if (!m_stream)
        return;
    QList<std::int32_t> pids;
    for (const Session& session : m_gathered) {
        if (session.processID)
            pids << *session.processID;
    }
    // Sorted and without repeats, so that the comparison ignores the order of the sessions: 30,
    // 12, 30 becomes 12, 30, and the stream is called only when the set itself changes.
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    if (pids == m_watchedProcesses)
        return;
    m_watchedProcesses = pids;
    m_stream->watchProcesses(pids);
}

void PurrlotModel::onStreamChange(const FileStream::Change& change)
{
    if (change.processEnded) {
        // A killed session leaves its files behind: only its process tells. One read, at once.
        if (m_pendingRefresh)
            m_pendingRefresh->cancel();
        // Scheduled directly rather than through refreshSoon(), whose spacing could hold the read
        // back for up to two seconds.
        m_pendingRefresh = m_services.scheduler->after(0, [this] {
            m_watching.readsFromChanges += 1;
            Q_EMIT watchingChanged();
            refresh();
        });
        return;
    }
    m_watching.keptEvents += change.paths.size();
    if (change.rescan) {
        m_watching.rescans += 1;
        Q_EMIT watchingChanged();
        // No delay of its own, though the spacing after the last read still applies. Ordinary
        // changes wait 0.25 seconds, so that a burst of them ends in one read.
        refreshSoon(0);
    } else {
        Q_EMIT watchingChanged();
        refreshSoon(changeDelay);
    }
}

} // namespace purrlot
