/*
 * Drives a Cat through its whole life on fake time, fake windows and a recording rig: placing,
 * idling, walking, braking, resizing and going home. The fixture builds a cat from shared
 * services, and a tick moves the clock and then the cat. With a window under it a cat follows a
 * precomputed plan, whose parts the scheduler plays on the rig; without one it steps from tick to
 * tick. Tests therefore change the fixture's fields or model before they make a cat, and often let
 * a little more time pass after a walk, so that pending timers run before the end state is
 * checked.
 */
#include "core/cats/Cat.h"

#include "support/FakeCatRig.h"
#include "support/FakeServices.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"

#include <QLineF>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

const QRectF screen(0, 0, 1920, 1080);
// The y axis points up here: the panel takes the 30 points below y = 30, and the frame ends at
// 1050, short of the screen's top.
const QRectF visible(0, 30, 1920, 1020); // above a panel at the bottom

double distance(QPointF a, QPointF b)
{
    return QLineF(a, b).length();
}

// The fixed fingerprint gives the same coat on every run; the energy is then overwritten so that a
// test can choose it, as idle times and walking speed depend on it.
CatCoat coatWith(double energy)
{
    CatCoat coat = CatCoat::coat(CatCoat::fingerprint(u"cat"));
    coat.energy = energy;
    return coat;
}

// Holds the world that the cats of one test share. The services point into this fixture, so a cat
// must not outlive it; the tests keep their cats in local variables, which go first.
class CatTest : public ::testing::Test {
protected:
    test::FakeTime time{Date{1000}};
    test::FakeCatFields fields{{screen}};
    // A fixed seed makes the random waits the same on each run.
    CatRandom random{7};
    bool reduceMotion = false;
    QPointF pointer{500, 600};
    PurrlotModel* model = nullptr;
    // The rig of the cat made last. It is handed over to that cat, so the pointer must not be used
    // once the cat is gone, and a second make() redirects it to the new cat's rig.
    test::FakeCatRig* rig = nullptr;

    // The lambdas read the fixture when they are called, so a test can switch reduceMotion under a
    // living cat. The model is different: its pointer is copied here, so it has to be set before
    // make().
    Cat::Services services()
    {
        Cat::Services s;
        s.wallClock = &time;
        s.scheduler = &time;
        s.mediaTime = [this] { return time.now().seconds; };
        s.fields = &fields;
        s.random = &random;
        s.reduceMotion = [this] { return reduceMotion; };
        s.pointer = [this] { return pointer; };
        // A point off the screen has no visible frame and gets an empty rectangle.
        s.visibleFrameUnder = [](QPointF at) { return screen.contains(at) ? visible : QRectF(); };
        s.model = model;
        return s;
    }

    std::unique_ptr<Cat> make(const std::optional<QRectF>& tile = std::nullopt,
                              const std::optional<QRectF>& icon = std::nullopt, double energy = 0.5,
                              CatSize size = CatSize::medium,
                              const QString& id = QStringLiteral("a"))
    {
        auto cat = std::make_unique<Cat>(services(), id, coatWith(energy),
                                         CustomName{QStringLiteral("Fix"), QString()},
                                         TriageState::blocked, Date{500}, size, tile, icon);
        auto fake = std::make_unique<test::FakeCatRig>();
        // The raw pointer is taken before the move, which leaves fake empty.
        rig = fake.get();
        cat->setRig(std::move(fake));
        // Placing comes last, when the rig is there to receive the calls it causes.
        cat->place();
        return cat;
    }

    // One herd tick: a cat with a plan only follows it; the scheduler runs plan parts.
    void tick(Cat& cat, double dt = 1.0 / 30, double stillFor = 0)
    {
        // The clock goes first, so timers due within dt have run before the plan is looked up. If
        // one of them ended the plan, this tick falls through to an ordinary advance.
        time.advance(dt);
        if (cat.plan())
            cat.setPosition(cat.plan()->sample(time.now().seconds - cat.planStarted()).point);
        else
            cat.advance(dt, stillFor);
    }

    // Ticks until the cat has no target (at most 30 s).
    void walkToTheEnd(Cat& cat)
    {
        // The bound keeps a cat that never arrives from hanging the run; the checks after the call
        // then fail instead.
        for (int i = 0; i < 900 && cat.target(); ++i)
            tick(cat);
    }
};

} // namespace

