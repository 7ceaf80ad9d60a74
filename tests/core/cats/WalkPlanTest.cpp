#include "core/cats/WalkPlan.h"

#include "support/FakeCatRig.h"

#include <QLineF>
#include <cmath>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

double distance(QPointF a, QPointF b)
{
    return QLineF(a, b).length();
}

WalkPlan::Start from(QPointF position, CatSize size = CatSize::medium, double energy = 0.5)
{
    WalkPlan::Start start;
    start.position = position;
    start.size = size;
    start.energy = energy;
    return start;
}

// When the first hop of the plan started, and its height.
std::optional<std::pair<double, double>> firstHop(const WalkPlan& plan)
{
    for (const WalkPlan::Sample& s : plan.samples) {
        if (s.hop)
            return std::make_pair(s.time - *s.hop * WalkPlan::hopDuration(s.hopHeight),
                                  s.hopHeight);
    }
    return std::nullopt;
}

int hops(const WalkPlan& plan)
{
    int count = 0;
    std::optional<double> previous;
    for (const WalkPlan::Sample& s : plan.samples) {
        if (s.hop && (!previous || *s.hop < *previous))
            ++count;
        previous = s.hop;
    }
    return count;
}

} // namespace

TEST(WalkPlan, TargetWithinArrivalGivesTwoSamples)
{
    const WalkPlan plan = WalkPlan::simulate(from({100, 100}), {101, 100.5}, std::nullopt);
    ASSERT_EQ(plan.samples.size(), 2u);
    EXPECT_EQ(plan.samples[0].time, 0);
    EXPECT_EQ(plan.samples[0].point, QPointF(100, 100));
    EXPECT_DOUBLE_EQ(plan.samples[1].time, 1.0 / 60);
    EXPECT_EQ(plan.samples[1].point, QPointF(101, 100.5));
    EXPECT_EQ(plan.samples[1].speed, 0);
    EXPECT_EQ(plan.facing, CatFacing::right);
}

TEST(WalkPlan, RecordsEveryThirtiethAndEndsAtTheGoal)
{
    WalkPlan::Start start = from({0, 0});
    start.pounced = true;
    const WalkPlan plan = WalkPlan::simulate(start, {-600, 0}, std::nullopt);
    ASSERT_GT(plan.samples.size(), 10u);
    for (size_t i = 1; i + 1 < plan.samples.size(); ++i)
        EXPECT_NEAR(plan.samples[i].time, i / 30.0, 1e-9) << i;
    EXPECT_EQ(plan.samples.back().point, QPointF(-600, 0));
    EXPECT_EQ(plan.samples.back().speed, 0);
    EXPECT_EQ(plan.facing, CatFacing::left);
    // Speed never goes above the top speed, and the phase counts strides.
    for (const WalkPlan::Sample& s : plan.samples)
        EXPECT_LE(s.speed, 190 + 140 * 0.5);
    // The last stretch under the arrival distance is a step onto the goal, not a stride.
    EXPECT_LE(plan.samples.back().phase, 600 / 34.0);
    EXPECT_GT(plan.samples.back().phase, (600 - 1.5) / 34.0);
    EXPECT_EQ(hops(plan), 0);
}

TEST(WalkPlan, StopsAfterThirtySeconds)
{
    WalkPlan::Start start = from({0, 0}, CatSize::small, 0);
    start.pounced = true;
    const WalkPlan plan = WalkPlan::simulate(start, {100000, 0}, std::nullopt);
    EXPECT_DOUBLE_EQ(plan.samples.back().time, 30);
    EXPECT_EQ(plan.samples.size(), 901u); // the start and a record every second step
}

TEST(WalkPlan, PounceStartsAtOnceWithinRange)
{
    for (CatSize size : CatSizes::allCases) {
        const double s = CatSizes::scale(size);
        const WalkPlan plan = WalkPlan::simulate(from({0, 0}, size), {30 * s, 0}, std::nullopt);
        const auto hop = firstHop(plan);
        ASSERT_TRUE(hop) << toString(size).toStdString();
        EXPECT_NEAR(hop->first, 0, 1e-9);
        EXPECT_EQ(hop->second, WalkPlan::pounceHeight);
        EXPECT_EQ(hops(plan), 1);
    }
}

TEST(WalkPlan, PounceStartsWhereTheDistanceFirstFallsUnderRange)
{
    const QPointF target(100, 0);
    const WalkPlan plan = WalkPlan::simulate(from({0, 0}), target, std::nullopt);
    const auto hop = firstHop(plan);
    ASSERT_TRUE(hop);
    EXPECT_EQ(hop->second, WalkPlan::pounceHeight);
    EXPECT_EQ(hops(plan), 1);
    // The hop starts at the beginning of the step that measured the distance.
    const double before = distance(plan.sample(hop->first).point, target);
    const double stepEarlier = distance(plan.sample(hop->first - WalkPlan::step).point, target);
    EXPECT_LT(before, 40 + 0.5);
    EXPECT_GE(stepEarlier, 40 - 0.5);
    EXPECT_GT(before, 8);
}

