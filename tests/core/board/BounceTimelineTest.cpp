/*
 * Checks the schedule of a bouncing tile, which is computed from a hop count, a scale and the
 * reduce motion flag instead of being driven by timers. The same timeline is viewed in two ways:
 * as discrete steps, each with a start time, a target offset and a curve, and as a continuous
 * offset at a given moment. Offsets are negative while the tile is up. A cancel changes the
 * timeline in place and cuts off what has not started yet, so tests that need the full course read
 * it before cancelling.
 */
#include "core/board/BounceTimeline.h"

#include <gtest/gtest.h>
#include <limits>

using namespace purrlot;

namespace {

using Curve = BounceTimeline::Curve;

// Collects the steps by index into a vector. This suits only small counts, as the timeline itself
// can report far more steps than memory could hold.
std::vector<BounceTimeline::Step> stepsOf(const BounceTimeline& timeline)
{
    std::vector<BounceTimeline::Step> steps;
    for (qint64 i = 0; i < timeline.stepCount(); ++i)
        steps.push_back(timeline.step(i));
    return steps;
}

// Compares times with a tolerance because they are sums of fractions, while offsets and curves
// must match exactly. The size is asserted first, since the loop indexes the actual steps by the
// expected ones.
void expectSteps(const BounceTimeline& timeline,
                 std::initializer_list<BounceTimeline::Step> expected)
{
    const auto steps = stepsOf(timeline);
    ASSERT_EQ(steps.size(), expected.size());
    std::size_t i = 0;
    for (const BounceTimeline::Step& want : expected) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(steps[i].at, want.at, 1e-9);
        EXPECT_EQ(steps[i].offset, want.offset);
        EXPECT_EQ(steps[i].curve, want.curve);
        ++i;
    }
}

} // namespace

TEST(BounceTimeline, TheDefaultThreeHops)
{
    // Hops start 2.34 s apart and each falls 0.34 s after its start, so the third starts at 4.68
    // and falls at 5.02. The closing ease begins at that same moment and lasts 0.14 s, which gives
    // the end at 5.16.
    const BounceTimeline timeline(3, 1.0, false);
    expectSteps(timeline, {{0, -15, Curve::spring},
                           {0.34, 0, Curve::spring},
                           {2.34, -15, Curve::spring},
                           {2.68, 0, Curve::spring},
                           {4.68, -15, Curve::spring},
                           {5.02, 0, Curve::spring},
                           {5.02, 0, Curve::easeOut}});
    EXPECT_NEAR(timeline.endTime(), 5.16, 1e-9);
}

TEST(BounceTimeline, HopHeightFollowsTheScaleAndCountsBelowOneOrReduceMotionDoNotHop)
{
    // Full height is 15 at scale 1, so half the scale rises 15 * 0.5 = 7.5. The times do not
    // change with the scale.
    expectSteps(BounceTimeline(1, 0.5, false),
                {{0, -7.5, Curve::spring}, {0.34, 0, Curve::spring}, {0.34, 0, Curve::easeOut}});
    for (const BounceTimeline& none :
         {BounceTimeline(0, 1, false), BounceTimeline(-2, 1, false), BounceTimeline(5, 1, true)}) {
        EXPECT_TRUE(none.isEmpty());
        EXPECT_EQ(none.stepCount(), 0);
        EXPECT_EQ(none.offsetAt(0.1), 0);
    }
    // Each hop has a rise and a fall, and one ease closes the sequence: 2 * 5 + 1 = 11.
    EXPECT_EQ(BounceTimeline(5, 1, false).stepCount(), 11);
}

