#include "ProgramModel.h"

#include "DBusPowerState.h"
#include "InotifyFileStream.h"
#include "LogindWakeMonitor.h"
#include "NoSystemActivity.h"
#include "QtPathWatch.h"
#include "Settings.h"
#include "X11IdleTime.h"

namespace purrlot {

ProgramServices::ProgramServices()
    : idle(std::make_unique<X11IdleTime>()), power(std::make_unique<DBusPowerState>()),
      wake(std::make_unique<LogindWakeMonitor>()), activity(std::make_unique<NoSystemActivity>())
{
}

ProgramServices::~ProgramServices() = default;

PurrlotModel::Providers programProviders(const AppPaths& paths, Settings& settings)
{
    Q_UNUSED(paths);
    Q_UNUSED(settings);
    PurrlotModel::Providers providers;
    // The five sources join here, in this order, as each is built: Claude Code
    // ("claude-code"), Code in the Claude app ("claude-code-remote"), Claude Cowork
    // ("claude-cowork"), Claude Design ("claude-design") and Claude chats ("claude-chat").
    // Until then the board shows the demo board when "demoBoard" is on, and otherwise the
    // empty board's explanation.
    return providers;
}

std::unique_ptr<PurrlotModel> makeProgramModel(const AppPaths& paths, Settings& settings,
                                               ProgramServices& services)
{
    PurrlotModel::Services model;
    model.paths = paths;
    model.settings = &settings;
    model.clock = &services.clock;
    model.scheduler = &services.scheduler;
    model.idle = services.idle.get();
    model.power = services.power.get();
    model.wake = services.wake.get();
    model.activity = services.activity.get();
    model.makeStream = [](const FileStream::Options& options, FileStream::Handler handler) {
        return std::unique_ptr<FileStream>(InotifyFileStream::start(options, std::move(handler)));
    };
    model.makeWatch = [](const QString& path, std::function<void()> onChange) {
        return std::unique_ptr<PathWatch>(QtPathWatch::watch(path, std::move(onChange)));
    };
    return std::make_unique<PurrlotModel>(programProviders(paths, settings), std::move(model));
}

} // namespace purrlot