TEST_F(CatTest, StartsOnItsTileInTheIconOrAtTheBottomUnderThePointer)
{
    const QRectF tile(100, 200, 240, 80);
    const QRectF icon(1700, 1056, 22, 22);

    // Both places are offered, and the tile wins over the icon.
    auto onTile = make(tile, icon);
    EXPECT_EQ(onTile->position(), tile.center());
    EXPECT_FALSE(onTile->source());

    auto inIcon = make(std::nullopt, icon);
    EXPECT_EQ(inIcon->position(), icon.center());
    EXPECT_EQ(inIcon->source(), icon.center());
    // The scale is the icon's width over the 112 points a medium cat is wide, about 0.196.
    EXPECT_DOUBLE_EQ(inIcon->sourceScale(), 22 / 112.0);

    reduceMotion = true;
    auto noIcon = make(std::nullopt, icon, 0.5, CatSize::large);
    // With reduced motion the icon is not used as a starting place, although one is given.
    EXPECT_FALSE(noIcon->source());
    // The x is the pointer's. The y puts the lower edge on the visible frame's bottom: half of a
    // 96 point height, times 1.35 for the large size, above 30, which is 94.8.
    EXPECT_EQ(noIcon->position(), QPointF(500, 30 + 48 * 1.35));

    // The initial values of a fresh cat.
    EXPECT_TRUE(noIcon->needsPlacing());
    EXPECT_TRUE(noIcon->isArriving());
    EXPECT_EQ(noIcon->pose(), Cat::Pose::standing);
    EXPECT_EQ(noIcon->facing(), Cat::Facing::left);
}

TEST_F(CatTest, PublishesOnlyChanges)
{
    auto cat = make(QRectF(0, 0, 200, 100));
    int names = 0, states = 0, sinces = 0;
    QObject::connect(cat.get(), &Cat::nameChanged, [&] { ++names; });
    QObject::connect(cat.get(), &Cat::stateChanged, [&] { ++states; });
    QObject::connect(cat.get(), &Cat::sinceChanged, [&] { ++sinces; });
    const int refreshes = rig->count("refresh");

    // Passing the current values back must cause neither a signal nor a redraw.
    cat->update(cat->name(), cat->state(), cat->since());
    EXPECT_EQ(names + states + sinces, 0);
    EXPECT_EQ(rig->count("refresh"), refreshes);

    cat->update(CustomName{QStringLiteral("Fix"), QStringLiteral("tests")}, cat->state(),
                cat->since());
    EXPECT_EQ(names, 1);
    EXPECT_EQ(cat->name().subtitle, QStringLiteral("tests"));
    EXPECT_EQ(states + sinces, 0);

    cat->update(cat->name(), TriageState::done, Date{900});
    EXPECT_EQ(states, 1);
    EXPECT_EQ(sinces, 1);
    // The count covers both updates since it was noted: the new subtitle and the new state with
    // its date cost one refresh together.
    EXPECT_EQ(rig->count("refresh"), refreshes + 1);

    int petted = 0;
    QObject::connect(cat.get(), &Cat::isPettedChanged, [&] { ++petted; });
    cat->setPetted(true);
    // The second call sets the value it already has, so it sends no signal.
    cat->setPetted(true);
    EXPECT_EQ(petted, 1);
}

TEST_F(CatTest, ShrinksNearHomeAndSource)
{
    const QRectF icon(1000, 500, 22, 22);
    auto cat = make(std::nullopt, icon);
    const QPointF source = icon.center();
    EXPECT_DOUBLE_EQ(cat->shrink(source), cat->sourceScale());
    // The icon's pull ends 160 points from its centre; from there on the cat has its full size.
    EXPECT_DOUBLE_EQ(cat->shrink(source + QPointF(160, 0)), 1);
    EXPECT_DOUBLE_EQ(cat->shrink(source + QPointF(0, 400)), 1);
    // 80 of 160 points is halfway, so half of the shrinking is undone: 1 - (1 - 0.196) * 0.5 is
    // about 0.598.
    const double halfway = cat->shrink(source + QPointF(80, 0));
    EXPECT_NEAR(halfway, 1 - (1 - cat->sourceScale()) * 0.5, 1e-12); // smoothstep at 0.5

    // A home smaller still wins where both are near.
    cat->goHome(QRectF(1005, 505, 8, 8), std::nullopt, [] {});
    ASSERT_TRUE(cat->home());
    // 8 / 112 would be about 0.07, so the lower limit of 0.15 takes over.
    EXPECT_DOUBLE_EQ(cat->homeScale(), 0.15);
    EXPECT_DOUBLE_EQ(cat->shrink(*cat->home()), 0.15);
    // The two centres lie under 3 points apart. At the source the home's scale has hardly risen
    // above 0.15, and the smaller of both scales counts.
    EXPECT_LT(cat->shrink(source), cat->sourceScale());
}

TEST_F(CatTest, ScaleToFit)
{
    for (CatSize size : CatSizes::allCases) {
        auto cat = make(QRectF(0, 0, 300, 300), std::nullopt, 0.5, size);
        const double s = CatSizes::scale(size);
        // For a medium cat 10 / 112 is about 0.09, which is raised to the limit of 0.15. A 200
        // point square exceeds even the 151.2 by 129.6 of a large cat, but the scale stops at 1.
        EXPECT_DOUBLE_EQ(cat->scale(QRectF(0, 0, 10, 10)), 0.15);
        EXPECT_DOUBLE_EQ(cat->scale(QRectF(0, 0, 200, 200)), 1);
        // Narrow: the smaller of the two; wide but low: the height.
        EXPECT_DOUBLE_EQ(cat->scale(QRectF(0, 0, 56 * s, 80 * s)), 0.5);
        // 48 is half of the height of 96, while the width of 300 would allow more than full size.
        EXPECT_DOUBLE_EQ(cat->scale(QRectF(0, 0, 300 * s, 48 * s)), 0.5);
    }
}

