// From the search key's press to the panel's first paint: the toggle the key queues, up to the
// paint event that puts the panel on screen. Once for the very first press (the controller, its
// model and the panel are made then) and once for every later press (the panel is reused).
// Runs offscreen unless QT_QPA_PLATFORM says otherwise (xcb under Xvfb for the real window).
#include "GuiBenchMain.h"
#include "app/search/SearchPanelController.h"
#include "core/base/BackgroundQueue.h"
#include "core/base/Settings.h"
#include "core/system/Announcer.h"
#include "core/system/Clipboard.h"
#include "core/system/FolderReveal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace purrlot;

namespace {

// One object takes the place of four services: it converts to a pointer to each base, so Program
// hands the same address to four collaborators. Work given to after() is dropped without being
// run, so nothing queued on it can add to a measured time.
struct Quiet final : Announcer, Clipboard, FolderReveal, BackgroundQueue {
    void announce(const QString&) override {}
    void setText(const QString&, bool) override {}
    void reveal(const QString&) override {}
    void after(double, std::function<void()>) override {}
};

// Holds everything the controller is given by raw pointer, so a Program must outlive the
// controllers it makes; both benchmarks declare it first for that reason. Within it, folder
// precedes settings because the settings path is built from it.
struct Program {
    QTemporaryDir folder;
    Settings settings{folder.path() + QStringLiteral("/settings.json")};
    SystemClock clock;
    QtScheduler scheduler;
    Quiet quiet;

    std::unique_ptr<SearchPanelController> controller()
    {
        SearchModel::Collaborators m;
        m.settings = &settings;
        m.clock = &clock;
        m.scheduler = &scheduler;
        m.searches = &quiet;
        m.announcer = &quiet;
        m.clipboard = &quiet;
        m.reveal = &quiet;
        m.snapshot = [](Date now) {
            SearchSnapshot s;
            s.enabled = {QStringLiteral("claude-code")};
            s.takenAt = now;
            return s;
        };
        // Neither index callback ever calls its publish argument, so no entries arrive through
        // them while the panel is being timed.
        m.openIndex = [](SearchSnapshot, Date, SearchIndexPublish) {};
        m.refreshIndex = [](SearchSnapshot, SearchIndexPublish) {};
        m.closeIndex = [] {};
        m.terminal = [] { return SessionActions::Terminal::terminal; };
        m.claudeAppIsHere = [] { return true; };
        m.t3Code = [] { return T3Code::Reach::missing; };
        m.open = [](const Session&) {};
        m.reopenInClaude = [](const Session&, const QString&) { return false; };
        m.check = [](const SearchEntry&, SearchPrimaryAction::Answer) {};
        m.resume = [](const SearchEntry&, SessionActions::Terminal) {};
        m.openEndedInEditor = [](const QString&, const QString&, const QString&) { return false; };
        m.beep = [] {};
        m.log = [](const QString&) {};
        SearchPanelController::Context c;
        c.model = std::move(m);
        c.clock = &clock;
        c.scheduler = &scheduler;
        c.translucent = [] { return false; };
        return std::make_unique<SearchPanelController>(std::move(c));
    }
};

// Seconds from the toggle to the first paint.
double pressToPaint(SearchPanelController& controller)
{
    // The lambda writes to this local by reference, so the connection must not outlive the call.
    bool painted = false;
    QObject::connect(&controller, &SearchPanelController::painted, [&painted] { painted = true; });
    QElapsedTimer timer;
    timer.start();
    controller.toggle();
    // The paint comes from the event loop, so events are pumped here until it is seen. The 5,000
    // ms bound keeps a panel that never paints from hanging the run; such a press returns about 5
    // seconds.
    while (!painted && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // Null receiver and slot match every connection to this signal, which also keeps repeated
    // presses on one controller from piling up lambdas.
    QObject::disconnect(&controller, &SearchPanelController::painted, nullptr, nullptr);
    return seconds;
}

void BM_FirstPressToFirstPaint(benchmark::State& state)
{
    Program program;
    for (auto _ : state) {
        QElapsedTimer made;
        made.start();
        std::unique_ptr<SearchPanelController> controller = program.controller();
        const double making = double(made.nsecsElapsed()) / 1e9;
        // Manual time is given in seconds: 30 ms of making and 20 ms to the paint are recorded as
        // 0.05. Closing and destroying the controller come afterwards and are not counted.
        state.SetIterationTime(making + pressToPaint(*controller));
        controller->close([] {});
    }
}
BENCHMARK(BM_FirstPressToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PressToFirstPaint(benchmark::State& state)
{
    Program program;
    std::unique_ptr<SearchPanelController> controller = program.controller();
    // One press outside the loop, its time discarded, so that the measured ones find the panel
    // already made.
    pressToPaint(*controller);
    // Each press is a toggle, so the panel has to be closed before the next one can open it.
    controller->close([] {});
    for (auto _ : state) {
        state.SetIterationTime(pressToPaint(*controller));
        controller->close([] {});
        // Lets events left over from closing run now, so that the next press is not charged for
        // them.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PressToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

PURRLOT_GUI_BENCH_MAIN(QApplication)