TEST(BounceTimeline, ACancelStopsAtOnceAndEasesBackToRest)
{
    struct Row {
        double at;
        std::initializer_list<BounceTimeline::Step> steps;
    };
    // A cancel keeps the steps that began before it and adds one ease to 0 at the moment of the
    // cancel. The boundary differs at the start: a hop due exactly at 2.34 is dropped, but the
    // first rise at 0 is kept.
    const Row rows[] = {
        // While up in the first hop: no fall, straight to the ease.
        {0.2, {{0, -15, Curve::spring}, {0.2, 0, Curve::easeOut}}},
        // During the rest after the first hop.
        {1.0, {{0, -15, Curve::spring}, {0.34, 0, Curve::spring}, {1.0, 0, Curve::easeOut}}},
        // Exactly when the second hop was due: it does not start.
        {2.34, {{0, -15, Curve::spring}, {0.34, 0, Curve::spring}, {2.34, 0, Curve::easeOut}}},
        {2.5,
         {{0, -15, Curve::spring},
          {0.34, 0, Curve::spring},
          {2.34, -15, Curve::spring},
          {2.5, 0, Curve::easeOut}}},
        // As the sequence starts: the first rise was already asked for.
        {0, {{0, -15, Curve::spring}, {0, 0, Curve::easeOut}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.at);
        // Built afresh for each row, because a cancel alters the timeline and would carry over
        // into the next case.
        BounceTimeline timeline(3, 1.0, false);
        timeline.cancel(row.at);
        expectSteps(timeline, row.steps);
    }
    // After the end, a cancel changes nothing.
    BounceTimeline finished(3, 1.0, false);
    // The sequence ends at 5.16, so at 6 all seven steps have run and no extra ease is added.
    finished.cancel(6);
    EXPECT_EQ(finished.stepCount(), 7);
}

TEST(BounceTimeline, OffsetRisesFallsAndComesToRest)
{
    BounceTimeline timeline(3, 1.0, false);
    EXPECT_EQ(timeline.offsetAt(0), 0);
    EXPECT_LT(timeline.offsetAt(0.1), -5);        // on its way up
    // The spring only approaches its target, hence a tolerance here. Exact zeros are expected once
    // the closing ease is over.
    EXPECT_NEAR(timeline.offsetAt(2.3), 0, 0.01); // at rest between hops
    EXPECT_LT(timeline.offsetAt(2.44), -5);       // the second hop
    EXPECT_LT(timeline.offsetAt(4.78), -5);       // the third
    EXPECT_EQ(timeline.offsetAt(5.2), 0);         // eased home
    EXPECT_EQ(timeline.offsetAt(100), 0);

    // A cancel while up brings the tile down within the ease.
    timeline.cancel(0.2);
    // At the instant of the cancel the tile is still where the spring had carried it. The ease
    // starts from that height, which avoids a jump, and ends 0.14 s later at 0.34.
    const double up = timeline.offsetAt(0.2);
    EXPECT_LT(up, -5);
    EXPECT_GT(timeline.offsetAt(0.27), up);
    EXPECT_EQ(timeline.offsetAt(0.34), 0);
    EXPECT_EQ(timeline.offsetAt(2.44), 0); // no second hop
}

TEST(BounceTimeline, AHugeCountNeitherOverflowsNorAllocates)
{
    // Two steps a hop would exceed a qint64 at this count, so only a positive step count is
    // demanded. The offset a million hops in must come from arithmetic on the time, not from a
    // stored list.
    BounceTimeline timeline(std::numeric_limits<qint64>::max(), 1, false);
    EXPECT_GT(timeline.stepCount(), 0);
    EXPECT_LT(timeline.offsetAt(1e6 * 2.34 + 0.1), -5);
    timeline.cancel(1e6);
    EXPECT_EQ(timeline.offsetAt(1e6 + 1), 0);
}

TEST(BounceTimeline, WhichStateChangesEndTheHops)
{
    // A tile that turns blocked or done keeps hopping; a change to one of the other three states
    // settles it.
    EXPECT_FALSE(BounceTimeline::settlesOnStateChange(TriageState::blocked));
    EXPECT_FALSE(BounceTimeline::settlesOnStateChange(TriageState::done));
    EXPECT_TRUE(BounceTimeline::settlesOnStateChange(TriageState::working));
    EXPECT_TRUE(BounceTimeline::settlesOnStateChange(TriageState::recent));
    EXPECT_TRUE(BounceTimeline::settlesOnStateChange(TriageState::stale));
}