TEST_F(CatTest, SizeChangeWaitsInTheIconAndIsIgnoredOnTheWayHome)
{
    auto cat = make(std::nullopt, QRectF(1000, 500, 22, 22));
    int sizes = 0;
    QObject::connect(cat.get(), &Cat::sizeChanged, [&] { ++sizes; });
    // In the icon the cat is drawn shrunk, so the new size is kept as pending and applied when it
    // leaves.
    cat->resize(CatSize::large);
    EXPECT_EQ(cat->size(), CatSize::medium);
    EXPECT_EQ(cat->pendingSize(), CatSize::large);

    cat->outOfTheIcon();
    EXPECT_FALSE(cat->source());
    EXPECT_FALSE(cat->pendingSize());
    EXPECT_EQ(cat->size(), CatSize::large);
    EXPECT_EQ(sizes, 1);
    EXPECT_EQ(rig->calls.filter("grow").size(), 1); // still in the icon: it grows to full size

    // A cat on its way home drops a size change altogether; it sends no signal either.
    cat->goHome(QRectF(0, 0, 200, 100), std::nullopt, [] {});
    cat->resize(CatSize::small);
    EXPECT_EQ(cat->size(), CatSize::large);
    EXPECT_EQ(sizes, 1);
}

TEST_F(CatTest, LiesDownAndSleepsByEnergy)
{
    struct Row {
        double energy;
        double stillFor;
        Cat::Pose pose;
    };
    // The rows bracket each limit closely. Lying down comes after 6 s at energy 0, 32 s at energy
    // 1 and 19 s at 0.5, which is 6 + 26 * energy; sleep comes after 16 s and 82 s at the two
    // ends.
    const Row rows[] = {
        {0, 0, Cat::Pose::sitting},     {0, 5.9, Cat::Pose::sitting},
        {0, 6.1, Cat::Pose::lying},     {0, 15.9, Cat::Pose::lying},
        {0, 16.1, Cat::Pose::sleeping}, {1, 31.9, Cat::Pose::sitting},
        {1, 32.1, Cat::Pose::lying},    {1, 81.9, Cat::Pose::lying},
        {1, 82.1, Cat::Pose::sleeping}, {0.5, 18.9, Cat::Pose::sitting},
        {0.5, 19.1, Cat::Pose::lying},
    };
    for (const Row& r : rows) {
        auto cat = make(QRectF(0, 0, 200, 100), std::nullopt, r.energy);
        // The step is tiny on purpose: the pose must follow from how long the pointer has been
        // still, not from how much time the cat has lived through.
        cat->advance(0.01, r.stillFor);
        EXPECT_EQ(cat->pose(), r.pose) << r.energy << " " << r.stillFor;
    }

    // A moving pointer wakes a sleeping cat.
    auto cat = make(QRectF(0, 0, 200, 100), std::nullopt, 0);
    cat->advance(0.01, 20);
    EXPECT_EQ(cat->pose(), Cat::Pose::sleeping);
    cat->advance(0.01, 0);
    EXPECT_EQ(cat->pose(), Cat::Pose::sitting);
}

TEST_F(CatTest, DozesWhileAsleep)
{
    auto cat = make(QRectF(0, 0, 200, 100), std::nullopt, 0);
    // 0.125 has an exact binary form, so twelve steps add up to 1.5 without rounding and the phase
    // is sure to be reached.
    for (int i = 0; i < 12; ++i) // 1.5 s
        cat->advance(0.125, 100);
    EXPECT_EQ(cat->dozePhase(), 3);
    EXPECT_FALSE(cat->isBlinking()); // asleep: no blinks, no swishes
    EXPECT_EQ(cat->tailAngle(), 0);
    // The wait for the next blink still has its starting value, so its countdown stands still
    // during sleep.
    EXPECT_DOUBLE_EQ(cat->blinkIn(), 2.5);
}

TEST_F(CatTest, BlinksAndSwishes)
{
    const double energy = 0.25;
    auto cat = make(QRectF(0, 0, 200, 100), std::nullopt, energy);
    // Uses up the whole starting wait of 2.5 s, so the blink begins in this call.
    cat->advance(2.5, 0);
    EXPECT_TRUE(cat->isBlinking());
    // A new wait is drawn at once, and calmer cats wait longer: at energy 0.25 it lies from 3.5 s
    // up to 6.25 s.
    EXPECT_GE(cat->blinkIn(), 2 + 2 * (1 - energy));
    EXPECT_LT(cat->blinkIn(), 4 + 3 * (1 - energy));
    // The eyes stay shut for 0.15 s of scheduler time: still shut after 0.149 s, open again after
    // 0.151 s.
    time.advance(0.149);
    EXPECT_TRUE(cat->isBlinking());
    time.advance(0.002);
    EXPECT_FALSE(cat->isBlinking());

    std::vector<double> angles;
    QObject::connect(cat.get(), &Cat::tailAngleChanged,
                     [&] { angles.push_back(cat->tailAngle()); });
    // The new blink wait is at least 3.5 s, so these 1.5 s start no second blink that would leave
    // a timer behind for the last check.
    cat->advance(1.5, 0); // swishIn 4 runs out
    EXPECT_GE(cat->swishIn(), 3);
    EXPECT_LT(cat->swishIn(), 7);
    time.advance(0.5);
    // The tail ends at rest, at 0, after a fixed run of angles. The first one, 8, is set within
    // advance itself; the scheduler brings the others.
    EXPECT_EQ(angles, (std::vector<double>{8, 16, 10, -4, -8, -3, 0}));
    EXPECT_EQ(time.pending(), 0);
}

