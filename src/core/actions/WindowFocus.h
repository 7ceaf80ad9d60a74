#pragma once

#include "core/base/Clock.h"
#include "core/base/Settings.h"
#include "core/session/Session.h"
#include "core/system/ProcessTable.h"
#include "core/system/TerminalPanes.h"
#include "core/system/WindowSystem.h"
#include "core/system/Workspace.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace purrlot {

// Brings one session's window forward: a link into the Claude desktop app, the editor that
// hosts the session, the owning application's window titled after the session's folder, or
// plain activation of that application, in that order. Also the Claude app and editor links
// that other parts open. Holds no state between calls except the timers of whenFrontmost and
// the reveals still looking. Main thread only, but for the looking of revealLater, which runs
// on a thread of its own.
class WindowFocus {
public:
    WindowFocus(Workspace& workspace, WindowSystem& windows, const ProcessTable& processes,
                const Settings& settings, Scheduler& scheduler);
    ~WindowFocus();
    WindowFocus(const WindowFocus&) = delete;
    WindowFocus& operator=(const WindowFocus&) = delete;

    // Whether to try the Claude app's own link before the editor; missing or not a Boolean
    // reads as true.
    static const Setting<bool> preferClaudeApp;

    // The application id of the hosts that have one (VS Code, the Claude app, T3 Code).
    static std::optional<QString> bundleID(SessionHost host);
    // The URL scheme that reaches a host's windows (VS Code only).
    static std::optional<QString> urlScheme(SessionHost host);
    // The URL scheme of an editor of the VS Code family, by application id.
    static std::optional<QString> editorScheme(const QString& bundleID);
    // "local_" and 1 to 64 ASCII letters, digits or hyphens.
    static bool isClaudeAppSessionID(QStringView id);

    // The links, or none when they cannot be made safely.
    static std::optional<QUrl> folderLink(const QString& folder, const QString& scheme);
    static std::optional<QUrl> sessionTabLink(const QString& sessionID, const QString& scheme);
    static std::optional<QUrl> claudeLink(const QString& sessionID);
    static std::optional<QUrl> continueLink(const QString& localID);

    // Brings the session's window forward by the first route that works; says which.
    QString reveal(const Session& session) { return revealSession(session).route; }
    struct Revealed {
        QString route;
        // False when no window of the session could be brought forward, so the user is told
        // instead of left with a click that did nothing.
        bool found = true;
    };
    Revealed revealSession(const Session& session);
    // The same, with the looking (the application that owns the session's process through the
    // process tree, its multiplexer's pane, the windows it shows and their titles) done on a
    // thread of its own, so that the main thread goes on meanwhile: what a click set moving
    // keeps moving. The window is then brought forward on the main thread, where `done` is
    // told how; reveals end in the order they were asked for. A multiplexer's pane that is
    // certain to be the way is chosen on that thread too. The Claude app's link, when it
    // is preferred and answers, needs no looking: that answer comes at once, and `done` never.
    std::optional<Revealed> revealLater(const Session& session,
                                        std::function<void(const Revealed&)> done);
    // Brings forward the editor that owns the process; true when there was one.
    bool revealInEditor(std::int32_t pid, const QString& folder,
                        const std::optional<QString>& sessionID);
    bool openInClaude(const QString& sessionID);
    bool reopenInClaude(const QString& localID);
    // Opens a claude: link in the application that handles it, bringing it forward.
    bool askClaude(const QString& link);
    // Opens the folder in the editor of the scheme, then the session's tab there.
    bool openEndedInEditor(const QString& folder, const QString& sessionID, const QString& scheme);
    bool openByURL(const QString& folder, const QString& scheme);
    bool openSessionTab(const QString& sessionID, const QString& scheme);
    // Runs `then` once the process is frontmost, checking every 0.1 s, or when the attempts
    // run out; 0.35 s later in either case.
    void whenFrontmost(std::int32_t pid, int attemptsLeft, std::function<void()> then);

    bool prefersClaudeApp() const;
    bool canRaiseWindows() const;
    void requestPermission();

    // Removes ELECTRON_RUN_AS_NODE, which an editor's terminal may have passed down; true
    // when it was set.
    static bool scrubInheritedEnvironment();

    // Where the VS Code command line may be, first found wins; the workspace starts it.
    void setCodeCommands(QStringList candidates) { m_codeCommands = std::move(candidates); }
    // The terminal multiplexers whose panes are shown by the terminals of attached clients.
    void setPanes(TerminalPanes* panes) { m_panes = panes; }

private:
    struct RunningApp {
        std::int32_t pid = 0;
        QString id; // empty when the desktop cannot name it
        // The multiplexer's pane the session runs in, shown by the application's terminal.
        std::optional<TerminalPanes::Pane> pane;
    };

    // A window as it was when looked at.
    struct Shown {
        WindowSystem::Window window = 0;
        std::optional<QString> title;
        bool minimised = false;
    };
    // What revealing a session needs to know of the desktop: everything slow to find out.
    struct Found {
        bool trusted = false;
        // The editor that hosts the session: the application owning its process.
        std::optional<std::int32_t> editorOwner;
        std::optional<AppInfo> editorApp;
        std::vector<Shown> editorWindows;
        // The application that shows the session, or why there is none.
        std::optional<RunningApp> app;
        QString missing;
        std::vector<Shown> appWindows;
        // Whether the pane was made the current one already, where it was chosen off the main
        // thread; none when that is still to do.
        std::optional<bool> paneSelected;
    };

    // Any thread: it only reads.
    Found lookUp(const Session& session, bool withApplication = true) const;
    std::vector<Shown> shown(std::int32_t pid, bool trusted) const;
    // The Claude app's link when it is preferred, before anything is looked for.
    std::optional<Revealed> revealPreferred(const Session& session);
    Revealed reveal(const Session& session, const Found& found);
    bool revealInEditor(const Found& found, const QString& folder,
                        const std::optional<QString>& sessionID);
    // None, with the reason in `missing` when it is not the Part's plain "no application".
    std::optional<RunningApp> application(const Session& session, QString* missing) const;
    bool openInEditor(const QString& folder);
    bool open(const std::optional<QUrl>& link);
    bool raiseWindow(const std::vector<Shown>& windows, const QString& name);
    void restoreWindows(const std::vector<Shown>& windows);
    void schedule(double seconds, std::function<void()> work);

    Workspace& m_workspace;
    WindowSystem& m_windows;
    const ProcessTable& m_processes;
    const Settings& m_settings;
    Scheduler& m_scheduler;
    QStringList m_codeCommands;
    TerminalPanes* m_panes = nullptr;

    struct Pending {
        std::unique_ptr<ScheduledTask> task;
        std::shared_ptr<bool> done;
    };
    std::vector<Pending> m_pending;
    // Where the answers of the looking thread come back to: the main thread.
    QObject m_mainThread;
    // One thread, so that reveals end in the order they were asked for. Last, so that it has
    // stopped before anything it reads is gone.
    QThreadPool m_looking;
};

} // namespace purrlot