TEST(WalkPlan, NoPounceWhenUsedUpOrTooSoonAfterAHop)
{
    WalkPlan::Start used = from({0, 0});
    used.pounced = true;
    EXPECT_EQ(hops(WalkPlan::simulate(used, {30, 0}, std::nullopt)), 0);

    WalkPlan::Start recent = from({0, 0});
    recent.sinceLastHop = 0.5; // the range is entered at once, before 0.7 s have passed
    EXPECT_EQ(hops(WalkPlan::simulate(recent, {30, 0}, std::nullopt)), 0);
}

TEST(WalkPlan, CarriedHopLandsAndSpacesTheNext)
{
    WalkPlan::Sample carried;
    carried.speed = 200;
    carried.hop = 0.9;
    carried.hopHeight = WalkPlan::edgeHopHeight;
    WalkPlan::Start start = from({0, 0});
    start.sinceLastHop = 0.9 * 0.62;
    // A border right ahead: it would make a hop were it not for the spacing.
    start.obstacles = {QRectF(20, -100, 1000, 200)};
    const WalkPlan plan = WalkPlan::simulate(start, {300, 0}, carried);
    ASSERT_TRUE(plan.samples.front().hop);
    EXPECT_EQ(plan.samples.front().speed, 200);
    EXPECT_DOUBLE_EQ(*plan.samples.front().hop, 0.9);
    // 0.1 of 0.62 s is left: it lands within four steps.
    EXPECT_FALSE(plan.samples[2].hop);
    const double started = -0.9 * 0.62;
    for (const WalkPlan::Sample& s : plan.samples) {
        if (s.hop && s.time > 0.1) {
            const double begun = s.time - *s.hop * WalkPlan::hopDuration(s.hopHeight);
            EXPECT_GT(begun - started, 0.7 - 1e-9) << s.time;
        }
    }
}

TEST(WalkPlan, EdgeHopBeforeABorder)
{
    WalkPlan::Start start = from({0, 50});
    start.pounced = true;
    // A window whose left edge lies at x = 400; the feet are 20 below the centre.
    start.obstacles = {QRectF(400, 0, 300, 300)};
    const WalkPlan plan = WalkPlan::simulate(start, {800, 50}, std::nullopt);
    const auto hop = firstHop(plan);
    ASSERT_TRUE(hop);
    EXPECT_EQ(hop->second, WalkPlan::edgeHopHeight);
    const WalkPlan::Sample takeOff = plan.sample(hop->first);
    EXPECT_LT(takeOff.point.x(), 400);
    EXPECT_GE(takeOff.point.x() + takeOff.speed * WalkPlan::lookAhead + 6, 400);
    // It hops out again over the right edge at 700.
    EXPECT_EQ(hops(plan), 2);

    // Feet above the window's top pass it by.
    start.position = {0, 330};
    EXPECT_EQ(hops(WalkPlan::simulate(start, {800, 330}, std::nullopt)), 0);
}

TEST(WalkPlan, HopShape)
{
    struct Row {
        double hop;
        double height;
        std::optional<double> air;
        double squash;
        double lift;
    };
    const Row rows[] = {
        {0, 30, std::nullopt, 0, 0}, {0.08, 30, std::nullopt, 1, 0}, {0.16, 12, std::nullopt, 0, 0},
        {0.5, 30, 0.5, 0, 30},       {0.5, 12, 0.5, 0, 12},          {0.92, 12, std::nullopt, 1, 0},
    };
    for (const Row& r : rows) {
        WalkPlan::Sample s;
        s.hop = r.hop;
        s.hopHeight = r.height;
        WalkPlan::shape(s);
        EXPECT_EQ(s.air.has_value(), r.air.has_value()) << r.hop;
        if (r.air && s.air) {
            EXPECT_NEAR(*s.air, *r.air, 1e-12);
        }
        EXPECT_NEAR(s.squash, r.squash, 1e-12) << r.hop;
        EXPECT_NEAR(s.lift, r.lift, 1e-12) << r.hop;
    }
    EXPECT_EQ(WalkPlan::hopDuration(30), 0.62);
    EXPECT_EQ(WalkPlan::hopDuration(20), 0.42);
}