TEST_F(CatTest, TheSameSeedGivesTheSameIdleLife)
{
    std::vector<double> waits[2];
    for (auto& w : waits) {
        // The cat holds a pointer to this generator, so assigning to it restarts the sequence for
        // the cat made next.
        random = CatRandom(42);
        auto cat = make(QRectF(0, 0, 200, 100));
        for (int i = 0; i < 5; ++i) {
            // 10 s outlasts both waits, which stay below 5.5 s for blinks at energy 0.5 and below
            // 7 s for swishes, so every pass draws new values to compare.
            cat->advance(10, 0);
            w.push_back(cat->blinkIn());
            w.push_back(cat->swishIn());
        }
    }
    EXPECT_EQ(waits[0], waits[1]);
}

TEST_F(CatTest, SwishStopsWhenToldToWalk)
{
    auto cat = make(QRectF(0, 0, 200, 100));
    cat->advance(4, 0);
    EXPECT_EQ(cat->tailAngle(), 8);
    // The order stops the swish at once, even though the cat still waits out its delay. The tail
    // keeps the angle it had instead of returning to 0.
    cat->walk({900, 700}, 0.3);
    time.advance(1);
    EXPECT_EQ(cat->tailAngle(), 8);
}

TEST_F(CatTest, SeatReportsFrameTagAndMotion)
{
    auto cat = make(QRectF(400, 400, 200, 100), std::nullopt, 0.5, CatSize::large);
    rig->shown = CatSize::large;
    const CatSeating::Seat still = cat->seat();
    EXPECT_EQ(still.id, QStringLiteral("a"));
    EXPECT_EQ(still.since, Date{500});
    // A large cat measures 112 * 1.35 = 151.2 by 96 * 1.35 = 129.6, centred on the tile's middle
    // at (500, 450).
    EXPECT_EQ(still.frame, QRectF(500 - 75.6, 450 - 64.8, 151.2, 129.6));
    // The fake's tag (16, -4, 80, 18) round (56, 48), scaled by 1.35.
    EXPECT_NEAR(still.tag.left(), 500 - 40 * 1.35, 1e-9);
    // -4 - 48 = -52 is the tag's offset from the cat's centre before scaling.
    EXPECT_NEAR(still.tag.top(), 450 - 52 * 1.35, 1e-9);
    EXPECT_NEAR(still.tag.width(), 108, 1e-9);
    EXPECT_EQ(still.motion, CatSeating::Motion::still());
    EXPECT_TRUE(still.arriving);

    cat->walk({900, 700}, 0.2);
    // While the start delay runs, the seat says that the cat is getting up, not yet walking.
    EXPECT_EQ(cat->seat().motion, CatSeating::Motion::gettingUp());
    tick(*cat, 0.1);
    tick(*cat, 0.1);
    // Two ticks use up the delay of 0.2 s; by the third the walk has begun.
    tick(*cat, 0.1);
    ASSERT_TRUE(cat->walkingSince());
    // No tick follows, so the walking time in the seat must come from the clock.
    time.advance(0.25);
    EXPECT_EQ(cat->seat().motion.kind, CatSeating::Motion::Kind::walking);
    EXPECT_NEAR(cat->seat().motion.walkingFor, time.now().seconds - *cat->walkingSince(), 1e-9);
}

TEST_F(CatTest, OpensItsSessionOnlyWhileTracked)
{
    test::ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    code->sessions = {test::session(u"a", SessionStatus::waiting)};
    auto tracked = h.makeModel();
    tracked->refresh();
    // Has to come before make(), which copies the pointer into the services.
    model = tracked.get();

    // The model tracks no session with this id, so opening it must do nothing.
    make(QRectF(0, 0, 200, 100), std::nullopt, 0.5, CatSize::medium, QStringLiteral("gone"))
        ->open();
    EXPECT_TRUE(code->focused.empty());
    make(QRectF(0, 0, 200, 100))->open();
    ASSERT_EQ(code->focused.size(), 1u);
    EXPECT_EQ(code->focused[0].id, QStringLiteral("a"));
}

