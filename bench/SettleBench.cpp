// The triage half of a settle, which the model runs at least once a second: the state machine,
// the board order and the attention pass over a board of N sessions.
#include "PurrlotState.h"
#include "Triage.h"

#include <benchmark/benchmark.h>

using namespace purrlot;

namespace {

std::vector<Session> board(int count)
{
    std::vector<Session> sessions;
    sessions.reserve(count);
    for (int i = 0; i < count; ++i) {
        Session s;
        s.providerID = QStringLiteral("claude-code");
        s.id = QStringLiteral("session-%1").arg(i);
        s.status = static_cast<SessionStatus>(i % 3);
        s.startedAt = Date{1000.0 + i * 37 % 5000};
        s.lastActivityAt = Date{2000.0 + i * 53 % 9000};
        sessions.push_back(std::move(s));
    }
    return sessions;
}

void BM_Settle(benchmark::State& state)
{
    const std::vector<Session> sessions = board(static_cast<int>(state.range(0)));
    PurrlotState triageState;
    AttentionMemory needy;
    double now = 20000;
    for (auto _ : state) {
        std::vector<TrackedSession> tracked = triage(triageState.update(sessions, Date{now}));
        Attention attention = attentionWanted(tracked, needy, Date{now});
        needy = std::move(attention.needy);
        benchmark::DoNotOptimize(tracked.data());
        now += 1;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_Settle)->Arg(20)->Arg(200)->Arg(2000);
BENCHMARK_MAIN();