TEST(WalkPlan, SamplingInterpolates)
{
    WalkPlan plan;
    EXPECT_EQ(plan.sample(1), WalkPlan::Sample{}); // empty

    plan.samples = {{0, {0, 0}, 0, 0}, {1.0 / 30, {10, 20}, 1, 100}, {2.0 / 30, {20, 20}, 2, 200}};
    const WalkPlan::Sample half = plan.sample(1.5 / 30);
    EXPECT_NEAR(half.point.x(), 15, 1e-9);
    EXPECT_NEAR(half.point.y(), 20, 1e-9);
    EXPECT_NEAR(half.phase, 1.5, 1e-9);
    EXPECT_NEAR(half.speed, 150, 1e-9);
    EXPECT_DOUBLE_EQ(half.time, 1.5 / 30);
    EXPECT_FALSE(half.hop);
    // Outside the plan the end samples come back with their own times.
    EXPECT_EQ(plan.sample(-1), plan.samples.front());
    EXPECT_EQ(plan.sample(5), plan.samples.back());
    // The search starts at t × 30 and walks to the neighbours when samples are uneven.
    plan.samples[1].time = 0.05;
    EXPECT_NEAR(plan.sample(0.04).point.x(), 8, 1e-9);
}

TEST(WalkPlan, SamplingAHopThatBeginsBetweenSamples)
{
    WalkPlan plan;
    plan.samples = {{0, {0, 0}}, {1.0 / 30, {10, 0}, 0, 0, 0.04, 12}, {2.0 / 30, {20, 0}}};
    const double began = 1.0 / 30 - 0.04 * 0.42;
    EXPECT_FALSE(plan.sample(began - 0.002).hop);
    const WalkPlan::Sample after = plan.sample(began + 0.0021);
    ASSERT_TRUE(after.hop);
    EXPECT_NEAR(*after.hop, 0.005, 1e-9);
    EXPECT_EQ(after.hopHeight, 12);
    EXPECT_GT(after.squash, 0);
    // From a sample with a hop the progress runs on, and ends at 1.
    plan.samples[1].hop = 0.99;
    EXPECT_FALSE(plan.sample(1.5 / 30).hop);

    EXPECT_EQ(plan.lastHop(0.01), std::nullopt);
    plan.samples[1].hop = 0.04;
    ASSERT_TRUE(plan.lastHop(0.05));
    EXPECT_NEAR(*plan.lastHop(0.05), began, 1e-12);
}

TEST(WalkPlan, SplitsByWindowSharingTheBoundary)
{
    test::FakeCatFields fields({QRectF(0, 0, 1000, 800), QRectF(1000, 0, 1000, 800)});
    WalkPlan::Start start = from({900, 400});
    start.pounced = true;
    const WalkPlan plan = WalkPlan::simulate(start, {1300, 400}, std::nullopt);
    const auto fieldAt = [&](QPointF at) { return fields.field(at); };
    const auto parts = WalkPlan::split(plan, fieldAt, nullptr);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2u);
    const WalkPlan::Part& first = (*parts)[0];
    const WalkPlan::Part& second = (*parts)[1];
    EXPECT_EQ(first.field, fields.fields[0]);
    EXPECT_EQ(second.field, fields.fields[1]);
    EXPECT_EQ(first.range.first, 0);
    EXPECT_EQ(first.range.last, second.range.first);
    const auto boundary = static_cast<size_t>(second.range.first);
    EXPECT_GE(plan.samples[boundary].point.x(), 1000);
    EXPECT_LT(plan.samples[boundary - 1].point.x(), 1000);
    EXPECT_EQ(second.range.last, static_cast<qsizetype>(plan.samples.size()) - 1);

    // Off every screen the walk stays with its window; without any window there is no plan.
    const WalkPlan offScreen = WalkPlan::simulate(from({-50, 400}), {-300, 400}, std::nullopt);
    EXPECT_FALSE(WalkPlan::split(offScreen, fieldAt, nullptr));
    const auto kept = WalkPlan::split(offScreen, fieldAt, fields.fields[0]);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ((*kept)[0].range.last, static_cast<qsizetype>(offScreen.samples.size()) - 1);
}

TEST(WalkPlan, FeetCrossingABorder)
{
    struct Row {
        QRectF obstacle;
        QPointF a;
        QPointF b;
        bool crosses;
    };
    const QRectF box(0, 0, 100, 100);
    const Row rows[] = {
        {box, {50, 70}, {150, 70}, true},   // out of the right edge
        {box, {50, 70}, {60, 70}, false},   // both inside
        {box, {150, 70}, {160, 70}, false}, // both outside
        {box, {50, 130}, {50, 110}, true},  // the feet come down onto the top edge
        {box, {50, 125}, {50, 121}, false}, // feet above the top
        {QRectF(100, 0, -100, 100), {50, 70}, {150, 70}, true}, // drawn backwards
        {QRectF(50, 0, 0, 100), {50, 70}, {60, 70}, false},     // empty: holds nothing
    };
    for (const Row& r : rows)
        EXPECT_EQ(WalkPlan::crossesEdge(r.a, r.b, 20, {r.obstacle}), r.crosses)
            << r.a.x() << "," << r.a.y() << " " << r.b.x() << "," << r.b.y();
    EXPECT_FALSE(WalkPlan::crossesEdge({50, 70}, {150, 70}, 20, {}));
}
