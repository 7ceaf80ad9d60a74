#include "app/shell/ProgramServices.h"

#include "app/search/GlobalHotKey.h"
#include "core/actions/WindowFocus.h"
#include "core/base/Settings.h"
#include "core/claudecode/T3Code.h"
#include "platform/linux/DBusPowerState.h"
#include "platform/linux/InotifyFileStream.h"
#include "platform/linux/LogindWakeMonitor.h"
#include "platform/linux/NoSystemActivity.h"
#include "platform/linux/ProcEnvironment.h"
#include "platform/linux/ProcProcessTable.h"
#include "platform/linux/QtPathWatch.h"
#include "platform/linux/TimerfdWallAlarm.h"
#include "platform/x11/X11DesktopWindows.h"
#include "platform/x11/X11HotKeyGrab.h"
#include "platform/x11/X11IdleTime.h"
#include "platform/x11/X11OwnWindow.h"
#include "platform/x11/X11PointerWatch.h"
#include "platform/x11/X11WindowCover.h"
#include "platform/x11/X11WindowSystem.h"
#include "platform/xdg/LinuxWorkspace.h"

#include <QApplication>

namespace purrlot {

ProgramServices::ProgramServices(Settings& settings)
    : idle(std::make_unique<X11IdleTime>()), power(std::make_unique<DBusPowerState>()),
      wake(std::make_unique<LogindWakeMonitor>()), activity(std::make_unique<NoSystemActivity>()),
      windows(std::make_unique<X11WindowSystem>())
{
    // A process "is an application" when it has a window of its own on the desktop.
    X11WindowSystem* windowList = windows.get();
    processes = std::make_unique<ProcProcessTable>(
        [windowList](std::int32_t pid) { return windowList->ownsWindow(pid); });
    workspace = std::make_unique<LinuxWorkspace>(
        LinuxWorkspace::fromEnvironment(), LinuxWorkspace::startDetached,
        [] { QApplication::beep(); }, [windowList] { return windowList->activeProcess(); });
    focus = std::make_unique<WindowFocus>(*workspace, *windows, *processes, settings, scheduler);
    ownWindow = std::make_unique<X11OwnWindow>();
    pointer = std::make_unique<X11PointerWatch>();
    desktopWindows = std::make_unique<X11DesktopWindows>();
    cover = std::make_unique<X11WindowCover>();
    alarm = std::make_unique<TimerfdWallAlarm>();
    hotKey = std::make_unique<GlobalHotKey>(std::make_unique<X11HotKeyGrab>());
}

ProgramServices::~ProgramServices() = default;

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
    sources.reveal = [focus](const Session& session) { return focus->reveal(session); };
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

} // namespace purrlot