TEST_F(CatTest, WalkOrdersNearbyOrDuringTheDelay)
{
    auto cat = make(QRectF(400, 400, 200, 100));
    // Less than 2 points away: the cat stays put without a target, yet the order counts as its
    // placing.
    cat->walk(cat->position() + QPointF(1.5, 1), 0.5);
    EXPECT_FALSE(cat->needsPlacing());
    EXPECT_FALSE(cat->target());

    cat->walk({900, 700}, 0.5);
    EXPECT_EQ(cat->target(), QPointF(900, 700));
    EXPECT_DOUBLE_EQ(cat->delay(), 0.5);
    tick(*cat, 0.2);
    // The goal is replaced, but the new delay of 3 s is ignored: 0.5 - 0.2 leaves 0.3 s to wait.
    cat->walk({950, 650}, 3);
    EXPECT_EQ(cat->target(), QPointF(950, 650));
    EXPECT_DOUBLE_EQ(cat->delay(), 0.3); // keeps running, not restarted
    EXPECT_FALSE(cat->walkingSince());
}

TEST_F(CatTest, StartDelayIsShortInTheIcon)
{
    auto cat = make(std::nullopt, QRectF(1000, 500, 22, 22));
    cat->walk({600, 400}, 1.2);
    // The 1.2 s asked for are cut to 0.2 s.
    EXPECT_DOUBLE_EQ(cat->delay(), 0.2);
}

TEST_F(CatTest, PlannedWalkPlaysAndArrives)
{
    auto cat = make(QRectF(400, 400, 200, 100));
    ASSERT_EQ(rig->attached.size(), 1u);
    int walking = 0;
    QObject::connect(cat.get(), &Cat::isWalkingChanged, [&] { ++walking; });
    const QPointF goal(1200, 800);
    cat->walk(goal, 0);
    tick(*cat);
    ASSERT_TRUE(cat->plan());
    EXPECT_TRUE(cat->isWalking());
    EXPECT_EQ(cat->pose(), Cat::Pose::standing);
    EXPECT_EQ(cat->facing(), Cat::Facing::right);
    ASSERT_EQ(rig->plays.size(), 1u);
    // One window covers the whole way, so a single play spans all samples of the plan.
    EXPECT_EQ(rig->plays[0].range.last, static_cast<qsizetype>(cat->plan()->samples.size()) - 1);
    EXPECT_EQ(rig->plays[0].elapsed, 0);

    walkToTheEnd(*cat);
    time.advance(0.1);
    EXPECT_FALSE(cat->plan());
    EXPECT_FALSE(cat->target());
    EXPECT_EQ(cat->position(), goal);
    EXPECT_FALSE(cat->isWalking());
    EXPECT_FALSE(cat->isArriving());
    EXPECT_EQ(cat->pose(), Cat::Pose::sitting);
    EXPECT_FALSE(cat->pounced());
    // After arriving the next blink comes sooner than in ordinary idling, within 1 to 3 s.
    EXPECT_GE(cat->blinkIn(), 1);
    EXPECT_LT(cat->blinkIn(), 3);
    // One change when the walk begins and one when it ends, none in between.
    EXPECT_EQ(walking, 2);
    EXPECT_EQ(rig->calls.last(), QStringLiteral("refresh"));
    // The rig gets the layer's corner, half of the 112 by 96 frame away from the cat's centre.
    EXPECT_EQ(rig->position, QPointF(1200 - 56, 800 - 48));
}

TEST_F(CatTest, PlanAcrossTwoScreensMovesBetweenWindows)
{
    fields = test::FakeCatFields({screen, QRectF(1920, 0, 1280, 1024)});
    auto cat = make(QRectF(1700, 400, 200, 100));
    cat->walk({2300, 450}, 0);
    tick(*cat);
    ASSERT_TRUE(cat->plan());
    ASSERT_EQ(cat->parts().size(), 2u);
    // Both parts share the sample at the border, so no gap opens between the windows.
    EXPECT_EQ(cat->parts()[0].range.last, cat->parts()[1].range.first);
    // The second part is played when its time comes, not along with the first.
    ASSERT_EQ(rig->plays.size(), 1u);
    EXPECT_EQ(rig->plays[0].field, fields.fields[0].get());

    walkToTheEnd(*cat);
    time.advance(0.1);
    ASSERT_EQ(rig->plays.size(), 2u);
    EXPECT_EQ(rig->plays[1].field, fields.fields[1].get());
    EXPECT_EQ(rig->plays[1].origin, QPointF(1920, 0));
    EXPECT_EQ(cat->field(), fields.fields[1]);
    // Its layer sits in the second window's coordinates.
    EXPECT_EQ(rig->position, QPointF(2300 - 56 - 1920, 450 - 48));
}

