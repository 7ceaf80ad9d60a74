/*
 * Builds the desktop services the program runs on and ties them to the board's model and to the
 * search. The constructor makes a service only after those it is built from. The model and the
 * search collaborators then receive raw pointers, references and callbacks into that same set, so
 * it must outlive both. searchCollaborators also needs the board's model to exist already, because
 * opening and reopening a session go through it, and it fills in the one service the constructor
 * leaves null. Requests to bring a session's window forward pass through revealWithNotice, which
 * wraps WindowFocus with a notice on failure.
 */
#include "app/shell/ProgramServices.h"

#include "app/search/GlobalHotKey.h"
#include "core/actions/ResumeCommand.h"
#include "core/actions/WindowFocus.h"
#include "core/base/BackgroundQueue.h"
#include "core/base/PurrlotLog.h"
#include "core/base/Settings.h"
#include "core/claudecode/ClaudeCodeProvider.h"
#include "core/claudecode/T3Code.h"
#include "core/search/SessionActions.h"
#include "core/search/SessionIndex.h"
#include "platform/linux/DBusFolderReveal.h"
#include "platform/linux/DBusPowerState.h"
#include "platform/linux/InotifyFileStream.h"
#include "platform/linux/LinuxMemoryPressure.h"
#include "platform/linux/LogindWakeMonitor.h"
#include "platform/linux/MultiplexerPanes.h"
#include "platform/linux/NoSystemActivity.h"
#include "platform/linux/ProcEnvironment.h"
#include "platform/linux/ProcProcessTable.h"
#include "platform/linux/QtPathWatch.h"
#include "platform/linux/ScreenPanes.h"
#include "platform/linux/TimerfdWallAlarm.h"
#include "platform/linux/TmuxPanes.h"
#include "platform/x11/QtClipboard.h"
#include "platform/x11/X11AccessibilityDisplay.h"
#include "platform/x11/X11DesktopWindows.h"
#include "platform/x11/X11HotKeyGrab.h"
#include "platform/x11/X11IdleTime.h"
#include "platform/x11/X11KeyboardFocus.h"
#include "platform/x11/X11KeyboardLayout.h"
#include "platform/x11/X11OwnWindow.h"
#include "platform/x11/X11PointerWatch.h"
#include "platform/x11/X11WindowCover.h"
#include "platform/x11/X11WindowSystem.h"
#include "platform/xdg/LinuxWorkspace.h"
#include "platform/xdg/TerminalEmulator.h"

#include <QApplication>
#include <QCursor>
#include <QStandardPaths>
#include <QToolTip>
#include <chrono>
#include <thread>

