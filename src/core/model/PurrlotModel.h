#pragma once

#include "core/base/AppPaths.h"
#include "core/base/Clock.h"
#include "core/base/Date.h"
#include "core/base/ProviderNews.h"
#include "core/base/Settings.h"
#include "core/marks/Hidden.h"
#include "core/marks/Highlights.h"
#include "core/marks/Nicknames.h"
#include "core/marks/Pins.h"
#include "core/model/EmptyBoard.h"
#include "core/model/PurrlotState.h"
#include "core/search/SearchSnapshot.h"
#include "core/session/LabelCache.h"
#include "core/session/SessionProvider.h"
#include "core/session/TrackedSession.h"
#include "core/session/Triage.h"
#include "core/system/FileStream.h"
#include "core/system/SystemServices.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace purrlot {

class ProcessTable;
class Settings;
class Workspace;

// The one picture of the user's sessions that every view reads: the triaged board, the user's
// edits of it, the triage memory, and the loop that keeps it current (full reads of the
// sources, a one-second settle, file watching, provider news, wake). Main thread only.
//
// Each observed field has a change signal, emitted only when an assignment changes its value;
// an edit in place of part of a field always emits. The sessions' ages move at every settle,
// but every view shows them rounded (shortDuration): a change of age alone is announced only
// when a rounded age changes, so that a still board is not laid out again every second.
class PurrlotModel : public QObject {
    Q_OBJECT

public:
    // What the model needs of the program and the platform; main() passes the real ones,
    // tests pass fakes. Pointers must outlive the model.
    struct Services {
        AppPaths paths;
        Settings* settings = nullptr;
        const Clock* clock = nullptr;
        Scheduler* scheduler = nullptr;
        const IdleTime* idle = nullptr;
        const PowerState* power = nullptr;
        WakeMonitor* wake = nullptr;
        SystemActivity* activity = nullptr;
        FileStreamFactory makeStream;
        PathWatchFactory makeWatch;
        // Whether the desktop lets the program see and raise other windows (always on X11).
        std::function<bool()> accessibilityTrusted;
        // Hands the Claude app its link to continue the session with this app id; true when
        // the link went to an application (WindowFocus::reopenInClaude).
        std::function<bool(const QString& localID)> reopenInClaude;
    };

    // How the model watches files, over the whole life of the process.
    struct WatchStats {
        bool streaming = false;      // the file-event stream runs
        qint64 keptEvents = 0;       // changed paths the stream delivered
        qint64 rescans = 0;          // deliveries that asked for a rescan
        qint64 reads = 0;            // full reads
        qint64 readsFromChanges = 0; // full reads that a read request caused
        Date since;                  // the model's creation
        bool operator==(const WatchStats&) const = default;
    };

    using Providers = std::vector<std::shared_ptr<SessionProvider>>;

    // Loads the stores (a missing or bad file gives an empty value) and reads no source.
    PurrlotModel(Providers providers, Services services, QObject* parent = nullptr);
    ~PurrlotModel() override;

    // Observed state.
    const std::vector<TrackedSession>& sessions() const { return m_sessions; }
    const QSet<QString>& needsAttention() const { return m_needsAttention; }
    const Nicknames& nicknames() const { return m_nicknames; }
    const Pins& pins() const { return m_pins; }
    const Hidden& hidden() const { return m_hidden; }
    int arrangementEdits() const { return m_arrangementEdits; }
    const Highlights& highlights() const { return m_highlights; }
    const QSet<QString>& collidingTitles() const { return m_collidingTitles; }
    const std::vector<Session>& gathered() const { return m_gathered; }
    const EmptyBoard& emptyBoard() const { return m_emptyBoard; }
    const WatchStats& watching() const { return m_watching; }

    // Whether the user can see the board now; the board window installs its own test.
    bool isBeingWatched() const { return m_isBeingWatched(); }
    void setIsBeingWatched(std::function<bool()> test);

    const Providers& providers() const { return m_providers; }
    const PurrlotState& state() const { return m_state; }
    Date lastRead() const { return m_lastRead; }
    int refreshCount() const { return m_refreshCount; }
    const QHash<QString, double>& seenFor() const { return m_seenFor; }
    int paradeTurned() const { return m_paradeTurned; }
    bool isRunning() const { return m_timer != nullptr; }
    // The running stream's own counts; nothing when no stream runs.
    std::optional<FileStream::Stats> streamStats() const;

    // One full read of every enabled source, then a settle.
    void refresh();
    // One step of the one-second clock: a full read when the last one has grown old, else a
    // settle alone.
    void tick();
    // A coalesced read request: replaces any pending one, and never runs sooner than 2 s
    // after the last full read.
    void refreshSoon(double after);
    // The sources' switches or the source window changed.
    void sourceSettingsChanged();

    // Starts the loop: a full read, file watching, provider news, the activity, the timer and
    // wake. A second start first stops the first.
    void start();
    // Ends the loop; stopping twice is harmless.
    void stop();

    // The cat parade's tiles at this moment, without the hidden ones.
    std::vector<TrackedSession> paradeNow();

    // Board edits (PurrlotModelEdits.cpp). Each saves its store at once; hiding and showing
    // read the sources again so that the next board already shows the change.
    void hide(const Session& session);
    void hideProject(const Session& session);
    void show(const std::vector<Session>& sessions);
    void show(const Session& session) { show(std::vector<Session>{session}); }
    void showEverything();
    void highlight(const Session& session);
    void removeHighlight(const Session& session);
    void pin(const Session& session, qint64 slot);
    void unpin(const Session& session);
    void unpinAll();
    void rename(const Session& session, const std::optional<CustomName>& name);

