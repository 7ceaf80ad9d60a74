// A walk plan is made once per walk start, redirection or brake; a sample is taken on every
// tick of every walking cat. Measures the longest plan there is (30 s of simulated walking,
// here across two screens and past 41 obstacle rectangles: two screens, the menu-bar strip
// and 38 windows) and one sample lookup in it.
#include "core/cats/WalkPlan.h"

#include <benchmark/benchmark.h>
#include <memory>

using namespace purrlot;

namespace {

class Window final : public CatField {
public:
    explicit Window(QRectF frame) : frame(frame) {}
    QPointF origin() const override { return frame.topLeft(); }
    QRectF frame;
};

const QRectF left(0, 0, 2560, 1440);
const QRectF right(2560, 0, 2560, 1440);

WalkPlan::Start longestWalk()
{
    WalkPlan::Start start;
    start.position = QPointF(40, 700);
    start.energy = 1;
    start.size = CatSize::large; // the fastest cat walks the farthest in 30 s
    start.goingHome = true;
    start.obstacles = {left, right, QRectF(0, 1440 - 16.2, 5120, 16.2)};
    // Windows along the way and off it, overlapping as real ones do.
    for (int i = 0; i < 38; ++i) {
        const double x = 60 + i * 131.0;
        const double y = (i % 2 ? 520 : 60) + (i % 5) * 40;
        start.obstacles.emplace_back(x, y, 420 + (i % 3) * 60, 360 + (i % 4) * 50);
    }
    return start;
}

// Far enough that the simulation is cut at 30 s: the goal lies beyond both screens, which
// the simulation allows (off every screen the walk stays with its last window).
const QPointF goal(20000, 760);

void BM_LongestPlan(benchmark::State& state)
{
    const WalkPlan::Start start = longestWalk();
    const auto windowLeft = std::make_shared<Window>(left);
    const auto windowRight = std::make_shared<Window>(right);
    const WalkPlan::FieldAt fieldAt = [&](QPointF at) -> std::shared_ptr<CatField> {
        if (left.contains(at))
            return windowLeft;
        if (right.contains(at))
            return windowRight;
        return nullptr;
    };
    size_t samples = 0;
    for (auto _ : state) {
        WalkPlan plan = WalkPlan::simulate(start, goal, std::nullopt);
        auto parts = WalkPlan::split(plan, fieldAt, nullptr);
        samples = plan.samples.size();
        benchmark::DoNotOptimize(parts);
    }
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_LongestPlan)->Unit(benchmark::kMicrosecond);

void BM_SampleLookup(benchmark::State& state)
{
    const WalkPlan plan = WalkPlan::simulate(longestWalk(), goal, std::nullopt);
    // Tick times that fall between samples, as the herd's clock does.
    double t = 0;
    for (auto _ : state) {
        t += 0.0371;
        if (t > 30)
            t -= 30;
        benchmark::DoNotOptimize(plan.sample(t));
    }
}
BENCHMARK(BM_SampleLookup)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