TEST_F(CatTest, OrderNearThePlansGoalKeepsIt)
{
    auto cat = make(QRectF(400, 400, 200, 100));
    const QPointF goal(1200, 800);
    cat->walk(goal, 0);
    tick(*cat);
    // A second tick takes the clock past the plan's start, so a replan gets a later start and
    // finds the cat in motion.
    tick(*cat);
    const double started = cat->planStarted();
    // About 22 points from the old goal: the running plan is kept, and the cat ends at the old
    // goal, not the new one.
    cat->walk(goal + QPointF(20, 10), 0);
    EXPECT_EQ(cat->planStarted(), started);
    EXPECT_EQ(cat->plan()->samples.back().point, goal);

    cat->walk(goal + QPointF(0, -100), 0);
    ASSERT_TRUE(cat->plan());
    EXPECT_NE(cat->planStarted(), started);
    EXPECT_EQ(cat->plan()->samples.back().point, goal + QPointF(0, -100));
    EXPECT_TRUE(cat->pounced()); // a redirected walk makes no pounce
    // The new plan takes over the current speed, so the cat does not halt at the turn.
    EXPECT_GT(cat->plan()->samples.front().speed, 0);
}

TEST_F(CatTest, BrakingStopsWhereThePlansDecelerationWould)
{
    auto cat = make(QRectF(100, 400, 200, 100), std::nullopt, 1);
    cat->walk({1800, 450}, 0);
    tick(*cat);
    for (int i = 0; i < 60; ++i)
        tick(*cat);
    // A copy, because brake() replaces the plan. The sample gives place and speed at the moment of
    // braking.
    const WalkPlan before = *cat->plan();
    const WalkPlan::Sample s0 = before.sample(time.now().seconds - cat->planStarted());
    ASSERT_NEAR(s0.speed, 330, 1e-9); // full speed at energy 1
    EXPECT_TRUE(cat->brake());
    EXPECT_TRUE(cat->isBraking());
    EXPECT_FALSE(cat->brake()); // once
    ASSERT_TRUE(cat->plan());
    const QPointF stop = cat->plan()->samples.back().point;
    // Stopping from speed v takes v * v / (2 * 2400) points, here about 22.7.
    EXPECT_NEAR(distance(stop, s0.point), 330 * 330 / 4800.0, 1e-6);
    EXPECT_GT(stop.x(), s0.point.x());
    // A braking cat must not pounce, as it has no goal to land on.
    for (const WalkPlan::Sample& s : cat->plan()->samples)
        EXPECT_NE(s.hopHeight, WalkPlan::pounceHeight);

    // Redirected to just ahead at full speed, it stops at the goal, not beyond.
    cat->walk({1800, 450}, 0);
    for (int i = 0; i < 30; ++i)
        tick(*cat);
    // Braking from full speed would take about 22.7 points, more than the 10 left, so the goal
    // limits the way to the stop.
    const QPointF ahead = cat->position() + QPointF(10, 0);
    cat->walk(ahead, 0);
    ASSERT_GT(cat->plan()->samples.front().speed, 200);
    ASSERT_TRUE(cat->brake());
    EXPECT_EQ(cat->plan()->samples.back().point, ahead);
}

TEST_F(CatTest, SteppedWalkWithoutAWindow)
{
    // Without a field there is no window to play a plan in, so the cat moves by steps.
    fields = test::FakeCatFields();
    auto walker = make(QRectF(400, 400, 200, 100));
    // The block spans the screen's full height from x = 700 to 1100, so the cat has to cross both
    // borders.
    walker->setObstacles({QRectF(700, 0, 400, 1080)});
    walker->walk({1000, 450}, 0);
    tick(*walker, 0.05);
    EXPECT_FALSE(walker->plan());
    EXPECT_TRUE(walker->isStepping());
    EXPECT_TRUE(walker->walkingSince());

    // A second order changes the goal at once, with no new delay.
    walker->walk({1400, 450}, 5);
    EXPECT_EQ(walker->target(), QPointF(1400, 450));
    EXPECT_EQ(walker->delay(), 0);

    std::vector<double> heights;
    std::optional<double> last;
    for (int i = 0; i < 400 && walker->target(); ++i) {
        tick(*walker, 0.05);
        // A hop counts as new when none was under way or when its progress has dropped below the
        // last value; the latter catches two hops without a tick between them.
        if (walker->hop() && (!last || *walker->hop() < *last))
            heights.push_back(walker->hopHeight());
        last = walker->hop();
    }
    EXPECT_EQ(walker->position(), QPointF(1400, 450));
    EXPECT_EQ(walker->pose(), Cat::Pose::sitting);
    EXPECT_FALSE(walker->isArriving());
    // Over the border at 700, over the one at 1100, then the pounce near the goal.
    EXPECT_EQ(heights, (std::vector<double>{30, 30, 12}));
}

TEST_F(CatTest, SteppedBrakeStopsOnTheSpot)
{
    fields = test::FakeCatFields();
    auto cat = make(QRectF(400, 400, 200, 100));
    EXPECT_FALSE(cat->brake()); // nothing to stop
    cat->walk({1500, 450}, 0);
    tick(*cat, 0.05);
    tick(*cat, 0.05);
    ASSERT_TRUE(cat->brake());
    // The goal is moved to where the cat stands, and the next tick ends the walk there.
    EXPECT_EQ(cat->target(), cat->position());
    const QPointF at = cat->position();
    tick(*cat, 0.05);
    EXPECT_FALSE(cat->target());
    EXPECT_EQ(cat->position(), at);
}

