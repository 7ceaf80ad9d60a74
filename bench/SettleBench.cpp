// The settle the model runs every second between full reads: hiding, triage, order,
// colliding titles, attention and read marks over a board of N sessions.
#include "core/base/Settings.h"
#include "core/model/PurrlotModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace purrlot;

namespace {

// Time moves only through step(), so the ages the model sees don't depend on how fast the
// benchmark runs.
class StepClock final : public Clock {
public:
    Date now() const override { return m_now; }
    void step(double seconds) { m_now = m_now + seconds; }

private:
    Date m_now{700'000'000};
};

// Builds its sessions once and reports the same ones at every read, all derived from the index i.
class BoardProvider final : public SessionProvider {
public:
    explicit BoardProvider(int count)
    {
        for (int i = 0; i < count; ++i) {
            Session s;
            s.providerID = QStringLiteral("claude-code");
            // Padded to four digits, so i = 12 gives an id starting 00000012-aaaa.
            s.id = QStringLiteral("0000%1-aaaa-4bbb-8ccc-dddddddddddd").arg(i, 4, 10, QChar(u'0'));
            // Seven titles over five folders make titles collide: sessions 0 and 7 share one but
            // sit in project-0 and project-2.
            s.title = QStringLiteral("fix-the-thing-%1").arg(i % 7);
            s.workingDirectory = QStringLiteral("/home/me/code/project-%1").arg(i % 5);
            s.status = static_cast<SessionStatus>(i % 3);
            s.startedAt = Date{699'990'000.0 + i * 37};
            // Activity falls 5,000 + 16 * i seconds after the start: 5,160 for i = 10.
            s.lastActivityAt = Date{699'995'000.0 + i * 53};
            m_sessions.push_back(std::move(s));
        }
    }
    QString id() const override { return QStringLiteral("claude-code"); }
    QString name() const override { return QStringLiteral("Claude Code"); }
    ProviderSnapshot read() override { return {m_sessions, false}; }

private:
    std::vector<Session> m_sessions;
};

void BM_Settle(benchmark::State& state)
{
    // The model is declared last and so destroyed first, while the settings, clock and scheduler
    // it was given pointers to still exist.
    QTemporaryDir home;
    const AppPaths paths = AppPaths::underHome(home.path());
    Settings settings(paths.settingsFile());
    StepClock clock;
    QtScheduler scheduler;
    PurrlotModel::Services services;
    services.paths = paths;
    services.settings = &settings;
    services.clock = &clock;
    services.scheduler = &scheduler;
    PurrlotModel model({std::make_shared<BoardProvider>(static_cast<int>(state.range(0)))},
                       services);
    // Reads the board before timing starts, so the ticks have sessions to settle.
    model.refresh();
    for (auto _ : state) {
        clock.step(1.0); // a tick one second on: settles, never reads
        model.tick();
    }
    state.counters["sessions"] = static_cast<double>(model.sessions().size());
}

} // namespace

BENCHMARK(BM_Settle)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Qt needs its application object before timers and events are used, so it is made ahead of
    // the benchmarks.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
