/*
 * Drives the seating of cats round a pointer with scripted steps and compares each decision with
 * the expected walks, reason and holds. A seating remembers its anchor, leash, places and gaps
 * from one decide() call to the next, so the steps of a script depend on their order and on rising
 * times. The cats do not move by themselves: each step states where they are and what they are
 * doing, as if the earlier walks had been carried out. Separate tables check the measures, spots,
 * room and pointer tests that need no history.
 */
#include "core/cats/CatSeating.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace purrlot;

using Seat = CatSeating::Seat;
using Motion = CatSeating::Motion;
using Move = CatSeating::Move;
using Walk = CatSeating::Walk;
using Reason = CatSeating::Reason;
using Hold = CatSeating::Hold;

namespace purrlot {

// Readable failures: a move as its walks, reason and holds.
void PrintTo(const CatSeating::Move& move, std::ostream* out)
{
    *out << "{walks:";
    // GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace
    // that encloses Move. In the unnamed namespace below it would not be found for this type.
    for (const Walk& walk : move.walks)
        *out << " " << walk.id.toStdString() << "@" << walk.place << "(" << walk.to.x() << ", "
             << walk.to.y() << ")";
    *out << "; reason: ";
    if (move.reason)
        *out << int(move.reason->kind) << " d=" << move.reason->distance
             << " leash=" << move.reason->leash;
    else
        *out << "none";
    *out << "; holds:";
    for (auto it = move.holds.cbegin(); it != move.holds.cend(); ++it)
        *out << " " << it.key().toStdString() << "=" << int(it.value());
    *out << "}";
}

} // namespace purrlot

namespace {

// A visible frame with y growing upward, under a menu bar: 1440 × 900 from the origin.
const QRectF wide(0, 0, 1440, 900);

// A cat's body box of 84 × 66 centred on where it is, its name tag hanging below.
Seat cat(const char* id, double since, QPointF at, Motion motion = Motion::still(),
         bool arriving = false)
{
    // With y growing upward, the rectangle's y() is its lower edge on screen, so subtracting from
    // it goes down. For a cat at (800, 450) the body starts at 417 and the tag spans 397 to 413,
    // which leaves a gap of 4 between them.
    const QRectF frame(at.x() - 42, at.y() - 33, 84, 66);
    const QRectF tag(at.x() - 35, frame.y() - 20, 70, 16);
    return Seat{QString::fromLatin1(id), Date{since}, frame, tag, motion, arriving};
}

// A cat that still has to be given a place: it is marked as arriving and stands still in a corner
// far from the pointers used in the scripts.
Seat newcomer(const char* id, double since)
{
    return cat(id, since, QPointF(100, 800), Motion::still(), true);
}

Walk walk(const char* id, int place, QPointF to)
{
    return Walk{QString::fromLatin1(id), place, to};
}

struct Step {
    const char* what;
    double now;
    QPointF pointer;
    std::vector<Seat> seats;
    Move expected;
    int screenCalls = -1; // how often the seating may ask for the screen; -1: not checked
};

// Runs the steps in order on one seating, each against the same screen.
void run(CatSeating& seating, const std::vector<Step>& steps, const QRectF& screen = wide)
{
    // The seating is passed by reference and keeps its state afterwards, so a script may be split
    // over several calls with checks in between. A step that fails does not stop the ones after
    // it, so one wrong decision can make later steps fail as well.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        int calls = 0;
        // The screen is handed over as a callback, which lets a step check whether it was asked
        // for at all. Steps that expect 0 calls are those where the decision is reached without
        // working out any spots.
        const Move move = seating.decide(step.pointer, step.now, step.seats, [&](QPointF) {
            ++calls;
            return screen;
        });
        EXPECT_EQ(move, step.expected);
        if (step.screenCalls >= 0) {
            EXPECT_EQ(calls, step.screenCalls);
        }
    }
}

