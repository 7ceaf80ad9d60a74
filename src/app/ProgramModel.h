#pragma once

#include "AppPaths.h"
#include "Clock.h"
#include "PurrlotModel.h"

#include <memory>

namespace purrlot {

class Settings;

// The desktop's services as the model uses them: the real clock and timers, idle time from
// the X server, power saving and wake from D-Bus. main() makes one and keeps it for the life
// of the model.
struct ProgramServices {
    ProgramServices();
    ~ProgramServices();

    SystemClock clock;
    QtScheduler scheduler;
    std::unique_ptr<IdleTime> idle;
    std::unique_ptr<PowerState> power;
    std::unique_ptr<WakeMonitor> wake;
    std::unique_ptr<SystemActivity> activity;
};

// The program's session sources, in the order the model reads them.
PurrlotModel::Providers programProviders(const AppPaths& paths, Settings& settings);

// The one model of the program over the real services and sources; files are watched through
// inotify, or through Qt's watcher when inotify cannot start.
std::unique_ptr<PurrlotModel> makeProgramModel(const AppPaths& paths, Settings& settings,
                                               ProgramServices& services);

} // namespace purrlot
