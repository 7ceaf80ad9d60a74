#pragma once

#include "core/base/AppPaths.h"
#include "core/base/Clock.h"
#include "core/model/PurrlotModel.h"
#include "core/search/SearchModel.h"

#include <functional>
#include <memory>

namespace purrlot {

class AccessibilityDisplay;
class Announcer;
class Clipboard;
class DesktopWindows;
class FolderReveal;
class GlobalHotKey;
class KeyboardFocus;
class KeyboardLayout;
class LinuxWorkspace;
class OwnWindow;
class PointerWatch;
class WindowCover;
class ProcProcessTable;
class Settings;
class TerminalPanes;
class WallAlarm;
class WindowFocus;
class X11WindowSystem;

// The desktop's services as the model and its sources use them: the real clock and timers,
// idle time from the X server, power saving and wake from D-Bus, the process table, the
// desktop's applications and windows, and bringing a session's window forward; and for the
// windows, what the window manager does with ours and the search key; for the cats, the
// pointer anywhere on the desktop, other programs' windows and the wall clock's alarms. The program
// makes one and keeps it for the life of the model and the windows.
struct ProgramServices {
    explicit ProgramServices(Settings& settings);
    ~ProgramServices();

    SystemClock clock;
    QtScheduler scheduler;
    std::unique_ptr<IdleTime> idle;
    std::unique_ptr<PowerState> power;
    std::unique_ptr<WakeMonitor> wake;
    std::unique_ptr<SystemActivity> activity;
    std::unique_ptr<X11WindowSystem> windows;
    std::unique_ptr<ProcProcessTable> processes;
    std::unique_ptr<LinuxWorkspace> workspace;
    std::unique_ptr<TerminalPanes> panes;
    std::unique_ptr<WindowFocus> focus;
    std::unique_ptr<OwnWindow> ownWindow;
    std::unique_ptr<WindowCover> cover;
    std::unique_ptr<GlobalHotKey> hotKey;
    // For the search panel: the keyboard's window, the clipboard and the file manager (made
    // with the search's collaborators).
    std::unique_ptr<KeyboardFocus> keyboard;
    std::unique_ptr<KeyboardLayout> layout;
    // Less motion and more contrast, for the board, the cats and the panel alike.
    std::unique_ptr<AccessibilityDisplay> accessibility;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<FolderReveal> folderReveal;
    std::unique_ptr<PointerWatch> pointer;
    std::unique_ptr<DesktopWindows> desktopWindows;
    std::unique_ptr<WallAlarm> alarm;
    // Told after a session's window could not be found, once the user has been told.
    std::function<void()> windowNotFound;
};

// How the sources bring a session's window forward: the window is looked for off the main
// thread, so that a cat the click sent home walks on meanwhile; how it came forward is logged
// once known, and when none could, the user is told where the pointer is and `notFound` runs.
// The text returned is the route when it was known at once.
std::function<QString(const Session&)> revealWithNotice(WindowFocus& focus,
                                                        std::function<void()> notFound);

// The one model of the program over the real services and its five sources, in their fixed
// order; files are watched through inotify, or through Qt's watcher when inotify cannot start.
std::unique_ptr<PurrlotModel> makeProgramModel(const AppPaths& paths, Settings& settings,
                                               ProgramServices& services);

// What the search model asks of the program: the board's snapshot, a session index over the
// home (made here, with the model, and let go under memory pressure), the session actions over
// the desktop's terminal and the Claude Code registry, and the services above. `announcer`
// speaks for the panel; every reference must outlive the model.
SearchModel::Collaborators searchCollaborators(const AppPaths& paths, Settings& settings,
                                               ProgramServices& services, PurrlotModel& model,
                                               Announcer& announcer);

} // namespace purrlot