TEST_F(CatTest, ReduceMotionJumpsAndFadesHome)
{
    reduceMotion = true;
    auto cat = make(QRectF(400, 400, 200, 100));
    // The delay of 0.5 s is ignored too: the cat is at its goal when the call returns.
    cat->walk({1200, 800}, 0.5);
    EXPECT_EQ(cat->position(), QPointF(1200, 800));
    EXPECT_FALSE(cat->target());
    EXPECT_FALSE(cat->isArriving());
    EXPECT_EQ(rig->position, QPointF(1200 - 56, 800 - 48));
    EXPECT_TRUE(rig->plays.empty());

    // A walk already playing when reduce motion comes on ends where the cat is and jumps.
    reduceMotion = false;
    auto walker = make(QRectF(400, 400, 200, 100));
    walker->walk({1200, 800}, 0);
    tick(*walker);
    tick(*walker);
    ASSERT_TRUE(walker->plan());
    reduceMotion = true;
    walker->walk({300, 900}, 0);
    EXPECT_FALSE(walker->plan());
    EXPECT_EQ(walker->position(), QPointF(300, 900));
    EXPECT_FALSE(walker->isWalking());

    int done = 0;
    walker->goHome(QRectF(0, 0, 200, 100), std::nullopt, [&] { ++done; });
    // The callback has already run when goHome returns; with reduced motion there is no walk to
    // wait for.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(rig->calls.last(), QStringLiteral("disappear"));
}

