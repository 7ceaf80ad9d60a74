// boarddump [--history] HOME: builds the program's model over a home folder, reads every
// source once and settles, and prints the board: one tab-separated line per tracked session in
// board order (provider id, session id, title, triage state, host, waiting text), then the
// empty-board reason when the board is empty. With --history it then prints "# history" and
// what search would be handed: one line per entry of each enabled source's history, sources in
// the model's order (provider id, session id, status, title). It writes nothing under HOME but
// the program's own app-data folder.
#include "core/base/AppPaths.h"
#include "core/base/Clock.h"
#include "core/base/Settings.h"
#include "core/claudecode/T3Code.h"
#include "core/model/PurrlotModel.h"
#include "platform/linux/ProcEnvironment.h"
#include "platform/linux/ProcProcessTable.h"
#include "platform/xdg/LinuxWorkspace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

using namespace purrlot;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const bool history = args.removeAll(QStringLiteral("--history")) > 0;
    if (args.size() != 2 || !QFileInfo(args[1]).isDir()) {
        err << "usage: boarddump [--history] HOME\n";
        return 2;
    }
    const AppPaths paths = AppPaths::underHome(QFileInfo(args[1]).absoluteFilePath());
    Settings settings(paths.settingsFile());
    SystemClock clock;
    QtScheduler scheduler;
    ProcProcessTable processes;
    LinuxWorkspace workspace;

    PurrlotModel::SourceServices sources;
    sources.processes = &processes;
    sources.settings = &settings;
    sources.clock = &clock;
    sources.threadOfProcess = T3Code::threadOfProcess(ProcEnvironment::variable);
    sources.workspace = &workspace;

    PurrlotModel::Services services;
    services.paths = paths;
    services.settings = &settings;
    services.clock = &clock;
    services.scheduler = &scheduler;
    PurrlotModel model(PurrlotModel::allProviders(paths, sources), services);
    model.refresh();

    const auto clean = [](QString text) { return text.replace(u'\t', u' ').replace(u'\n', u' '); };
    for (const TrackedSession& t : model.sessions()) {
        out << t.session.providerID << '\t' << clean(t.session.id) << '\t'
            << clean(t.session.title.value_or(QString())) << '\t' << toString(t.state) << '\t'
            << toString(t.session.host) << '\t' << clean(t.reason.value_or(QString())) << '\n';
    }
    if (model.sessions().empty())
        out << "empty board: " << model.emptyBoard().title() << " — " << model.emptyBoard().detail()
            << '\n';
    if (history) {
        const SearchSnapshot snapshot = model.searchSnapshot(clock.now());
        out << "# history\n";
        for (const auto& provider : model.providers()) {
            for (const HistoricSession& entry : snapshot.histories.value(provider->id())) {
                out << entry.session.providerID << '\t' << clean(entry.session.id) << '\t'
                    << toString(entry.session.status) << '\t'
                    << clean(entry.session.title.value_or(QString())) << '\n';
            }
        }
    }
    return 0;
}