namespace purrlot {

// The initialiser list makes the services that need no other one; the body makes the rest, where
// those can be dereferenced. folderReveal stays null until searchCollaborators runs, and
// windowNotFound stays empty until someone sets it.
ProgramServices::ProgramServices(Settings& settings)
    : idle(std::make_unique<X11IdleTime>()), power(std::make_unique<DBusPowerState>()),
      wake(std::make_unique<LogindWakeMonitor>()), activity(std::make_unique<NoSystemActivity>()),
      windows(std::make_unique<X11WindowSystem>())
{
    // A process "is an application" when it has a window of its own on the desktop.
    X11WindowSystem* windowList = windows.get();
    // The callback holds a bare pointer to the window system. The struct declares windows before
    // processes and workspace, so it is destroyed after them and the pointer holds for as long as
    // either can call it.
    processes = std::make_unique<ProcProcessTable>(
        [windowList](std::int32_t pid) { return windowList->ownsWindow(pid); });
    workspace = std::make_unique<LinuxWorkspace>(
        LinuxWorkspace::fromEnvironment(), LinuxWorkspace::startDetached,
        [] { QApplication::beep(); }, [windowList] { return windowList->activeProcess(); });
    // Takes the workspace, windows and process table by dereferencing their pointers, so all three
    // must have been made above this line.
    focus = std::make_unique<WindowFocus>(*workspace, *windows, *processes, settings, scheduler);
    std::vector<std::unique_ptr<TerminalPanes>> multiplexers;
    multiplexers.push_back(std::make_unique<TmuxPanes>());
    multiplexers.push_back(std::make_unique<ScreenPanes>());
    // The struct keeps ownership of the panes and focus gets only a pointer. panes is declared
    // before focus, so it is destroyed after it; swapping the two members would let focus outlive
    // what it points to.
    panes = std::make_unique<MultiplexerPanes>(std::move(multiplexers));
    focus->setPanes(panes.get());
    ownWindow = std::make_unique<X11OwnWindow>();
    pointer = std::make_unique<X11PointerWatch>();
    desktopWindows = std::make_unique<X11DesktopWindows>();
    cover = std::make_unique<X11WindowCover>();
    alarm = std::make_unique<TimerfdWallAlarm>();
    hotKey = std::make_unique<GlobalHotKey>(std::make_unique<X11HotKeyGrab>());
    keyboard = std::make_unique<X11KeyboardFocus>();
    layout = std::make_unique<X11KeyboardLayout>();
    accessibility = std::make_unique<X11AccessibilityDisplay>();
    clipboard = std::make_unique<QtClipboard>();
}

// Defined here and not in the header, where most of the services are only forward declared:
// unique_ptr needs the complete type to delete its object.
ProgramServices::~ProgramServices() = default;

// The returned function refers to focus without owning it, so focus must outlive each copy. An
// answer comes by one of two paths, at once or through the callback given to revealLater, and both
// end in the same notice.
std::function<QString(const Session&)> revealWithNotice(WindowFocus& focus,
                                                        std::function<void()> notFound)
{
    // The click came from the pointer (a tile, a cat, a row of the tray's menu): the notice
    // stands where the user looks.
    auto told = [notFound = std::move(notFound)](const WindowFocus::Revealed& revealed) {
        if (revealed.found)
            return;
        QToolTip::showText(QCursor::pos(), QStringLiteral("Can't find this session's window"));
        // Calling an empty std::function throws, so a caller with nothing to add may pass an empty
        // one.
        if (notFound)
            notFound();
    };
    return [&focus, told](const Session& session) {
        // Copied into the callback, as the session reference may be gone by the time a later
        // answer comes. A session without a title is logged by its id.
        const QString name = session.title.value_or(session.id);
        const std::optional<WindowFocus::Revealed> atOnce =
            focus.revealLater(session, [told, name](const WindowFocus::Revealed& revealed) {
                PurrlotLog::note(QStringLiteral("focus ") + name + QStringLiteral(": ") +
                                 revealed.route);
                told(revealed);
            });
        // No value yet means the search for the window goes on: the caller gets this interim text,
        // and the real route reaches the log through the callback above.
        if (!atOnce)
            return QStringLiteral("looking for its window");
        told(*atOnce);
        return atOnce->route;
    };
}

std::unique_ptr<PurrlotModel> makeProgramModel(const AppPaths& paths, Settings& settings,
                                               ProgramServices& services)
{
    PurrlotModel::SourceServices sources;
    sources.processes = services.processes.get();
    sources.settings = &settings;
    sources.clock = &services.clock;
    sources.threadOfProcess = T3Code::threadOfProcess(ProcEnvironment::variable);
    sources.workspace = services.workspace.get();
    WindowFocus* focus = services.focus.get();
    // windowNotFound is read when a search fails, not now, so it may be set or replaced after the
    // model is made.
    sources.reveal = revealWithNotice(*services.focus, [&services] {
        if (services.windowNotFound)
            services.windowNotFound();
    });
    sources.askClaude = [focus](const QString& link) { return focus->askClaude(link); };
    sources.openInClaude = [focus](const QString& sessionID) {
        return focus->openInClaude(sessionID);
    };

    PurrlotModel::Services model;
    model.paths = paths;
    model.settings = &settings;
    model.clock = &services.clock;
    model.scheduler = &services.scheduler;
    model.idle = services.idle.get();
    model.power = services.power.get();
    model.wake = services.wake.get();
    model.activity = services.activity.get();
    model.makeStream = inotifyFileStreamFactory();
    model.makeWatch = qtPathWatchFactory();
    X11WindowSystem* windows = services.windows.get();
    model.accessibilityTrusted = [windows] { return windows->isTrusted(); };
    model.reopenInClaude = [focus](const QString& localID) {
        return focus->reopenInClaude(localID);
    };
    return std::make_unique<PurrlotModel>(PurrlotModel::allProviders(paths, sources),
                                          std::move(model));
}

SearchModel::Collaborators searchCollaborators(const AppPaths& paths, Settings& settings,
                                               ProgramServices& services, PurrlotModel& model,
                                               Announcer& announcer)
{
    // The still-running check reads the registry afresh, off the main thread, as a Claude Code
    // source of its own would.
    const ProcessTable* processes = services.processes.get();
    // Runs off the main thread and possibly long after this function returns, so it holds its own
    // copy of the paths. A provider made anew for each call shares no state with the board's
    // source.
    SessionActions::RegistryLookup registry = [paths, processes](const QString& sessionID) {
        ClaudeCodeProvider::Functions functions;
        // A process id can be reused, so the start time must match too, within the provider's
        // tolerance.
        functions.liveness = [processes](std::int32_t pid, Date startedAt) {
            return processes->isSameProcess(pid, startedAt,
                                            ClaudeCodeProvider::sameProcessTolerance);
        };
        // A start time that can be read is taken as proof that the process exists.
        functions.processExists = [processes](std::int32_t pid) {
            return processes->startTime(pid).has_value();
        };
        // Blocks the thread it is called on: 0.1 sleeps for 100 ms, and a negative value counts as
        // 0.
        functions.pause = [](double seconds) {
            std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, seconds)));
        };
        ClaudeCodeProvider source(paths, std::move(functions));
        return source.registryCheck(sessionID, 0.1);
    };
    auto terminal = std::make_shared<TerminalEmulator>();
    // The actions get the terminal by reference, without a share in owning it; the shared pointer
    // captured by c.terminal below is what carries it past the end of this function.
    auto actions = std::make_shared<SessionActions>(
        *services.workspace, *terminal, services.clock,
        ResumeCommand::directory(
            qEnvironmentVariable("XDG_RUNTIME_DIR"),
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)),
        std::move(registry));

    SessionIndex::Collaborators indexParts;
    indexParts.memoryPressure = std::make_unique<LinuxMemoryPressure>();
    auto index = std::make_shared<SessionIndex>(paths, std::move(indexParts));

    SearchModel::Collaborators c;
    c.settings = &settings;
    c.clock = &services.clock;
    c.scheduler = &services.scheduler;
    c.searches = &BackgroundQueue::utility();
    c.announcer = &announcer;
    c.clipboard = services.clipboard.get();
    // Made with the search, not at launch: it opens a connection to the session bus.
    if (!services.folderReveal)
        services.folderReveal = std::make_unique<DBusFolderReveal>(LinuxWorkspace::startDetached);
    // A second call finds the service already made and hands out the same pointer, so
    // collaborators given out earlier stay valid.
    c.reveal = services.folderReveal.get();
    PurrlotModel* board = &model;
    c.snapshot = [board](Date now) { return board->searchSnapshot(now); };
    SearchModel::feed(c, std::move(index));
    // The terminal is kept alive by the actions that run scripts in it.
    c.terminal = [actions, terminal] { return actions->terminal(); };
    c.claudeAppIsHere = [actions] { return actions->claudeAppIsHere(); };
    Workspace* workspace = services.workspace.get();
    // The home folder is copied into the callback, since paths is a reference that need not last
    // beyond this call.
    c.t3Code = [workspace, home = paths.home] { return T3Code::reach(*workspace, home); };
    c.open = [board](const Session& session) { board->open(session); };
    c.reopenInClaude = [board](const Session& session, const QString& localID) {
        return board->reopenInClaude(session, localID);
    };
    c.check = [actions](const SearchEntry& entry, SearchPrimaryAction::Answer answer) {
        actions->check(entry, std::move(answer));
    };
    c.resume = [actions](const SearchEntry& entry, SessionActions::Terminal terminal) {
        actions->resume(entry, terminal);
    };
    WindowFocus* focus = services.focus.get();
    c.openEndedInEditor = [focus](const QString& folder, const QString& sessionID,
                                  const QString& scheme) {
        return focus->openEndedInEditor(folder, sessionID, scheme);
    };
    c.beep = [] { QApplication::beep(); };
    c.log = [](const QString& line) { PurrlotLog::note(line); };
    return c;
}

} // namespace purrlot