    CustomName displayName(const Session& session) const;

    // What a click on a tile does: acknowledges the session, asks its source to bring it
    // forward, and reads again. Demo sessions are only logged.
    void open(const Session& session);
    // Reopens a past Claude Code session in the Claude app by the app's own id. Acknowledges
    // and logs; reads nothing again.
    bool reopenInClaude(const Session& session, const QString& localID);
    // Everything search needs from the model at one moment.
    SearchSnapshot searchSnapshot(Date now);
    // The board's slots: pinned tiles held in place, holes where a pin leaves a slot free.
    std::vector<std::optional<TrackedSession>> board() const { return arrange(m_sessions, m_pins); }
    // The gathered sessions that are hidden, grouped by name key, latest first.
    std::vector<std::vector<Session>> hiddenTiles() const;
    // How many hidden keys hide none of the gathered sessions.
    int dormantHiddenCount() const;

    // What the program's five sources need of the platform. References must outlive them.
    struct SourceServices {
        const ProcessTable* processes = nullptr;
        const Settings* settings = nullptr;
        const Clock* clock = nullptr;
        std::function<std::optional<QString>(std::int32_t pid)> threadOfProcess;
        Workspace* workspace = nullptr;
        std::function<QString(const Session&)> reveal;
        // Hands a claude: link to the Claude app; true when an application took it.
        std::function<bool(const QString& link)> askClaude;
        // Asks the Claude app to open one of its sessions; false when nothing could.
        std::function<bool(const QString& sessionID)> openInClaude;
    };
    // The program's sources, always in this order: Claude Code, Code in the Claude app, Cowork,
    // Claude Design, Claude chats. New instances on every call; what they keep per file or
    // per process is shared.
    static Providers allProviders(const AppPaths& paths, const SourceServices& services);

    // The sources' switches in the settings.
    static inline const QString markReadKey = QStringLiteral("markReadAfterMinutes");
    // Minutes after which a finished result counts as read; 0 or less: never on its own.
    static const Setting<double> markReadAfterMinutes;
    static QString enabledKey(const QString& providerID);
    // A source's switch, made from its id.
    static Setting<bool> enabledSetting(const QString& providerID);
    static bool isEnabled(const Settings& settings, const QString& providerID);
    static void setEnabled(Settings& settings, bool enabled, const QString& providerID);

    // The display titles that two or more of the given sessions share, compared exactly, so
    // that tiles and cats can tell such sessions apart.
    static QSet<QString> collisions(const std::vector<TrackedSession>& sessions,
                                    const Nicknames& names);
    static QSet<QString> collisions(const std::vector<TrackedSession>& sessions,
                                    const Nicknames& names, LabelCache& labels);

    // Timing of the loop.
    static constexpr double readAgeStreaming = 30;
    static constexpr double readAgeStreamingLowPower = 60;
    static constexpr double readAgePolling = 5;
    static constexpr double readAgePollingLowPower = 15;
    static constexpr double requestSpacing = 2;
    static constexpr double streamLatency = 0.2;
    static constexpr double changeDelay = 0.25;
    static constexpr double defaultSeenAfter = 300;

Q_SIGNALS:
    void sessionsChanged();
    void needsAttentionChanged();
    void nicknamesChanged();
    void pinsChanged();
    void hiddenChanged();
    void arrangementEditsChanged();
    void highlightsChanged();
    void collidingTitlesChanged();
    void isBeingWatchedChanged();
    void gatheredChanged();
    void emptyBoardChanged();
    void watchingChanged();

private:
    template <typename T> void assign(T& field, T value, void (PurrlotModel::*changed)())
    {
        if (field == value)
            return;
        field = std::move(value);
        Q_EMIT(this->*changed)();
    }

    Date now() const { return m_services.clock->now(); }
    void settle();
    void acknowledgeWhatYouHaveSeen();
    double seenAfter() const;
    void startWatching();
    void startTimer();
    void onStreamChange(const FileStream::Change& change);
    // Hands the stream the processes of the sessions just read, when they changed.
    void watchSessionProcesses();
    void onWake();
    void logSettle() const;
    void saveHiddenAndReadAgain();
    void bumpArrangement();

    Services m_services;

    std::vector<TrackedSession> m_sessions;
    QSet<QString> m_needsAttention;
    Nicknames m_nicknames;
    mutable LabelCache m_labels;
    Pins m_pins;
    Hidden m_hidden;
    int m_arrangementEdits = 0;
    Highlights m_highlights;
    QSet<QString> m_collidingTitles;
    std::function<bool()> m_isBeingWatched = [] { return true; };
    QHash<QString, double> m_seenFor;
    Date m_lastSeenCheck;
    std::vector<std::unique_ptr<PathWatch>> m_watchers;
    std::unique_ptr<ScheduledTask> m_timer;
    std::unique_ptr<SystemActivity::Token> m_activity;
    AttentionMemory m_previouslyNeedy;
    int m_refreshCount = 0;
    std::unique_ptr<ScheduledTask> m_pendingRefresh;
    std::vector<Session> m_gathered;
    EmptyBoard m_emptyBoard = EmptyBoard::quiet(SourceWindow::day);
    Date m_lastRead = Date::distantPast();
    std::optional<Date> m_paradeStarted;
    int m_paradeTurned = -1;
    std::unique_ptr<FileStream> m_stream;
    QList<std::int32_t> m_watchedProcesses;
    WatchStats m_watching;
    Providers m_providers;
    PurrlotState m_state;
    // Last, so that it goes first: no news arrives for a model being torn down.
    std::unique_ptr<ProviderNews::Subscription> m_newsObserver;
};

} // namespace purrlot