// A comes out round a pointer resting at (700, 450), B joins a second later: where the
// scripts below start.
std::vector<Step> twoCatsOut(double sinceA, double sinceB)
{
    // The spots are the pointer plus the medium offsets: place 0 is at (700 + 67.2, 450 − 78) and
    // place 1 at (700 − 67.2, 450 − 68). The last step is at time 1, so steps that follow this
    // script must use later times.
    return {
        {"first out",
         0,
         {700, 450},
         {newcomer("A", sinceA)},
         {{walk("A", 0, {767.2, 372})}, Reason::firstOut(), {}}},
        {"B joins",
         1,
         {700, 450},
         {cat("A", sinceA, {767.2, 372}), newcomer("B", sinceB)},
         {{walk("B", 1, {632.8, 382})}, Reason::newcomer(), {}}},
    };
}

} // namespace

TEST(CatSeating, MeasuresScaleWithTheSize)
{
    struct Row {
        CatSize size;
        QSizeF footprint;
        double beside, belowTag, lingerWithin, keepUpAfter, followAfter, feet, belowMenuBar;
    };
    // The small and large rows are the medium one times the size's scale, 0.75 or 1.35. The leash
    // of 90, for example, becomes 67.5 and 121.5.
    const Row rows[] = {
        {CatSize::small, {84, 72}, 12, 33, 18, 22.5, 67.5, 15, 9},
        {CatSize::medium, {112, 96}, 16, 44, 24, 30, 90, 20, 12},
        {CatSize::large, {151.2, 129.6}, 21.6, 59.4, 32.4, 40.5, 121.5, 27, 16.2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(toString(r.size).toStdString());
        const CatSeating::Measures m(r.size);
        EXPECT_EQ(m.footprint, r.footprint);
        EXPECT_DOUBLE_EQ(m.beside, r.beside);
        EXPECT_DOUBLE_EQ(m.belowTag, r.belowTag);
        EXPECT_DOUBLE_EQ(m.lingerWithin, r.lingerWithin);
        EXPECT_DOUBLE_EQ(m.keepUpAfter, r.keepUpAfter);
        EXPECT_DOUBLE_EQ(m.followAfter, r.followAfter);
        EXPECT_DOUBLE_EQ(m.feet, r.feet);
        EXPECT_DOUBLE_EQ(m.belowMenuBar, r.belowMenuBar);
    }
}

TEST(CatSeating, PlacesRoundThePointer)
{
    struct Row {
        const char* what;
        QRectF screen;
        QPointF pointer;
        CatSize size;
        int place;
        QPointF spot;
    };
    const QPointF mid(720, 450);
    const QPointF right(1320, 450);    // 120 pt from the right edge
    const QPointF notRight(1310, 450); // 130 pt: place 0 still fits on the right
    // Place 0 hangs 78 below the pointer. At 130 above the bottom that row no longer fits and
    // moves above the pointer, to 228, with the second row higher still. At 140 it stays below, at
    // 140 − 78 = 62.
    const QPointF low(720, 130);       // less than 138 pt above the bottom
    const QPointF lowEnough(720, 140);
    const QPointF high(720, 750); // in the top 158 pt, with room below
    const QPointF left(50, 450);
    // In the open, even places go right and odd ones left, with 0 and 1 below the pointer and 2
    // and 3 above. Place 0 is 0.6 of a footprint across (67.2 of 112), and places 4 and 5 lie a
    // whole footprint further out. Near the right edge place 0 would reach 1320 + 67.2 + 56 =
    // 1443.2, beyond 1440, so it turns left to 1252.8 and place 1 takes the next column at 1140.8.
    const Row rows[] = {
        {"middle 0", wide, mid, CatSize::medium, 0, {787.2, 372}},
        {"middle 1", wide, mid, CatSize::medium, 1, {652.8, 382}},
        {"middle 2", wide, mid, CatSize::medium, 2, {787.2, 560}},
        {"middle 3", wide, mid, CatSize::medium, 3, {652.8, 542}},
        {"middle 4", wide, mid, CatSize::medium, 4, {899.2, 360}},
        {"middle 5", wide, mid, CatSize::medium, 5, {540.8, 378}},
        {"a negative place is place 0", wide, mid, CatSize::medium, -3, {787.2, 372}},
        {"right edge 0", wide, right, CatSize::medium, 0, {1252.8, 372}},
        {"right edge 1", wide, right, CatSize::medium, 1, {1140.8, 382}},
        {"right edge 2", wide, right, CatSize::medium, 2, {1252.8, 560}},
        {"near the right edge 0", wide, notRight, CatSize::medium, 0, {1377.2, 372}},
        {"left edge 1 flows right", wide, left, CatSize::medium, 1, {229.2, 382}},
        {"bottom edge 0", wide, low, CatSize::medium, 0, {787.2, 228}},
        {"bottom edge 1", wide, low, CatSize::medium, 1, {652.8, 218}},
        {"bottom edge 2", wide, low, CatSize::medium, 2, {787.2, 360}},
        {"bottom edge 3", wide, low, CatSize::medium, 3, {652.8, 342}},
        {"just room below 0", wide, lowEnough, CatSize::medium, 0, {787.2, 62}},
        {"just room below 2", wide, lowEnough, CatSize::medium, 2, {787.2, 250}},
        {"top: both rows below 0", wide, high, CatSize::medium, 0, {787.2, 672}},
        {"top: both rows below 2", wide, high, CatSize::medium, 2, {787.2, 540}},
        {"top: both rows below 3", wide, high, CatSize::medium, 3, {652.8, 558}},
        {"small middle 0", wide, mid, CatSize::small, 0, {770.4, 391.5}},
        {"large middle 0", wide, mid, CatSize::large, 0, {810.72, 344.7}},
        {"large middle 3", wide, mid, CatSize::large, 3, {629.28, 574.2}},
        // A screen left of and below the first one: origins are negative.
        {"negative origin 0",
         QRectF(-1280, -300, 1280, 1024),
         QPointF(-100, 0),
         CatSize::medium,
         0,
         {-167.2, -78}},
        {"negative origin 1",
         QRectF(-1280, -300, 1280, 1024),
         QPointF(-100, 0),
         CatSize::medium,
         1,
         {-279.2, -68}},
        // Narrower than a cat: clamped to the left edge's bound, then the right edge's.
        {"narrow screen", QRectF(0, 0, 100, 300), QPointF(50, 150), CatSize::medium, 0, {44, 72}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const QPointF spot = CatSeating::spot(r.place, r.pointer, r.screen, r.size);
        EXPECT_NEAR(spot.x(), r.spot.x(), 1e-9);
        EXPECT_NEAR(spot.y(), r.spot.y(), 1e-9);
    }
}

TEST(CatSeating, RoomAcrossAScreen)
{
    struct Row {
        double width;
        CatSize size;
        int room;
    };
    // The result is at least 1, even for an empty or negative width, and at most 64, however wide
    // the screen. The first step up lies between 358 and 359 for medium and between 268 and 269
    // for small, which fits 3.2 footprints: 358.4 and 268.8.
    const Row rows[] = {
        {0, CatSize::medium, 1},     {-50, CatSize::medium, 1},   {358, CatSize::medium, 1},
        {359, CatSize::medium, 3},   {470, CatSize::medium, 3},   {471, CatSize::medium, 4},
        {1440, CatSize::medium, 20}, {3000, CatSize::medium, 48}, {3830, CatSize::medium, 63},
        {3831, CatSize::medium, 64}, {1e12, CatSize::medium, 64}, {268, CatSize::small, 1},
        {269, CatSize::small, 3},    {1440, CatSize::small, 28},  {1440, CatSize::large, 15},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(CatSeating::room(r.width, r.size), r.room)
            << r.width << " " << toString(r.size).toStdString();
    }
}

TEST(CatSeating, WhetherThePointerIsOnACat)
{
    // A body box 758..842 × 417..483 round (800, 450); its tag 765..835 × 397..413.
    const Seat seat = cat("a", 1, QPointF(800, 450));
    const std::optional<QPointF> above(QPointF(800, 600)); // the cat sits below the anchor
    const std::optional<QPointF> belowIt(QPointF(800, 300));
    struct Row {
        const char* what;
        QPointF pointer;
        std::optional<QPointF> anchor;
        bool near;
    };
    // The margin round the body is 16, so its left limit is 758 − 16 = 742, and a pointer exactly
    // on it counts. Below the cat the zone ends at 417 − 16 − 44 = 357, with 356 already outside.
    // That lower zone counts when the cat sits below the anchor or there is no anchor, but not
    // when the cat sits above it.
    const Row rows[] = {
        {"on the body", {800, 450}, above, true},
        {"in the margin", {757 - 15, 450}, above, true},
        {"past the margin", {757 - 17, 450}, above, false},
        {"below the tag, cat below the anchor", {800, 417 - 16 - 44}, above, true},
        {"too far below the tag", {800, 417 - 16 - 45}, above, false},
        {"beside the tag zone", {835 + 17, 380}, above, false},
        {"below the tag, cat above the anchor", {800, 380}, belowIt, false},
        {"below the tag, no anchor", {800, 380}, std::nullopt, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CatSeating::isNear(r.pointer, seat, r.anchor, CatSize::medium), r.near) << r.what;
}

TEST(CatSeating, WhetherTheCatsAreFollowing)
{
    struct Row {
        const char* what;
        std::vector<Seat> seats;
        bool following;
    };
    const QPointF at(500, 500);
    // Seated cats decide: if one of them walks or gets up, the group is following, and a walking
    // newcomer among them changes nothing. Newcomers count only when no seated cat is there. The
    // answer matters below, because cats that are following have a leash of 30 instead of 90.
    const Row rows[] = {
        {"nobody", {}, false},
        {"all still", {cat("a", 1, at), cat("b", 2, at)}, false},
        {"a seated cat walks", {cat("a", 1, at, Motion::walking(1)), cat("b", 2, at)}, true},
        {"a seated cat gets up", {cat("a", 1, at, Motion::gettingUp())}, true},
        {"only a newcomer walks among seated cats",
         {cat("a", 1, at), cat("b", 2, at, Motion::walking(1), true)},
         false},
        {"only newcomers, walking",
         {cat("a", 1, at, Motion::walking(1), true), cat("b", 2, at, Motion::still(), true)},
         true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CatSeating::isFollowing(r.seats), r.following) << r.what;
}

// One pointer's story with two cats: the first comes out, a second joins, the pointer wanders
// on the leash, the second goes home and leaves a gap, the pointer walks off and the first
// follows, keeps up, is braked by the pointer landing on it, and a newcomer joins.
TEST(CatSeating, PointerTimeline)
{
    CatSeating seating(CatSize::medium);
    // Distances are measured from where the leash starts, which need not be the anchor. The gap
    // step is hypot(80, 70), about 106, from the anchor and so beyond 90, yet nobody moves and the
    // leash restarts at (620, 380). The follow to (520, 380) is then measured from there as 100.
    // In the last step B is placed round the anchor (560, 380), not the pointer at (560, 400),
    // which gives (492.8, 312) and matches the spot A already holds.
    const std::vector<Step> steps = {
        {"the first cat comes out round the pointer",
         0,
         {700, 450},
         {newcomer("A", 100)},
         {{walk("A", 0, {767.2, 372})}, Reason::firstOut(), {}},
         1},
        {"a second joins while the first is on its way",
         0.5,
         {700, 450},
         {cat("A", 100, {760, 380}, Motion::walking(0.5), true), newcomer("B", 200)},
         {{walk("B", 1, {632.8, 382})}, Reason::newcomer(), {}},
         1},
        {"the pointer wanders within the leash",
         2,
         {760, 450},
         {cat("A", 100, {767.2, 372}), cat("B", 200, {632.8, 382})},
         {},
         0},
        {"B goes home", 3, {760, 450}, {cat("A", 100, {767.2, 372})}, {}, 1},
        {"into B's gap, 106 pt from the anchor: nobody follows",
         3.5,
         {620, 380},
         {cat("A", 100, {767.2, 372})},
         {},
         1},
        {"the gap is gone; the leash starts where the pointer entered it",
         6.1,
         {620, 380},
         {cat("A", 100, {767.2, 372})},
         {},
         0},
        {"100 pt beyond the leash: A follows",
         6.5,
         {520, 380},
         {cat("A", 100, {767.2, 372})},
         {{walk("A", 0, {587.2, 302})}, Reason::pointerMoved(100, 90), {}},
         1},
        {"25 pt while A is under way: within the shorter leash",
         6.8,
         {545, 380},
         {cat("A", 100, {650, 340}, Motion::walking(0.3))},
         {},
         0},
        {"40 pt: A is re-routed",
         7.0,
         {560, 380},
         {cat("A", 100, {630, 330}, Motion::walking(0.5))},
         {{walk("A", 0, {627.2, 302})}, Reason::pointerMoved(40, 30), {}},
         1},
        {"the pointer lands on A, just re-routed: it brakes, nobody follows",
         7.1,
         {615, 330},
         {cat("A", 100, {620, 320}, Motion::walking(0.1))},
         {{}, std::nullopt, {{QStringLiteral("A"), Hold::brake}}},
         0},
        {"off the cat, a newcomer sits beside A, who stays",
         8,
         {560, 400},
         {cat("A", 100, {627.2, 302}), newcomer("B", 200)},
         {{walk("B", 1, {492.8, 312})}, Reason::newcomer(), {}},
         1},
    };
    // The script is cut where the state between two steps is of interest. The slices must stay in
    // order and together cover the whole list, so a step added in the middle means shifting these
    // offsets.
    run(seating, std::vector<Step>(steps.begin(), steps.begin() + 4));
    EXPECT_EQ(seating.gaps(), QSet<int>{1});
    run(seating, std::vector<Step>(steps.begin() + 4, steps.begin() + 5));
    EXPECT_EQ(seating.leashFrom(), QPointF(620, 380));
    run(seating, std::vector<Step>(steps.begin() + 5, steps.begin() + 10));
    EXPECT_TRUE(seating.gaps().isEmpty());
    EXPECT_EQ(seating.anchor(), QPointF(560, 380));
    EXPECT_EQ(seating.near(), QStringLiteral("A"));
    run(seating, std::vector<Step>(steps.begin() + 10, steps.end()));
    EXPECT_EQ(seating.near(), std::nullopt);
    EXPECT_EQ(seating.places(),
              (QHash<QString, int>{{QStringLiteral("A"), 0}, {QStringLiteral("B"), 1}}));
}

TEST(CatSeating, ThePointerComingToRestAfterAFollow)
{
    // A sits; B is still arriving when the pointer moves 100 pt right and both follow.
    std::vector<Step> setup = twoCatsOut(100, 200);
    // A is seated and still, and a walking newcomer such as B does not make the group a following
    // one, so the long leash of 90 applies and the move of 100 breaks it. B is sent to a new spot
    // although it never reached its first.
    setup.push_back(
        {"follow",
         1.1,
         {800, 450},
         {cat("A", 100, {767.2, 372}), cat("B", 200, {150, 760}, Motion::walking(0.1), true)},
         {{walk("A", 0, {867.2, 372}), walk("B", 1, {732.8, 382})},
          Reason::pointerMoved(100, 90),
          {}}});
    // A has arrived; B walks on toward its place round (800, 450).
    const auto arrivedA = [](double walked, QPointF b) {
        return std::vector<Seat>{cat("A", 100, {867.2, 372}),
                                 cat("B", 200, b, Motion::walking(walked), true)};
    };
    struct Row {
        const char* what;
        std::vector<Step> steps;
    };
    // These moves stay within the leash, so what counts is whether the pointer rests for 0.2 s on
    // a cat or where one is heading. B is bound for (732.8, 382), close enough to (770, 420) to be
    // covered, while (800, 480) is clear of both spots. The reported distance is from the last
    // anchor at (800, 450), such as 818 − 800 = 18 in the last row.
    const Row rows[] = {
        {"at rest where B is heading: re-seated round the pointer",
         {{"moves there", 2, {770, 420}, arrivedA(0.9, {400, 600}), {}},
          {"rested 0.2 s",
           2.2,
           {770, 420},
           arrivedA(1.1, {450, 560}),
           {{walk("A", 0, {837.2, 342}), walk("B", 1, {702.8, 352})},
            Reason::pointerStopped(std::hypot(30, 30)),
            {}}}}},
        {"at rest over empty desktop: the places stay",
         {{"moves there", 2, {800, 480}, arrivedA(0.9, {400, 600}), {}},
          {"rested 0.2 s", 2.2, {800, 480}, arrivedA(1.1, {450, 560}), {}},
          {"and later", 3, {800, 480}, arrivedA(1.9, {700, 400}), {}}}},
        {"a cat walks in under the resting pointer",
         {{"moves 15 pt",
           2,
           {815, 450},
           {cat("A", 100, {700, 420}, Motion::walking(0.9)), cat("B", 200, {400, 600})},
           {}},
          {"A passes under it",
           2.1,
           {815, 450},
           {cat("A", 100, {800, 440}, Motion::walking(1.0)), cat("B", 200, {400, 600})},
           {}},
          // Moving on a cat that was already under it does not count as landing on it.
          {"nudged along A",
           2.15,
           {818, 450},
           {cat("A", 100, {825, 430}, Motion::walking(1.05)), cat("B", 200, {400, 600})},
           {}},
          {"rested 0.2 s with A under it",
           2.35,
           {818, 450},
           {cat("A", 100, {830, 420}, Motion::walking(1.25)), cat("B", 200, {400, 600})},
           {{walk("A", 0, {885.2, 372}), walk("B", 1, {750.8, 382})},
            Reason::pointerStopped(18),
            {}}}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from a new seating and replays the setup, since its steps continue from
        // the follow at 1.1 and would otherwise inherit the anchor of the row before.
        CatSeating seating(CatSize::medium);
        run(seating, setup);
        run(seating, r.steps);
    }
}

TEST(CatSeating, ThePointerOnACatHoldsTheOthers)
{
    CatSeating seating(CatSize::medium);
    run(seating, {{"four cats out",
                   0,
                   {700, 450},
                   {newcomer("A", 1), newcomer("B", 2), newcomer("C", 3), newcomer("D", 4)},
                   {{walk("A", 0, {767.2, 372}), walk("B", 1, {632.8, 382}),
                     walk("C", 2, {767.2, 560}), walk("D", 3, {632.8, 542})},
                    Reason::firstOut(),
                    {}}}});
    // Seated A has just got up, B is about to, C has been walking a while, D is still arriving.
    const auto seats = [](QPointF a) {
        return std::vector<Seat>{cat("A", 1, a, Motion::walking(0.2)),
                                 cat("B", 2, {632.8, 382}, Motion::gettingUp()),
                                 cat("C", 3, {767.2, 560}, Motion::walking(0.6)),
                                 cat("D", 4, {632.8, 542}, Motion::walking(0.1), true)};
    };
    // Only seated cats that have barely set off are held. A has walked for 0.2 s and brakes, and B
    // has not left yet, so its getting up is cancelled. C has walked for 0.6 s and D is still
    // arriving, so both go on undisturbed.
    const QHash<QString, Hold> holds{{QStringLiteral("A"), Hold::brake},
                                     {QStringLiteral("B"), Hold::cancelGetUp}};
    // Far beyond the leash, but on a cat: no follow. Lingering there 0.2 s moves the leash, so
    // leaving the cat does not send everyone after the pointer.
    run(seating, {
                     {"not yet on it", 1, {700, 450}, seats({1000, 320}), {}},
                     {"onto A", 1.1, {990, 315}, seats({1000, 320}), {{}, std::nullopt, holds}, 0},
                     {"lingers", 1.35, {995, 318}, seats({1000, 320}), {{}, std::nullopt, holds}},
                 });
    EXPECT_EQ(seating.leashFrom(), QPointF(995, 318));
    // A has moved up to (1000, 420), so its zone now ends at 387 − 16 − 44 = 327 and the pointer
    // at 318 is off it. The cats are walking, so the leash is 30, and the pointer is 25 from (995,
    // 318). Measured from the old anchor at (700, 450) it would be far outside and the cats would
    // follow.
    run(seating, {{"off the cat", 1.5, {1020, 318}, seats({1000, 420}), {}}});
    EXPECT_EQ(seating.near(), std::nullopt);
}

TEST(CatSeating, NewcomersTakeFreePlacesAwayFromThePointerAndEachOther)
{
    struct Row {
        const char* what;
        QRectF screen;
        QPointF pointer;
        Move expected;
    };
    // Newcomers are served in turn, and each takes the lowest place whose spot, after clamping to
    // the screen, is clear of the pointer and of the cats placed before it. The bounds keep half a
    // footprint inside the edge: 150 − 56 = 94 across and 200 − 48 = 152 up.
    const Row rows[] = {
        {"a wide screen: the first places",
         wide,
         {700, 450},
         {{walk("B", 0, {767.2, 372}), walk("C", 1, {632.8, 382})}, Reason::firstOut(), {}}},
        // Clamped into 150 pt, places 0 and 1 overlap: C skips 1 for 2.
        {"a narrow screen: the second avoids the first",
         QRectF(0, 0, 150, 900),
         {75, 450},
         {{walk("B", 0, {94, 372}), walk("C", 2, {94, 560})}, Reason::firstOut(), {}}},
        // Clamped into 200 pt of height, places 0 to 3 are under the pointer.
        {"a short screen: places under the pointer are skipped",
         QRectF(0, 0, 1440, 200),
         {700, 100},
         {{walk("B", 4, {879.2, 152}), walk("C", 5, {520.8, 152})}, Reason::firstOut(), {}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CatSeating seating(CatSize::medium);
        run(seating, {{r.what, 0, r.pointer, {newcomer("B", 2), newcomer("C", 3)}, r.expected}},
            r.screen);
    }
}

TEST(CatSeating, ASizeChangeReseatsEveryoneThenTheStragglers)
{
    CatSeating seating(CatSize::medium);
    run(seating, twoCatsOut(1, 2));
    // Resizing only notes the change; the walks come with the next decide() call. The places stay
    // the same and the spots are worked out anew round the old anchor, so place 0 goes to (700 +
    // 90.72, 450 − 105.3).
    seating.resize(CatSize::large);
    EXPECT_EQ(seating.size(), CatSize::large);
    const QPointF a(790.72, 344.7);
    const QPointF b(609.28, 358.2);
    // The re-seating stays open until each cat has been seen at its spot. B stands at 612.58
    // instead of 609.28 and is sent again, but is left alone while it walks. Once both have
    // arrived it is closed, so the same offset of 3.3 then causes no walk.
    run(seating, {
                     {"everyone to the large spots",
                      2,
                      {700, 450},
                      {cat("A", 1, {767.2, 372}), cat("B", 2, {632.8, 382})},
                      {{walk("A", 0, a), walk("B", 1, b)}, Reason::resized(), {}},
                      1},
                     {"B stopped 3.3 pt short",
                      3,
                      {700, 450},
                      {cat("A", 1, a), cat("B", 2, {612.58, 358.2})},
                      {{walk("B", 1, b)}, Reason::resized(), {}}},
                     {"B walking",
                      3.5,
                      {700, 450},
                      {cat("A", 1, a), cat("B", 2, {612.58, 358.2}, Motion::walking(0.5))},
                      {}},
                     {"both at their spots", 4, {700, 450}, {cat("A", 1, a), cat("B", 2, b)}, {}},
                     {"done: a nudge no longer re-seats",
                      5,
                      {700, 450},
                      {cat("A", 1, a), cat("B", 2, {612.58, 358.2})},
                      {},
                      0},
                 });

    // Without cats out there is nothing to re-seat.
    CatSeating empty(CatSize::medium);
    // With nobody out, the resize leaves no re-seating pending: the next cat reports firstOut, not
    // resized, and gets the small offsets, 700 + 50.4 and 450 − 58.5.
    empty.resize(CatSize::small);
    run(empty, {{"first out at the new size",
                 0,
                 {700, 450},
                 {newcomer("A", 1)},
                 {{walk("A", 0, {750.4, 391.5})}, Reason::firstOut(), {}}}});
}

TEST(CatSeating, ACatLeavingFromUnderThePointerAndTheLastOneLeaving)
{
    CatSeating seating(CatSize::medium);
    run(seating, twoCatsOut(1, 2));
    // The pointer is hypot(60, 70), about 92, from the anchor and so just beyond the leash of 90,
    // but being on A it draws nobody. When A vanishes from under it the leash restarts at the
    // pointer, and B stays seated instead of following.
    run(seating,
        {
            {"pointer on A",
             2,
             {760, 380},
             {cat("A", 1, {767.2, 372}), cat("B", 2, {632.8, 382})},
             {}},
            {"A goes home from under it", 2.1, {760, 380}, {cat("B", 2, {632.8, 382})}, {}},
        });
    EXPECT_EQ(seating.leashFrom(), QPointF(760, 380));
    EXPECT_EQ(seating.gaps(), QSet<int>{0});
    run(seating, {{"and B", 3, {760, 380}, {}, {}, 0}});
    // Equality with a new seating of the same size shows that anchor, leash, gaps and places are
    // dropped together with the last cat, so the next one to come out is treated as the first.
    EXPECT_EQ(seating, CatSeating(CatSize::medium)) << "starts over";
}
