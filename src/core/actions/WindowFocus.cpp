/*
 * Brings the window, editor tab or terminal pane that shows a session to the front, and builds the
 * links this takes. The routes are tried in order: the Claude app if preferred, the session's
 * editor, the Claude app again, then the application that owns the process. lookUp gathers what
 * the last routes need without changing anything, and reveal acts on it. revealSession does both
 * on the calling thread, while revealLater looks on a worker thread and queues reveal back through
 * m_mainThread. Delayed steps run through schedule.
 */
#include "core/actions/WindowFocus.h"

#include "core/base/PathText.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/session/SessionIDs.h"

#include <QFileInfo>
#include <algorithm>

namespace purrlot {

namespace {

std::optional<QUrl> strictURL(const QString& text)
{
    // Strict mode does not repair stray characters, so callers percent-encode whatever may hold
    // them before coming here.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

QString text(const QByteArray& encoded)
{
    // Percent-encoded bytes are plain ASCII, so Latin-1 loses nothing.
    return QString::fromLatin1(encoded);
}

} // namespace

const Setting<bool> WindowFocus::preferClaudeApp{"preferClaudeApp", true, Settings::readBool};

WindowFocus::WindowFocus(Workspace& workspace, WindowSystem& windows, const ProcessTable& processes,
                         const Settings& settings, Scheduler& scheduler)
    : m_workspace(workspace), m_windows(windows), m_processes(processes), m_settings(settings),
      m_scheduler(scheduler), m_codeCommands{QStringLiteral("/usr/bin/code"),
                                             QStringLiteral("/usr/local/bin/code"),
                                             QStringLiteral("/snap/bin/code")}
{
    // With one thread the looks run one after another and never overlap.
    m_looking.setMaxThreadCount(1);
    // A thread kept for the next click, not started afresh for each.
    m_looking.setExpiryTimeout(-1);
}

WindowFocus::~WindowFocus()
{
    // What is still to be looked for is dropped; the look in hand ends first, and its answer,
    // which would come to the main thread after us, goes with m_mainThread.
    m_looking.clear();
    // The queue has to be emptied before this wait, or each look still in it would run first. The
    // look in hand uses this object's members, so they must outlive it.
    m_looking.waitForDone();
}

std::optional<QString> WindowFocus::bundleID(SessionHost host)
{
    switch (host) {
    case SessionHost::vsCode:
        return QStringLiteral("com.microsoft.VSCode");
    case SessionHost::desktop:
        return QStringLiteral("com.anthropic.claudefordesktop");
    case SessionHost::t3Code:
        return QStringLiteral("com.t3tools.t3code");
    case SessionHost::terminal:
    // These hosts name no application of their own; application() then goes by the process that
    // owns the session.
    case SessionHost::other:
        break;
    }
    return std::nullopt;
}

std::optional<QString> WindowFocus::urlScheme(SessionHost host)
{
    // reveal dereferences the result for vsCode without a check, so this host must keep a scheme.
    if (host == SessionHost::vsCode)
        return QStringLiteral("vscode");
    return std::nullopt;
}

std::optional<QString> WindowFocus::editorScheme(const QString& bundleID)
{
    static const std::pair<const char16_t*, const char16_t*> schemes[] = {
        {u"com.microsoft.VSCode", u"vscode"},
        {u"com.microsoft.VSCodeInsiders", u"vscode-insiders"},
        {u"com.todesktop.230313mzl4w4u92", u"cursor"},
        {u"com.exafunction.windsurf", u"windsurf"},
        {u"com.vscodium", u"vscodium"},
    };
    // The match is exact. An editor that is not listed gets no links: revealInEditor can then only
    // raise one of its windows or activate it.
    for (const auto& [id, scheme] : schemes) {
        if (bundleID == QStringView(id))
            return QString::fromUtf16(scheme);
    }
    return std::nullopt;
}

bool WindowFocus::isClaudeAppSessionID(QStringView id)
{
    constexpr QStringView prefix = u"local_";
    if (!id.startsWith(prefix))
        return false;
    // After the prefix come 1 to 64 ASCII letters, digits or hyphens: "local_a-1" passes, "local_"
    // and "local_a_b" do not. continueLink puts the id into its query without encoding it, so this
    // check is what keeps "&" and "#" out of that link.
    const QStringView rest = id.mid(prefix.size());
    if (rest.isEmpty() || rest.size() > 64)
        return false;
    return std::all_of(rest.begin(), rest.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
               u == u'-';
    });
}

std::optional<QUrl> WindowFocus::folderLink(const QString& folder, const QString& scheme)
{
    // A relative folder would run into the link's host.
    if (!folder.startsWith(u'/'))
        return std::nullopt;
    const QByteArray path = QUrl::toPercentEncoding(folder, "!$&'()*+,/:;=@");
    return strictURL(scheme + QStringLiteral("://file") + text(path));
}

std::optional<QUrl> WindowFocus::sessionTabLink(const QString& sessionID, const QString& scheme)
{
    // One query value: "&", "=", "+", ";" and "#" are encoded so no id adds a parameter or a
    // fragment.
    const QByteArray value = QUrl::toPercentEncoding(sessionID, "!$'()*,/:?@");
    // An id "a&b" arrives here as "a%26b" and stays one value.
    return strictURL(scheme + QStringLiteral("://anthropic.claude-code/open?session=") +
                     text(value));
}

std::optional<QUrl> WindowFocus::continueLink(const QString& localID)
{
    if (!isClaudeAppSessionID(localID))
        return std::nullopt;
    return strictURL(QStringLiteral("claude://code/continue?session=") + localID +
                     QStringLiteral("&source=desktop_action"));
}

std::optional<QUrl> WindowFocus::claudeLink(const QString& sessionID)
{
    // Host ids take the continue link, which applies its own check. For the others the prefix
    // picks the area: "cse_12" ends in "/cowork/cse_12", while "session_" and "cshk_" ids go under
    // "/code/". An unknown prefix gives no link.
    if (SessionIDs::isHostID(sessionID))
        return continueLink(sessionID);
    QString area;
    if (sessionID.startsWith(u"session_") || sessionID.startsWith(u"cshk_"))
        area = QStringLiteral("code");
    else if (sessionID.startsWith(u"cse_"))
        area = QStringLiteral("cowork");
    else
        return std::nullopt;
    // One path segment, whatever the id holds.
    const QString segment = text(QUrl::toPercentEncoding(sessionID));
    return strictURL(QStringLiteral("claude://") + ClaudeAppCache::webHost() + u'/' + area + u'/' +
                     segment);
}

bool WindowFocus::open(const std::optional<QUrl>& link)
{
    return link && m_workspace.open(*link);
}

bool WindowFocus::askClaude(const QString& link)
{
    const std::optional<QUrl> url = strictURL(link);
    // QUrl lower-cases the scheme as it parses, so "Claude:" passes this comparison too.
    if (!url || url->scheme() != u"claude")
        return false;
    return open(url);
}

bool WindowFocus::openInClaude(const QString& sessionID)
{
    const std::optional<QUrl> link = claudeLink(sessionID);
    // Fully encoded, because askClaude parses the text again in strict mode and decoded characters
    // could change the link or make it invalid.
    return link && askClaude(link->toString(QUrl::FullyEncoded));
}

bool WindowFocus::reopenInClaude(const QString& localID)
{
    const std::optional<QUrl> link = continueLink(localID);
    return link && askClaude(link->toString(QUrl::FullyEncoded));
}

bool WindowFocus::openByURL(const QString& folder, const QString& scheme)
{
    return open(folderLink(folder, scheme));
}

bool WindowFocus::openSessionTab(const QString& sessionID, const QString& scheme)
{
    return open(sessionTabLink(sessionID, scheme));
}

bool WindowFocus::openEndedInEditor(const QString& folder, const QString& sessionID,
                                    const QString& scheme)
{
    const std::optional<QUrl> link = folderLink(folder, scheme);
    if (!link)
        return false;
    // No application for the editor's links means false, with nothing opened.
    const std::optional<AppInfo> editor = m_workspace.applicationForURL(*link);
    if (!editor)
        return false;
    // The result below only says that the folder link was handed over. The session's tab follows
    // in this callback: once the editor is in front if its process is found, at once if the open
    // failed or no process is known.
    m_workspace.open(*link, [this, editor = *editor, sessionID, scheme](bool opened) {
        const std::optional<std::int32_t> pid =
            opened ? m_workspace.runningProcess(editor.id) : std::nullopt;
        if (pid)
            whenFrontmost(*pid, 30,
                          [this, sessionID, scheme] { openSessionTab(sessionID, scheme); });
        else
            openSessionTab(sessionID, scheme);
    });
    return true;
}

void WindowFocus::schedule(double seconds, std::function<void()> work)
{
    // Finished entries are cleared out here, on the next call. done is set only after work
    // returns, so an entry whose work calls schedule again, as whenFrontmost's does, is not erased
    // while it still runs.
    std::erase_if(m_pending, [](const Pending& pending) { return *pending.done; });
    auto done = std::make_shared<bool>(false);
    m_pending.push_back({m_scheduler.after(seconds,
                                           [work = std::move(work), done] {
                                               work();
                                               *done = true;
                                           }),
                         done});
}

void WindowFocus::whenFrontmost(std::int32_t pid, int attemptsLeft, std::function<void()> then)
{
    // Looks every 0.1 s and runs `then` 0.35 s after the process is in front. It also runs when
    // the attempts are used up: starting from 30 there are 31 looks, the last after about 3.1 s,
    // so `then` comes at about 3.45 s at the latest, timer delays aside.
    schedule(0.1, [this, pid, attemptsLeft, then = std::move(then)]() mutable {
        if (m_workspace.frontmostProcess() == pid || attemptsLeft < 1)
            schedule(0.35, std::move(then));
        else
            whenFrontmost(pid, attemptsLeft - 1, std::move(then));
    });
}

bool WindowFocus::prefersClaudeApp() const
{
    return m_settings.get(preferClaudeApp);
}

bool WindowFocus::canRaiseWindows() const
{
    return m_windows.isTrusted();
}

void WindowFocus::requestPermission()
{
    m_windows.requestPermission();
}

bool WindowFocus::scrubInheritedEnvironment()
{
    if (!qEnvironmentVariableIsSet("ELECTRON_RUN_AS_NODE"))
        return false;
    // Electron programs that inherit this variable run as plain Node instead of opening their app.
    // Removing it from our own environment covers the programs started from here on.
    qunsetenv("ELECTRON_RUN_AS_NODE");
    return true;
}

std::optional<WindowFocus::RunningApp> WindowFocus::application(const Session& session,
                                                                QString* missing) const
{
    // A known host is looked up by its id first. If VS Code or the Claude app is not running the
    // search ends here; T3 Code goes on to the owner of the session's process.
    if (const std::optional<QString> id = bundleID(session.host)) {
        if (const std::optional<std::int32_t> pid = m_workspace.runningProcess(*id))
            return RunningApp{*pid, *id, std::nullopt};
        if (session.host != SessionHost::t3Code)
            return std::nullopt;
    }
    std::optional<std::int32_t> owner = m_processes.owningApplication(session.processID);
    std::optional<TerminalPanes::Pane> pane;
    // A process in a multiplexer's pane descends from its server: the terminal that shows it
    // is the one a client of the pane's session runs in. No terminal owns a server that left
    // the one it was started from (tmux); one that stays below it (screen) leads the walk
    // to that terminal, which may show another window of the session, or none. A terminal
    // started inside the pane shows the session itself.
    if (session.processID && m_panes) {
        pane = m_panes->paneOf(*session.processID);
        // The pane counts only if the process has no owner or shares it with the server. For
        // example, a terminal started inside a tmux pane owns the process but not the server, so
        // the pane is dropped and that terminal stays the owner.
        if (pane && owner &&
            (!pane->serverProcess ||
             m_processes.owningApplication(pane->serverProcess) != owner))
            pane.reset();
        // `missing` is written on this path alone and must not be null; reveal reports the text in
        // place of its general one.
        if (pane && !pane->client) {
            *missing = QStringLiteral("found no terminal attached to ") + pane->multiplexer +
                       QStringLiteral(" pane ") + pane->id;
            return std::nullopt;
        }
        // From here on the owner is the terminal of the attached client, not that of the session's
        // process.
        if (pane)
            owner = m_processes.owningApplication(pane->client);
    }
    if (!owner)
        return std::nullopt;
    const std::optional<AppInfo> app = m_workspace.runningApplication(*owner);
    if (!app)
        return std::nullopt;
    return RunningApp{*owner, app->id, pane};
}

bool WindowFocus::openInEditor(const QString& folder)
{
    for (const QString& command : std::as_const(m_codeCommands)) {
        const QFileInfo info(command);
        // Only the first usable command is started, and its result is final: a failed start does
        // not lead to the next one. Both tests follow links, so a link to the real program will
        // do.
        if (info.isFile() && info.isExecutable())
            return m_workspace.startProgram(command, {folder});
    }
    return false;
}

std::vector<WindowFocus::Shown> WindowFocus::shown(std::int32_t pid, bool trusted) const
{
    // Untrusted, no window is raised or restored: none is looked at either.
    std::vector<Shown> found;
    if (!trusted)
        return found;
    // Title and state are read together now, so that raiseWindow and restoreWindows can work from
    // this list without asking again. The list is a snapshot: a window may have changed or closed
    // by the time it is used.
    for (const WindowSystem::Window window : m_windows.windows(pid))
        found.push_back({window, m_windows.title(window), m_windows.isMinimised(window)});
    return found;
}

bool WindowFocus::raiseWindow(const std::vector<Shown>& windows, const QString& name)
{
    for (const Shown& shown : windows) {
        // The first window in the list whose title contains the name wins, with case respected.
        // Windows without a title are passed over.
        if (!shown.title || !shown.title->contains(name, Qt::CaseSensitive))
            continue;
        // A minimised window is restored before it is raised. The others are left as they are.
        if (shown.minimised)
            m_windows.unminimise(shown.window);
        m_windows.raise(shown.window);
        return true;
    }
    return false;
}

void WindowFocus::restoreWindows(const std::vector<Shown>& windows)
{
    for (const Shown& shown : windows) {
        // Nothing is raised here; reveal activates the application afterwards.
        if (shown.minimised)
            m_windows.unminimise(shown.window);
    }
}

bool WindowFocus::revealInEditor(std::int32_t pid, const QString& folder,
                                 const std::optional<QString>& sessionID)
{
    // Only the two fields that the editor half of lookUp reads are filled in, and the application
    // half is switched off.
    Session editor;
    editor.editorProcessID = pid;
    editor.workingDirectory = folder;
    return revealInEditor(lookUp(editor, false), folder, sessionID);
}

bool WindowFocus::revealInEditor(const Found& found, const QString& folder,
                                 const std::optional<QString>& sessionID)
{
    // False means that no editor was found, or below that the session's tab could not be opened;
    // reveal then moves on to its next route.
    if (!found.editorOwner || !found.editorApp)
        return false;
    const std::int32_t owner = *found.editorOwner;
    const AppInfo& app = *found.editorApp;
    const std::optional<QString> scheme = app.id.isEmpty() ? std::nullopt : editorScheme(app.id);

    // A raised window has the focus, so its application is already in front.
    const bool raised = raiseWindow(found.editorWindows, lastPathComponent(folder));
    if (scheme) {
        // The folder link is sent even when a window was raised by its title.
        const bool opened = openByURL(folder, *scheme);
        if (sessionID) {
            // Without the folder link there is no window to wait for, so the tab's link goes out
            // at once and decides the result.
            if (!opened)
                return openSessionTab(*sessionID, *scheme);
            // The tab's link is held back until the editor is in front or the wait runs out. True
            // is returned before it is known whether that link opens.
            whenFrontmost(owner, 30, [this, id = *sessionID, scheme = *scheme] {
                openSessionTab(id, scheme);
            });
            return true;
        }
        if (opened)
            return true;
    }
    // Reached without a scheme, or when the folder link failed and no session was given.
    if (!raised)
        m_windows.activate(owner);
    return true;
}

WindowFocus::Found WindowFocus::lookUp(const Session& session, bool withApplication) const
{
    Found found;
    // Asked once, so the editor's windows and the application's are treated alike within one look.
    found.trusted = m_windows.isTrusted();
    if (session.editorProcessID && session.workingDirectory) {
        found.editorOwner = m_processes.owningApplication(*session.editorProcessID);
        // The owner can be known while its application is not; revealInEditor needs both.
        if (found.editorOwner) {
            found.editorApp = m_workspace.runningApplication(*found.editorOwner);
            if (found.editorApp)
                found.editorWindows = shown(*found.editorOwner, found.trusted);
        }
    }
    // Not needed when the editor or the Claude app's link answers; looked for all the same, so
    // that the main thread never waits for it.
    if (withApplication) {
        found.app = application(session, &found.missing);
        if (found.app)
            found.appWindows = shown(found.app->pid, found.trusted);
    }
    return found;
}

std::optional<WindowFocus::Revealed> WindowFocus::revealPreferred(const Session& session)
{
    // The link is opened only if the setting is on and the session has a host id. If it cannot be
    // opened the other routes follow, and reveal tries it again after the editor.
    if (prefersClaudeApp() && session.hostSessionID && openInClaude(*session.hostSessionID))
        return Revealed{QStringLiteral("asked Claude to open ") + *session.hostSessionID};
    return std::nullopt;
}

std::optional<WindowFocus::Revealed>
WindowFocus::revealLater(const Session& session, std::function<void(const Revealed&)> done)
{
    // A result returned here is the whole answer and `done` is not called. Otherwise none is
    // returned and `done` gets the result later.
    if (std::optional<Revealed> preferred = revealPreferred(session))
        return preferred;
    // The session is captured by value, since the caller's reference may be gone when the worker
    // gets to it.
    m_looking.start([this, session, done = std::move(done)]() mutable {
        Found found = lookUp(session);
        // A session that neither an editor nor the Claude app can take comes to its
        // multiplexer's pane for sure: the pane is chosen here too, before its terminal comes
        // forward, as the multiplexer takes its time to answer.
        const bool paneComesNext =
            !(session.editorProcessID && session.workingDirectory) && !session.hostSessionID;
        // The answer is kept in `found`, so reveal does not ask the multiplexer a second time.
        if (paneComesNext && found.app && found.app->pane && m_panes)
            found.paneSelected = m_panes->select(*found.app->pane);
        // Queued with m_mainThread as its context, so reveal runs on that object's thread and not
        // on the worker.
        QMetaObject::invokeMethod(
            &m_mainThread,
            [this, session = std::move(session), found = std::move(found), done = std::move(done)] {
                done(reveal(session, found));
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

WindowFocus::Revealed WindowFocus::revealSession(const Session& session)
{
    if (const std::optional<Revealed> preferred = revealPreferred(session))
        return *preferred;
    // The same steps as revealLater, but the caller waits for the whole look.
    return reveal(session, lookUp(session));
}

WindowFocus::Revealed WindowFocus::reveal(const Session& session, const Found& found)
{
    // The editor route needs both a process and a folder. If it does not succeed, the routes below
    // are still tried.
    if (session.editorProcessID && session.workingDirectory &&
        revealInEditor(found, *session.workingDirectory, session.id))
        return {QStringLiteral("revealed ") + lastPathComponent(*session.workingDirectory) +
                QStringLiteral(" in its editor")};
    if (session.hostSessionID && openInClaude(*session.hostSessionID))
        return {QStringLiteral("asked Claude to open ") + *session.hostSessionID};

    QString missing = found.missing;
    const std::optional<RunningApp>& app = found.app;
    if (!app) {
        if (missing.isEmpty())
            missing = QStringLiteral("found no application for ") + toString(session.host);
        return {missing, false};
    }

    // The pane is chosen before its terminal comes forward, so the user never sees the other.
    QString selected;
    // An empty found.paneSelected means that no one has tried yet. A stored false is a failed
    // attempt and is not repeated. Either way true implies that app->pane is set, which the next
    // lines rely on.
    const bool paneSelected = found.paneSelected
                                  ? *found.paneSelected
                                  : app->pane && m_panes && m_panes->select(*app->pane);
    if (paneSelected)
        selected = QStringLiteral("selected ") + app->pane->multiplexer + QStringLiteral(" pane ") +
                   app->pane->id + QStringLiteral("; ");
    QString route =
        QStringLiteral("activated ") +
        (app->id.isEmpty() ? QStringLiteral("pid ") + QString::number(app->pid) : app->id);
    bool raised = false;
    // For VS Code the tries go from exact to rough: a window with the folder in its title, the
    // folder's link, the command-line program, and last the bare application. The link and the
    // program return at once, without activating anything here.
    if (session.host == SessionHost::vsCode && session.workingDirectory) {
        const QString& folder = *session.workingDirectory;
        const QString name = lastPathComponent(folder);
        if (raiseWindow(found.appWindows, name)) {
            raised = true;
            route = QStringLiteral("raised window for ") + name;
        } else if (openByURL(folder, *urlScheme(SessionHost::vsCode))) {
            return {QStringLiteral("asked vsCode to focus ") + name + QStringLiteral(" by URL")};
        } else if (openInEditor(folder)) {
            return {QStringLiteral("asked VS Code to focus ") + name +
                    QStringLiteral(" by command line")};
        } else {
            route = QStringLiteral("no route to the ") + name +
                    QStringLiteral(" window; activated app");
        }
    } else if (session.workingDirectory &&
               raiseWindow(found.appWindows, lastPathComponent(*session.workingDirectory))) {
        raised = true;
        route = QStringLiteral("raised window for ") + lastPathComponent(*session.workingDirectory);
    } else {
        // No title matched, so all the minimised windows are restored before the application comes
        // forward.
        restoreWindows(found.appWindows);
    }
    // Applications cannot be hidden as a whole here, so bringing one forward is all it takes;
    // a raised window already has the focus, and activating the application again could pick
    // another of its windows before the window manager has restacked them.
    const bool forward = raised || m_windows.activate(app->pid);
    // The report puts the pane before the route: for an application without an id at process 42 it
    // ends in "; activated pid 42".
    return {selected + route, forward};
}

} // namespace purrlot