TEST_F(CatTest, GoingHomeWithNowhereToGoFadesAtOnce)
{
    auto cat = make(QRectF(400, 400, 200, 100));
    int done = 0;
    cat->goHome(std::nullopt, std::nullopt, [&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(rig->count("disappear"), 1);
    // The cat has already gone, so a second order neither runs its callback nor makes the rig fade
    // again.
    cat->goHome(QRectF(0, 0, 200, 100), std::nullopt, [&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(rig->count("disappear"), 1);
}

TEST_F(CatTest, IntoTheIconAtOnceIntoATileAfterAPause)
{
    struct Row {
        bool intoTile;
        double pause;
    };
    // The icon is offered in both rows; a tile, where there is one, takes precedence.
    for (const Row r : {Row{true, 0.5}, Row{false, 0}}) {
        auto cat = make(QRectF(400, 400, 200, 100));
        cat->walk({900, 700}, 0);
        tick(*cat);
        const QRectF tile(100, 100, 240, 80);
        const QRectF icon(1700, 1056, 22, 22);
        int done = 0;
        const auto doneOnce = [&done] { ++done; };
        cat->goHome(r.intoTile ? std::optional(tile) : std::nullopt, icon, doneOnce);
        EXPECT_TRUE(cat->isGoingHome());
        EXPECT_EQ(cat->intoIcon(), !r.intoTile);
        EXPECT_EQ(cat->home(), r.intoTile ? tile.center() : icon.center());
        EXPECT_FALSE(cat->isPetted());
        EXPECT_EQ(rig->count("cheer"), 1); // redirected: the new plan starts with the heart

        // Walk orders no longer apply.
        cat->walk({900, 700}, 0);
        // The plan still ends at home, although another goal was ordered.
        EXPECT_EQ(cat->plan()->samples.back().point, *cat->home());
        // Faster on the way home.
        for (const WalkPlan::Sample& s : cat->plan()->samples)
            EXPECT_LE(s.speed, 260 * 1.25 + 1e-9);

        walkToTheEnd(*cat);
        // Noted when the target is cleared. The fine steps below then measure the pause until the
        // callback to within 0.1 s.
        const double arrived = time.now().seconds;
        for (int i = 0; i < 100 && !done; ++i)
            time.advance(0.01);
        EXPECT_EQ(done, 1);
        EXPECT_NEAR(time.now().seconds - arrived, r.pause, 0.1);
        EXPECT_EQ(rig->calls.last(), QStringLiteral("disappear"));
        EXPECT_TRUE(cat->isArriving()); // never reached a seat
        EXPECT_EQ(time.pending(), 0);
    }
}

TEST_F(CatTest, SizeChangeDuringAWalkReplansInTheNewSize)
{
    auto cat = make(QRectF(100, 400, 200, 100));
    cat->walk({1500, 450}, 0);
    tick(*cat);
    tick(*cat);
    const double started = cat->planStarted();
    // Only the clock moves here, so the new plan has to start from the time of the resize, not
    // from the last tick.
    time.advance(0.2);
    cat->resize(CatSize::large);
    EXPECT_EQ(cat->size(), CatSize::large);
    ASSERT_TRUE(cat->plan());
    EXPECT_GT(cat->planStarted(), started);
    EXPECT_EQ(cat->plan()->samples.back().point, QPointF(1500, 450));
}

TEST_F(CatTest, TimersEndWithTheCat)
{
    auto cat = make(QRectF(100, 400, 200, 100));
    // 4 s exceed the first blink wait of 2.5 s and just use up the swish wait of 4 s, so both set
    // timers.
    cat->advance(4, 0); // a blink and a swish under way
    cat->walk({1500, 450}, 0);
    tick(*cat);
    EXPECT_GT(time.pending(), 0);
    cat.reset();
    EXPECT_EQ(time.pending(), 0);
    // A timer that outlived the cat would now call into a destroyed object.
    time.advance(40);
}

TEST_F(CatTest, SpotIsInTheWindowRoundedToWholePoints)
{
    fields = test::FakeCatFields({screen, QRectF(-1280, 0, 1280, 1024)});
    auto cat = make(QRectF(100, 100, 200, 100));
    // The corner lies half a frame from the centre: 100.5 - 56 = 44.5 becomes 45, and 48.5 - 48 =
    // 0.5 becomes 1.
    EXPECT_EQ(cat->spot({100.5, 48.5}), QPointF(45, 1)); // halves away from zero
    // Below zero, -0.5 becomes -1 rather than 0.
    EXPECT_EQ(cat->spot({55.5, 47.4}), QPointF(-1, -1));
    cat->walk({-600, 300}, 0);
    tick(*cat);
    walkToTheEnd(*cat);
    time.advance(0.1);
    EXPECT_EQ(cat->field(), fields.fields[1]);
    EXPECT_EQ(cat->spot({-600.5, 300}), QPointF(624, 252)); // 623.5 in the second window
    EXPECT_EQ(rig->position, QPointF(-600 - 56 + 1280, 300 - 48));
}

TEST_F(CatTest, WalkingOutOfTheIconGrowsAndAppliesAWaitingSize)
{
    const QRectF icon(1700, 1056, 22, 22);
    struct Row {
        QPointF to;
        bool grows; // still within the icon's reach when the walk ends
    };
    // The first goal is about 108 points from the icon's centre, inside the reach of 160, so the
    // cat is still shrunk on arrival and has to grow. The second is about 340 away, where it
    // already has full size.
    for (const Row r : {Row{icon.center() + QPointF(-90, -60), true}, Row{{1500, 800}, false}}) {
        auto cat = make(std::nullopt, icon);
        cat->resize(CatSize::small);
        cat->walk(r.to, 0.5);
        tick(*cat, 0.1);
        tick(*cat, 0.1);
        tick(*cat, 0.1); // the delay is cut to 0.2 s in the icon
        ASSERT_TRUE(cat->plan());
        walkToTheEnd(*cat);
        time.advance(0.1);
        EXPECT_FALSE(cat->source());
        EXPECT_EQ(cat->size(), CatSize::small);
        EXPECT_EQ(rig->calls.filter("grow").size(), r.grows ? 1 : 0);
        EXPECT_FALSE(cat->isArriving());
    }
}

TEST_F(CatTest, RedirectingMidHopKeepsTheHopSpacing)
{
    auto cat = make(QRectF(100, 400, 200, 100));
    cat->walk({260, 450}, 0); // 60 pt: the pounce comes within a few steps
    tick(*cat);
    // The plan was made in the tick just before, so times counted from here match times within the
    // plan.
    const double started = time.now().seconds;
    std::optional<double> hopAt;
    for (int i = 0; i < 30 && !hopAt; ++i) {
        tick(*cat);
        const WalkPlan::Sample s = cat->plan()->sample(time.now().seconds - cat->planStarted());
        // Looks for a moment well inside the pounce, so that the redirect below has a hop to carry
        // on.
        if (s.hop && *s.hop > 0.3)
            hopAt = time.now().seconds;
    }
    ASSERT_TRUE(hopAt);
    const std::optional<double> begun = cat->plan()->lastHop(*hopAt - started);
    ASSERT_TRUE(begun);
    // Redirected mid-hop: the new plan goes on with the hop and starts no new one until 0.7 s
    // after it began, though a border lies right ahead.
    cat->setObstacles({QRectF(300, 0, 400, 1080)});
    cat->walk({900, 450}, 0);
    ASSERT_TRUE(cat->plan());
    const WalkPlan& plan = *cat->plan();
    ASSERT_TRUE(plan.samples.front().hop);
    EXPECT_EQ(plan.samples.front().hopHeight, WalkPlan::pounceHeight);
    // How old the running hop is when the new plan starts. Added to a start time within the new
    // plan, it gives the gap between both hops.
    const double sinceBegun = *hopAt - started - *begun;
    std::optional<double> next;
    for (const WalkPlan::Sample& s : plan.samples) {
        // The height tells a border hop from the rest of the carried-over pounce.
        if (s.hop && s.hopHeight == WalkPlan::edgeHopHeight) {
            // The first sample found may lie inside the hop, so its progress times the hop's
            // duration is taken off to get back to the start.
            next = s.time - *s.hop * WalkPlan::hopDuration(s.hopHeight);
            break;
        }
    }
    ASSERT_TRUE(next);
    // For example, if the old hop was 0.1 s old at the redirect, the next may start 0.6 s into the
    // new plan at the earliest.
    EXPECT_GT(*next + sinceBegun, 0.7 - 1e-9);
}
