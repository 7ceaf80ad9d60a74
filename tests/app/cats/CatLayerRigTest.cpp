/*
 * Drives CatLayerRig with a hand-set clock and checks its timeline, its picture slots, its hit
 * test and the pixels CatRigPainter makes of it. A test shows a look or plays a walk, moves the
 * clock on, then reads present values (what is drawn at that moment) or model values (where a
 * layer rests once its animations are gone). The plain fixture gives the rig no cat and sets looks
 * by hand; the walk fixture builds a real one for the rig to read. Coordinates have y up, with the
 * ground point at (56, 48) of the rig's 112 × 132 points.
 */
#include "app/cats/CatLayerRig.h"

#include "app/cats/CatHitMask.h"
#include "app/cats/CatPictures.h"
#include "app/cats/CatRigPainter.h"
#include "core/board/StatePalette.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <set>

using namespace purrlot;

namespace {

using Layer = CatRigTimeline::Layer;

constexpr double pi = std::numbers::pi;

// The text fixes the coat through its fingerprint, so a test gets the same cat on each run. The
// size that came with the coat is then overwritten, because the expected positions below are
// worked out from a known size.
CatCoat coatOf(const char16_t* text, double size)
{
    CatCoat coat = CatCoat::coat(CatCoat::fingerprint(QStringView(text)));
    coat.size = size;
    return coat;
}

// Compares the six numbers one by one with a tolerance, since the expected matrices are built by
// chained scaling and rotating and may differ from the rig's in the last bits.
void expectNear(const CatAffine& m, const CatAffine& expected)
{
    EXPECT_NEAR(m.a, expected.a, 1e-9);
    EXPECT_NEAR(m.b, expected.b, 1e-9);
    EXPECT_NEAR(m.c, expected.c, 1e-9);
    EXPECT_NEAR(m.d, expected.d, 1e-9);
    EXPECT_NEAR(m.tx, expected.tx, 1e-9);
    EXPECT_NEAR(m.ty, expected.ty, 1e-9);
}

// Holds what the rigs borrow: the clock, the reduced-motion switch and the picture store. Rigs are
// locals of the test bodies, so they are gone before these members are.
class CatLayerRigTest : public ::testing::Test {
protected:
    double clock = 100;
    bool reduceMotion = false;
    CatPictures pictures{2};

    // Both lambdas capture the fixture and read its members when called. A test can therefore
    // change `clock` or `reduceMotion` after building a rig and the rig sees the new value at its
    // next call. The backing of 2 matches the one `pictures` was built with; a test that changes
    // one must change the other.
    CatLayerRig::Services services()
    {
        CatLayerRig::Services s;
        s.now = [this] { return clock; };
        s.reduceMotion = [this] { return reduceMotion; };
        s.backing = 2;
        s.pictures = &pictures;
        return s;
    }

    // A sitting, blocked cat with a fixed name. Tests change single fields of the result, so two
    // looks differ just in what the test is about.
    CatLayerRig::Look look(CatFacing facing = CatFacing::right, double size = 1.0)
    {
        CatLayerRig::Look look;
        look.coat = coatOf(u"rig", size);
        look.name = CustomName{QStringLiteral("api"), QString()};
        look.state = TriageState::blocked;
        look.facing = facing;
        look.pose = CatPose::sitting;
        return look;
    }

    // The rig's window, 112 × 132 points at 2 pixels a point, the rig at its origin.
    QImage painted(const CatLayerRig& rig)
    {
        // 112 × 2 = 224 and 132 × 2 = 264 pixels. The painter is scaled by the same 2, and the 132
        // passed on is the window height in points, which turns the rig's y-up rows into the
        // image's y-down ones.
        QImage image(224, 264, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(2, 2);
        CatRigPainter::paint(painter, rig, clock, 132);
        return image;
    }
};

} // namespace

// The fade lasts 0.3 seconds: 0 at the start, 0.5 after 0.15, 1 after 0.3. The fade itself is on
// the root, yet the first check asks for the front layer, whose opacity() must therefore take in
// that of the layers above it.
TEST_F(CatLayerRigTest, AppearingIsHalfwayOpaqueAfterHalfItsTime)
{
    CatLayerRig rig(nullptr, services());
    rig.show(look());
    rig.appear();
    EXPECT_DOUBLE_EQ(rig.timeline().opacity(Layer::front, clock), 0);
    EXPECT_TRUE(rig.timeline().isAnimating(clock));
    clock += 0.15;
    EXPECT_NEAR(rig.timeline().present(Layer::root, clock).opacity, 0.5, 1e-9);
    clock += 0.15;
    EXPECT_DOUBLE_EQ(rig.timeline().present(Layer::root, clock).opacity, 1);
    EXPECT_FALSE(rig.timeline().isAnimating(clock));
}

TEST_F(CatLayerRigTest, AHopLiftsTiltsAndStretchesTheBox)
{
    // A coat size other than 1 makes a forgotten or doubled factor show up in the expected
    // numbers.
    const double c = 1.05;
    CatLayerRig rig(nullptr, services());
    CatLayerRig::Look hop = look(CatFacing::right, c);
    hop.pose = CatPose::standing;
    hop.walking = true;
    hop.walkPhase = 0.3; // no bob and leg frame 0 in the air
    hop.hop = 0.5;       // the top: half way through the air, no tilt
    hop.hopHeight = 30;
    rig.show(hop);
    const auto box = rig.timeline().present(Layer::box, clock);
    // On the ground the box sits at y 19; the top of the hop adds the full hop height, 19 + 30 =
    // 49.
    EXPECT_EQ(box.position, QPointF(56, 49));
    const QRectF drawn = rig.timeline().toWindow(Layer::box, clock).mapRect(box.bounds);
    // At the top the stretch is e = sin(π / 2) · 0.05 = 0.05, so the width is multiplied by 1 − e
    // = 0.95 and the height by 1 + 1.6e = 1.08. The 84 × 66 box at size 1.05 is thus drawn 83.79
    // wide and 74.844 high, centred on x 56 with its lower edge on the box's position.
    EXPECT_NEAR(drawn.left(), 56 - 42 * c * 0.95, 1e-9);
    EXPECT_NEAR(drawn.width(), 84 * c * 0.95, 1e-9);
    EXPECT_NEAR(drawn.top(), 49, 1e-9);
    EXPECT_NEAR(drawn.height(), 66 * c * 1.08, 1e-9);
    EXPECT_TRUE(rig.shown().key->leaping);
    EXPECT_EQ(rig.shown().key->legFrame, 0);
    // The shadow shrinks and fades with the lift.
    const auto ground = rig.timeline().present(Layer::ground, clock);
    // With a lift of 30 out of 36 the opacity is 1 − 0.55 · 0.833 = 0.542 and the scale 1.05 ·
    // 0.88 · (1 − 0.375) = 0.5775.
    EXPECT_NEAR(ground.opacity, 1 - 0.55 * 30 / 36, 1e-9);
    EXPECT_NEAR(ground.transform.a, c * 0.88 * (1 - 0.45 * 30 / 36), 1e-9);

    // Take-off tilts the nose up, the other way round for a cat facing left.
    hop.hop = 0.16 + 0.68 * 0.25;
    // The air runs from hop 0.16 to 0.84, a span of 0.68, so hop 0.33 is a quarter of the way
    // through it. The stretch there is e = sin(π / 4) · 0.05 ≈ 0.0354.
    rig.show(hop);
    const double e = std::sin(pi * 0.25) * 0.05;
    // The order of the chain matters: the stretch is uneven, so applying it before the tilt
    // instead of after would give a different matrix. Facing left flips the sign of the angle and
    // leaves the stretch as it is.
    expectNear(rig.timeline().model(Layer::box).transform,
               CatAffine::scale(c, c).rotated(0.125).scaled(1 - e, 1 + 1.6 * e));
    hop.facing = CatFacing::left;
    rig.show(hop);
    expectNear(rig.timeline().model(Layer::box).transform,
               CatAffine::scale(c, c).rotated(-0.125).scaled(1 - e, 1 + 1.6 * e));
}

// Hop 0.08 is the middle of the crouch, which runs from 0 to 0.16; there the box is 1.08 times as
// wide and 0.86 times as high. At exactly 0.16 and 0.84 the cat counts as standing on the ground:
// no stretch, the box back at y 19 and no leaping sprite, so the picture does not jump at the
// borders.
TEST_F(CatLayerRigTest, TheCrouchSquashesAndTheBordersOfTheAirAreOnTheGround)
{
    CatLayerRig rig(nullptr, services());
    CatLayerRig::Look hop = look(CatFacing::right, 1.0);
    hop.hopHeight = 30;
    hop.hop = 0.08;
    rig.show(hop);
    expectNear(rig.timeline().model(Layer::box).transform, CatAffine::scale(1.08, 0.86));
    for (double h : {0.16, 0.84}) {
        hop.hop = h;
        rig.show(hop);
        expectNear(rig.timeline().model(Layer::box).transform, CatAffine::scale(1, 1));
        EXPECT_EQ(rig.timeline().model(Layer::box).position, QPointF(56, 19));
        EXPECT_FALSE(rig.shown().key->leaping);
    }
}

TEST_F(CatLayerRigTest, ALeftFacingCatIsTheRightFacingOneMirrored)
{
    CatLayerRig right(nullptr, services());
    right.show(look(CatFacing::right));
    CatLayerRig left(nullptr, services());
    left.show(look(CatFacing::left));
    // The first facing shows at once.
    EXPECT_DOUBLE_EQ(left.timeline().present(Layer::front, clock).opacity, 0);
    // Checked without moving the clock: a rig that has shown nothing yet has no earlier facing to
    // fade from.
    EXPECT_DOUBLE_EQ(left.timeline().present(Layer::back, clock).opacity, 1);

    // Flipping the whole window image works because the cat stands on x 56, the middle of the 112
    // points, so a mirrored cat lands on the same columns.
    const QImage a = painted(right).mirrored(true, false);
    const QImage b = painted(left);
    // Above the name tag, which is centred and not mirrored.
    const int tagRows = int(2 * right.nameTagFrame().height()) + 2;
    // Edges may be resampled differently on the two sides, so a pixel differs when alpha or red is
    // off by more than 8, and up to one drawn pixel in 200 may do so. The minimum of 2000 drawn
    // pixels keeps two empty images from passing as equal.
    int differing = 0, drawn = 0;
    for (int y = 0; y < a.height() - tagRows; ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            drawn += qAlpha(q) > 0;
            differing += std::abs(qAlpha(p) - qAlpha(q)) > 8 || std::abs(qRed(p) - qRed(q)) > 8;
        }
    }
    EXPECT_GT(drawn, 2000);
    EXPECT_LT(differing, drawn / 200);

    // The heart sits 12 points further left of the head, the letters 14.
    CatLayerRig::Look petted = look(CatFacing::right);
    petted.pose = CatPose::sleeping;
    petted.petted = true;
    right.show(petted);
    petted.facing = CatFacing::left;
    left.show(petted);
    // With a coat size of 1 the sleeping head's top is 18 points either side of the middle.
    EXPECT_DOUBLE_EQ(right.shown().heart->left(), 56 + 18);
    EXPECT_DOUBLE_EQ(left.shown().heart->left(), 56 - 18 - 12);
    // The layer's position is the middle of its bounds, so half the width is taken off to get the
    // left edge. Facing right that edge is at 56 + 18 − 2 = 72, facing left at 56 − 18 − 16 = 22.
    auto zzzLeft = [](const CatLayerRig& rig) {
        const auto zzz = rig.timeline().model(Layer::zzz);
        return zzz.position.x() - zzz.bounds.width() / 2;
    };
    EXPECT_DOUBLE_EQ(zzzLeft(right), 56 + 18 - 2);
    EXPECT_DOUBLE_EQ(zzzLeft(left), 56 - 18 - 16);
}

// The turn takes 0.22 seconds and the resize 0.35. The first show() starts no resize, since there
// is no former size to come from. With reduced motion the size is already the final one at the
// same clock time, with no animation added.
TEST_F(CatLayerRigTest, TurnsCrossFadeAfterTheFirstAndSizesAnimateUnlessMotionIsReduced)
{
    CatLayerRig rig(nullptr, services());
    rig.show(look(CatFacing::right));
    EXPECT_FALSE(rig.timeline().has(Layer::sizer, QStringLiteral("resize"), clock));
    rig.show(look(CatFacing::left));
    clock += 0.11;
    const double front = rig.timeline().present(Layer::front, clock).opacity;
    EXPECT_GT(front, 0);
    EXPECT_LT(front, 1);
    clock += 0.11;
    EXPECT_DOUBLE_EQ(rig.timeline().present(Layer::front, clock).opacity, 0);

    CatLayerRig::Look large = look(CatFacing::left);
    large.size = CatSize::large;
    rig.show(large);
    EXPECT_TRUE(rig.timeline().has(Layer::sizer, QStringLiteral("resize"), clock));
    clock += 0.35;
    EXPECT_NEAR(rig.timeline().present(Layer::sizer, clock).transform.a, 1.35, 1e-9);
    reduceMotion = true;
    rig.show(look(CatFacing::left));
    EXPECT_FALSE(rig.timeline().has(Layer::sizer, QStringLiteral("resize"), clock));
    EXPECT_NEAR(rig.timeline().present(Layer::sizer, clock).transform.a, 1, 1e-9);
}

// The look is not petted, so the heart is hidden to begin with. The cheer has to run as an
// animation on top of the model: 0.6 seconds in, the heart is opaque and 5 points higher, and by
// 1.3 seconds it is hidden again and back at the position read before.
TEST_F(CatLayerRigTest, CheeringFlashesAndLiftsTheHeartWithoutChangingIt)
{
    CatLayerRig rig(nullptr, services());
    rig.show(look());
    const QPointF at = rig.timeline().model(Layer::heart).position;
    rig.cheer();
    clock += 0.6;
    EXPECT_DOUBLE_EQ(rig.timeline().present(Layer::heart, clock).opacity, 1);
    EXPECT_NEAR(rig.timeline().present(Layer::heart, clock).position.y(), at.y() + 5, 1e-9);
    clock += 0.7; // done
    EXPECT_DOUBLE_EQ(rig.timeline().present(Layer::heart, clock).opacity, 0);
    EXPECT_EQ(rig.timeline().present(Layer::heart, clock).position, at);
}

// The fade out takes 0.35 seconds: at 0.3 some opacity is left, at 0.35 none. From then on the
// drawn rectangle is empty and nothing animates, so there is nothing left to repaint.
TEST_F(CatLayerRigTest, DisappearingFadesOutThenLeavesTheWindow)
{
    CatLayerRig rig(nullptr, services());
    rig.show(look());
    EXPECT_FALSE(rig.timeline().drawnRect(clock).isEmpty());
    rig.disappear();
    clock += 0.3;
    EXPECT_GT(rig.timeline().present(Layer::root, clock).opacity, 0);
    EXPECT_TRUE(rig.timeline().isAnimating(clock));
    clock += 0.05;
    EXPECT_TRUE(rig.timeline().drawnRect(clock).isEmpty());
    EXPECT_FALSE(rig.timeline().isAnimating(clock));
}

namespace {

// A walk of a real cat: the playback reads its coat, state, size, shrink and way home.
class CatWalkPlaybackTest : public CatLayerRigTest {
protected:
    // Exactly one of the last two rectangles is passed on: the icon if there is one, otherwise a
    // 20 × 20 square whose middle is (300, 300), the point most walks here start from. The state
    // `done` is what the expected sprites' accent has to match.
    std::unique_ptr<Cat> cat(const std::optional<QRectF>& icon = std::nullopt)
    {
        Cat::Services s;
        s.mediaTime = [this] { return clock; };
        s.reduceMotion = [] { return false; };
        return std::make_unique<Cat>(
            s, QStringLiteral("walker"), coatOf(u"walker", 1.0),
            CustomName{QStringLiteral("api"), QString()}, TriageState::done, Date{0},
            CatSize::medium, icon ? std::nullopt : std::optional(QRectF(290, 290, 20, 20)), icon);
    }

    // The starting facing follows the direction of travel, so the walk does not begin against it;
    // a walk straight up or down starts facing right.
    static WalkPlan plan(QPointF from, QPointF to)
    {
        WalkPlan::Start start;
        start.position = from;
        start.facing = to.x() < from.x() ? CatFacing::left : CatFacing::right;
        start.energy = 0.5;
        return WalkPlan::simulate(start, to, std::nullopt);
    }

    // From (300, 300) to `to`, over the left border of a window at x 500: the cat hops.
    static WalkPlan hopping(QPointF to)
    {
        WalkPlan::Start start;
        start.position = QPointF(300, 300);
        start.facing = CatFacing::right;
        start.energy = 0.5;
        start.obstacles = {QRectF(500, 0, 400, 1000)};
        return WalkPlan::simulate(start, to, std::nullopt);
    }

    // Both ends of the range are included, hence size − 1. The size is made signed first, so an
    // empty plan gives {0, −1} and not a huge index.
    static WalkPlan::Range all(const WalkPlan& plan)
    {
        return {0, qsizetype(plan.samples.size()) - 1};
    }
};

} // namespace

// The last argument of play() is how long ago the walk began. Samples are 1/30 second apart, so
// half a second is sample 15; the assertion on the size makes sure that the walk goes on well
// beyond it.
TEST_F(CatWalkPlaybackTest, AWalkBegunHalfASecondAgoShowsItsHalfSecondSample)
{
    const auto walker = cat();
    CatLayerRig rig(walker.get(), services());
    rig.refresh();
    const WalkPlan walk = plan({300, 300}, {900, 300});
    ASSERT_GT(walk.samples.size(), 30u);
    // The window's corner on the desktop. Walk points are desktop points, so the root's position
    // is the point less (56, 48), the ground point within the rig, less this origin. A y other
    // than 0 makes a missing subtraction visible.
    const QPointF origin(0, 40);
    rig.play(walk, all(walk), origin, 0.5);
    const WalkPlan::Sample half = walk.sample(0.5);
    const auto root = rig.timeline().present(Layer::root, clock);
    EXPECT_NEAR(root.position.x(), half.point.x() - 56, 1e-6);
    EXPECT_NEAR(root.position.y(), half.point.y() - 48 - 40, 1e-6);
    // The model value is already where the walk ends.
    EXPECT_EQ(rig.timeline().model(Layer::root).position,
              walk.samples.back().point - QPointF(56, 48) - origin);
    // The sprite shown is the one of that sample's leg frame.
    CatSprites::Key key;
    key.coat = walker->coat().key;
    key.accent = QStringLiteral("done");
    // A stride has four leg frames, one for each quarter of the phase: phase 0.3 gives floor(1.2)
    // = 1, and phase 1.8 gives floor(7.2) = 7, which is frame 3.
    key.legFrame = int(std::floor(4 * walk.samples[15].phase)) % 4;
    const QImage expected =
        CatSprites::image(key, walker->coat(), palette(TriageState::done).accent);
    // Equal cache keys mean that both are the same shared image, not two alike.
    // CatSprites::image() therefore has to hand out the picture it already made when asked again
    // with the same key.
    EXPECT_EQ(rig.image(rig.timeline().present(Layer::front, clock).contents).cacheKey(),
              expected.cacheKey());
    // The painter draws it there: the sprite's drawn columns lie round the sample's x.
    QImage window(1000, 400, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::transparent);
    {
        QPainter painter(&window);
        CatRigPainter::paint(painter, rig, clock, 400);
    }
    // Finds the first and last column with a drawn pixel; the inner loop stops at the first one it
    // meets in a column. The middle may be 8 pixels off, because the drawing is not symmetrical
    // about the ground point.
    int left = window.width(), right = -1;
    for (int x = 0; x < window.width(); ++x) {
        for (int y = 0; y < window.height(); ++y) {
            if (qAlpha(window.pixel(x, y)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                break;
            }
        }
    }
    EXPECT_NEAR((left + right) / 2.0, half.point.x(), 8);

    // Done, it stays where it ended until settled.
    clock += 60;
    // Long after its end the animation is still there and holds the last sample. settle() is what
    // removes the walk's animations, puts the root at the given place and clears the shown key.
    EXPECT_EQ(rig.timeline().present(Layer::root, clock).position,
              walk.samples.back().point - QPointF(56, 48) - origin);
    EXPECT_TRUE(rig.timeline().has(Layer::root, QStringLiteral("walk.rig"), clock));
    rig.settle(QPointF(10, 20));
    for (const auto& animation : rig.timeline().animations())
        EXPECT_FALSE(animation.key.startsWith(u"walk.")) << animation.key.toStdString();
    EXPECT_EQ(rig.timeline().present(Layer::root, clock).position, QPointF(10, 20));
    EXPECT_FALSE(rig.shown().key.has_value());
}

// Sample 10 lies 0.33 seconds into the walk, but just 0.1 have passed, so the part waits at its
// first sample. A range of one sample has no duration, and two samples with the same time give key
// times that do not rise; both must leave the animations as they were.
TEST_F(CatWalkPlaybackTest, APartAheadStartsAtItsBeginningAndBadRangesAddNothing)
{
    const auto walker = cat();
    CatLayerRig rig(walker.get(), services());
    const WalkPlan walk = plan({300, 300}, {900, 300});
    rig.play(walk, {10, 20}, QPointF(), 0.1);
    EXPECT_EQ(rig.timeline().present(Layer::root, clock).position,
              walk.samples[10].point - QPointF(56, 48));
    const auto count = rig.timeline().animations().size();
    rig.play(walk, {5, 5}, QPointF(), 0);
    WalkPlan stuck = walk;
    stuck.samples[6].time = stuck.samples[5].time;
    rig.play(stuck, {4, 8}, QPointF(), 0);
    EXPECT_EQ(rig.timeline().animations().size(), count);
}

TEST_F(CatWalkPlaybackTest, OneLookMakesNoPictureAnimationAndShrinkingOnlyNearASource)
{
    const auto walker = cat();
    CatLayerRig rig(walker.get(), services());
    // Built by hand so that the phase stays known: it reaches 0.15, and floor(4 · 0.15) = 0, the
    // same leg frame throughout. With a single picture there is nothing to switch between, so it
    // is set directly and the shown key is filled in.
    WalkPlan slow;
    slow.facing = CatFacing::right;
    for (int i = 0; i < 4; ++i) {
        WalkPlan::Sample s;
        s.time = i / 30.0;
        s.point = QPointF(300 + i, 300);
        s.phase = 0.05 * i; // within one quarter: one leg frame
        slow.samples.push_back(s);
    }
    rig.play(slow, all(slow), QPointF(), 0);
    EXPECT_FALSE(rig.timeline().has(Layer::front, QStringLiteral("walk.picture"), clock));
    ASSERT_TRUE(rig.shown().key.has_value());
    EXPECT_EQ(rig.shown().key->legFrame, 0);
    EXPECT_FALSE(rig.shown().key->eyesShut);
    EXPECT_FALSE(rig.timeline().has(Layer::root, QStringLiteral("walk.shrink"), clock));
    EXPECT_EQ(rig.timeline().model(Layer::root).transform, CatAffine{});

    const WalkPlan walk = plan({300, 300}, {900, 300});
    rig.play(walk, all(walk), QPointF(), 0);
    EXPECT_TRUE(rig.timeline().has(Layer::front, QStringLiteral("walk.picture"), clock));
    EXPECT_TRUE(rig.timeline().has(Layer::back, QStringLiteral("walk.picture"), clock));

    // Out of the tray icon it starts small and grows as it walks away.
    const auto fromIcon = cat(QRectF(300, 300, 16, 16));
    ASSERT_TRUE(fromIcon->source().has_value());
    CatLayerRig small(fromIcon.get(), services());
    const WalkPlan out = plan(fromIcon->position(), {900, 300});
    small.play(out, all(out), QPointF(), 0);
    EXPECT_TRUE(small.timeline().has(Layer::root, QStringLiteral("walk.shrink"), clock));
    // The shrink is an animation alone: the present scale begins below a half while the model
    // scale is already 1, so the cat has its full size once the animation is removed.
    EXPECT_LT(small.timeline().present(Layer::root, clock).transform.a, 0.5);
    EXPECT_DOUBLE_EQ(small.timeline().model(Layer::root).transform.a, 1);
}

namespace {

// Where pixel (x, y) of a sprite layer's picture shows in the window, as the rig shows it now.
QPointF shownAt(const CatLayerRig& rig, Layer layer, QPoint pixel, double t)
{
    // The inverse of drawing a picture into its layer. The 0.5 picks the middle of the pixel,
    // bounds over image size gives points per pixel, and y is taken from the top of the bounds
    // since rows count downwards. The result goes through toWindow() at time t, so it follows
    // running animations.
    const auto state = rig.timeline().present(layer, t);
    const QImage image = rig.image(state.contents);
    const QPointF local((pixel.x() + 0.5) * state.bounds.width() / image.width(),
                        state.bounds.height() -
                            (pixel.y() + 0.5) * state.bounds.height() / image.height());
    return rig.timeline().toWindow(layer, t).map(local);
}

// Whether every pixel within `reach` pixels of (x, y) is clear.
bool clearAround(const QImage& image, int x, int y, int reach)
{
    // Clear means an alpha no higher than the hit mask's threshold, not fully transparent, and
    // places outside the image count as clear. The area is a square, which is wider than the
    // mask's reach along the two axes.
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height() &&
                qAlpha(image.pixel(px, py)) > CatHitMask::threshold)
                return false;
        }
    }
    return true;
}

} // namespace

// The second argument of contains() decides whether the name tag counts, so the same point on the
// tag is a hit with it and a miss without. The last point is one point left of the rig's origin,
// where the medium reach begins, and is refused even with the tag counting.
TEST_F(CatLayerRigTest, TheNameTagCountsForClicksButDoesNotPet)
{
    CatLayerRig rig(nullptr, services());
    rig.show(look());
    rig.moveTo(QPointF(300, 200));
    const QRectF tag = rig.nameTagFrame();
    ASSERT_GT(tag.width(), 20);
    // The tag's left end, below the sprite's frame.
    const QPointF onTag = QPointF(300, 200) + QPointF(tag.left() + 3, 2);
    EXPECT_TRUE(rig.contains(onTag, true));
    EXPECT_FALSE(rig.contains(onTag, false));
    // Beyond the rig's reach nothing counts, the tag neither.
    EXPECT_FALSE(rig.contains(QPointF(300 - 1, 200 + 2), true));
}

TEST_F(CatLayerRigTest, ACatIsHitWhereItsPictureIsDrawnMirroredOrNot)
{
    for (CatFacing facing : {CatFacing::right, CatFacing::left}) {
        SCOPED_TRACE(facing == CatFacing::right ? "right" : "left");
        CatLayerRig rig(nullptr, services());
        CatLayerRig::Look pose = look(facing, 1.1);
        pose.pose = CatPose::standing;
        rig.show(pose);
        rig.moveTo(QPointF(500, 300));
        const QImage& picture = rig.picture();
        // A drawn pixel whose mirror image lies well clear of the drawing: the tail's tip.
        std::optional<QPoint> found;
        // The hit slack of three points turned into picture pixels, with two more for rounding.
        // For a picture 216 pixels wide that is 3 · 216 / 108 = 6, plus 2 = 8.
        const int slack = int(std::ceil(3 * picture.width() / 108.0)) + 2;
        for (int y = 0; y < picture.height() && !found; ++y) {
            for (int x = 0; x < picture.width() && !found; ++x) {
                // The mirror image of column x is column width − 1 − x. Without the clear
                // surroundings there, the slack could make the wrong side a hit too, and the
                // second expectation would say nothing about mirroring.
                if (qAlpha(picture.pixel(x, y)) > 200 &&
                    clearAround(picture, picture.width() - 1 - x, y, slack))
                    found = QPoint(x, y);
            }
        }
        ASSERT_TRUE(found);
        const Layer shown = facing == CatFacing::right ? Layer::front : Layer::back;
        const Layer hidden = facing == CatFacing::right ? Layer::back : Layer::front;
        EXPECT_TRUE(rig.contains(shownAt(rig, shown, *found, clock), false));
        // Where the drawing would be were it not turned, nothing is drawn.
        EXPECT_FALSE(rig.contains(shownAt(rig, hidden, *found, clock), false));
    }
}

// The shrink pulls the picture towards the ground point, so the topmost drawn pixel, the first one
// met row by row, moves the furthest. It has to come down by more than 15 points, far beyond the
// slack of three, for the old place to be a miss.
TEST_F(CatLayerRigTest, AShrunkCatIsHitOnlyWhereItIsDrawn)
{
    CatLayerRig rig(nullptr, services());
    CatLayerRig::Look small = look();
    small.pose = CatPose::standing;
    rig.show(small);
    const QImage& picture = rig.picture();
    // The ear's top: a drawn pixel far from the ground point.
    std::optional<QPoint> top;
    for (int y = 0; y < picture.height() && !top; ++y) {
        for (int x = 0; x < picture.width() && !top; ++x) {
            if (qAlpha(picture.pixel(x, y)) > 200)
                top = QPoint(x, y);
        }
    }
    ASSERT_TRUE(top);
    const QPointF full = shownAt(rig, Layer::front, *top, clock);
    EXPECT_TRUE(rig.contains(full, false));
    small.shrink = 0.4;
    rig.show(small);
    const QPointF shrunk = shownAt(rig, Layer::front, *top, clock);
    EXPECT_LT(shrunk.y(), full.y() - 15);
    EXPECT_TRUE(rig.contains(shrunk, false));
    EXPECT_FALSE(rig.contains(full, false));
}

TEST_F(CatWalkPlaybackTest, AWalkingCatIsHitWhereItIsDrawnAtThatMoment)
{
    const auto walker = cat();
    CatLayerRig rig(walker.get(), services());
    rig.refresh();
    const WalkPlan walk = plan({300, 300}, {900, 300});
    rig.play(walk, all(walk), QPointF(), 0.5);
    // Ten points above the ground point, which is within the cat's body. The hit test has to use
    // the present position: the model position is the walk's end from the moment play() is called.
    const QPointF body = walk.sample(0.5).point + QPointF(0, 10);
    EXPECT_TRUE(rig.contains(body, false));
    // Not where the walk ends, which is the layer's model position already.
    EXPECT_FALSE(rig.contains(walk.samples.back().point + QPointF(0, 10), false));
    clock += walk.samples.back().time;
    EXPECT_TRUE(rig.contains(walk.samples.back().point + QPointF(0, 10), false));
}

TEST_F(CatLayerRigTest, DuringASizeChangeTheCatIsHitWhereItIsDrawn)
{
    CatLayerRig rig(nullptr, services());
    CatLayerRig::Look cat = look();
    cat.pose = CatPose::standing;
    rig.show(cat);
    cat.size = CatSize::large;
    rig.show(cat);
    const QImage& picture = rig.picture();
    std::optional<QPoint> top;
    for (int y = 0; y < picture.height() && !top; ++y) {
        for (int x = 0; x < picture.width() && !top; ++x) {
            if (qAlpha(picture.pixel(x, y)) > 200)
                top = QPoint(x, y);
        }
    }
    ASSERT_TRUE(top);
    // Asks the timeline for a later time without moving the clock, which gives the place the pixel
    // will have at full size. The clock then stops at 0.175, the middle of the 0.35 second resize.
    const QPointF done = shownAt(rig, Layer::front, *top, clock + 1);
    clock += 0.175;
    const QPointF half = shownAt(rig, Layer::front, *top, clock);
    // The two places are more than 4 points apart, beyond the slack of three, so one can be a hit
    // and the other a miss.
    EXPECT_LT(half.y(), done.y() - 4);
    EXPECT_TRUE(rig.contains(half, false));
    EXPECT_FALSE(rig.contains(done, false));
    clock += 0.175;
    EXPECT_TRUE(rig.contains(done, false));
}

TEST_F(CatWalkPlaybackTest, InTheAirOfAHopTheWalkShowsTheLeapingSpriteTiltedAndLifted)
{
    const auto walker = cat();
    CatLayerRig rig(walker.get(), services());
    const WalkPlan walk = hopping(QPointF(900, 300));
    // Takes the first sample clearly off the ground, as the lift is still close to nothing at
    // take-off. The clock is then moved to that sample's own time, so the rig should show its
    // values and none blended from two samples.
    const auto inAir = std::find_if(walk.samples.begin(), walk.samples.end(),
                                    [](const WalkPlan::Sample& s) { return s.air && s.lift > 1; });
    ASSERT_NE(inAir, walk.samples.end());
    rig.play(walk, all(walk), QPointF(), 0);
    clock += inAir->time;

    const auto box = rig.timeline().present(Layer::box, clock);
    EXPECT_NEAR(box.position.y(), 19 + inAir->lift, 1e-6);
    // The expected matrix comes from the rig's own boxTransform(), so this checks that the walk
    // feeds it the sample's air and squash; the hop tests above check its numbers.
    expectNear(box.transform, CatLayerRig::boxTransform(walker->coat().size, CatFacing::right, 0,
                                                        inAir->air, inAir->squash));
    CatSprites::Key key;
    key.coat = walker->coat().key;
    key.accent = QStringLiteral("done");
    key.leaping = true;
    const QImage leaping =
        CatSprites::image(key, walker->coat(), palette(TriageState::done).accent);
    EXPECT_EQ(rig.image(rig.timeline().present(Layer::front, clock).contents).cacheKey(),
              leaping.cacheKey());
    EXPECT_LT(rig.timeline().present(Layer::ground, clock).opacity, 1);
}

// Paints each frame of a hopping walk twice, once with CatRigPainter and once with a plain painter
// that draws whole pictures, and asks for identical images.
TEST_F(CatWalkPlaybackTest, PaintingTheDrawnRowsOfThePicturesShowsWhatPaintingThemWholeShows)
{
    const auto walker = cat();
    CatLayerRig rig(walker.get(), services());
    const WalkPlan walk = hopping(QPointF(900, 320)); // the sprite tilted in the air
    rig.play(walk, all(walk), QPointF(), 0);
    const double height = 1080;
    // Every layer's picture whole, as a sprite's frame holds it.
    auto whole = [&](QPainter& painter, double t) {
        // Qt applies the left matrix first: picture pixels to the layer's bounds, turning the rows
        // over, then layer to window, then y-up to y-down, then the painter's own transform. That
        // last one is read once before the loop because setTransform() replaces it. The layers are
        // listed from back to front, since later ones cover earlier ones.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QTransform flip(1, 0, 0, -1, 0, height);
        const QTransform base = painter.transform();
        const CatRigTimeline& timeline = rig.timeline();
        for (Layer layer :
             {Layer::ground, Layer::front, Layer::back, Layer::nameTag, Layer::heart, Layer::zzz}) {
            const auto state = timeline.present(layer, t);
            const QImage image = rig.image(state.contents);
            if (image.isNull() || state.bounds.isEmpty() || timeline.opacity(layer, t) <= 0)
                continue;
            const QRectF& b = state.bounds;
            const CatAffine m = timeline.toWindow(layer, t);
            painter.setTransform(QTransform(b.width() / image.width(), 0, 0,
                                            -b.height() / image.height(), b.left(), b.bottom()) *
                                 QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty) * flip * base);
            painter.setOpacity(timeline.opacity(layer, t));
            painter.drawImage(QRectF(image.rect()), image, QRectF(image.rect()));
        }
    };
    const qreal scale = rig.backing();
    int tilted = 0;
    for (double t = clock; t < clock + walk.samples.back().time; t += 1 / 30.0) {
        // The 20 points of margin leave room for paint that lands outside the drawn rectangle to
        // be noticed. The ground colour is half clear and not black, so that a difference in
        // blending shows as well.
        const QRect around = CatRigPainter::drawnRect(rig, t, height).adjusted(-20, -20, 20, 20);
        QImage painted((QSizeF(around.size()) * scale).toSize(),
                       QImage::Format_ARGB32_Premultiplied);
        painted.setDevicePixelRatio(scale);
        painted.fill(qRgba(10, 20, 30, 64));
        QImage expected = painted.copy();
        {
            QPainter painter(&painted);
            painter.translate(-around.topLeft());
            CatRigPainter::paint(painter, rig, t, height);
        }
        {
            QPainter painter(&expected);
            painter.translate(-around.topLeft());
            whole(painter, t);
        }
        ASSERT_EQ(painted, expected) << "at " << t;
        // A b other than 0 means the box is rotated. Counting such frames makes sure that the
        // comparison covered tilted pictures, where cutting off rows is hardest to get right.
        tilted += rig.timeline().present(Layer::box, t).transform.b != 0;
        // What the window repaints for the cat holds all it paints.
        QRect shown;
        for (const QRect& layer : CatRigPainter::shownRects(rig, rig.timeline().shown(t), height))
            shown |= layer;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                if (painted.pixel(x, y) != qRgba(10, 20, 30, 64)) {
                    // Device pixels are turned back into points before the lookup: at scale 2,
                    // pixel 5 lies in point 2. A pixel that differs from the fill was painted and
                    // has to lie in one of the rectangles the window repaints.
                    ASSERT_TRUE(
                        shown.contains(around.topLeft() + QPoint(int(x / scale), int(y / scale))))
                        << "at " << t;
                }
            }
        }
    }
    EXPECT_GT(tilted, 0) << "the hop tilts the picture";
}

// The drawn rows of a picture are remembered by the picture: a walk after a walk puts other
// pictures into the slots the first one used, and each slot answers for what it holds now.
TEST_F(CatWalkPlaybackTest, TheDrawnRowsOfASlotAreThoseOfThePictureItHoldsNow)
{
    const auto walker = cat();
    CatLayerRig rig(walker.get(), services());
    // The rows with any pixel drawn, two clear ones round them, counted afresh.
    const auto drawnRows = [](const QImage& picture) {
        // Drawn rows 10 to 20 give a rectangle from row 8, 20 − 10 + 5 = 15 rows high, thus 8 to
        // 22. Near the border the intersection cuts it to the image, and a picture with nothing
        // drawn gives an empty rectangle.
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) != 0) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
            }
        }
        return top < 0 ? QRect()
                       : QRect(0, top - 2, image.width(), bottom - top + 5) & image.rect();
    };
    int checked = 0;
    std::set<qint64> pictures;
    // The times go straight to the timeline while the clock stands still, so the three walks start
    // at the same moment and differ just in what their slots hold. The set gathers cache keys to
    // prove that several different pictures went through.
    const auto check = [&](const WalkPlan& walk) {
        for (double t = clock; t < clock + walk.samples.back().time; t += 1 / 30.0) {
            for (const Layer layer : {Layer::ground, Layer::front, Layer::back}) {
                const int contents = rig.timeline().present(layer, t).contents;
                if (!rig.hasImage(contents))
                    continue;
                ASSERT_EQ(rig.drawnPart(contents), drawnRows(rig.image(contents)))
                    << "at " << t << ", slot " << contents;
                pictures.insert(rig.image(contents).cacheKey());
                ++checked;
            }
        }
    };
    const WalkPlan first = plan({300, 300}, {900, 300});
    rig.play(first, all(first), QPointF(), 0);
    check(first);
    rig.settle(QPointF(900, 300));
    const WalkPlan second = hopping(QPointF(900, 320)); // leaping pictures too
    rig.play(second, all(second), QPointF(), 0);
    check(second);
    rig.settle(QPointF(900, 320));
    rig.play(first, all(first), QPointF(), 0);
    check(first);
    EXPECT_GT(checked, 100);
    EXPECT_GT(pictures.size(), 4u) << "the walks' strides show several pictures";
}

// Scaling about (56, 48) moves the corner at (0, 0) to 56 · (1 − s), 48 · (1 − s). For 0.75 that
// is (14, 12) with 84 × 99 points, for 1.35 it is (−19.6, −16.8) with 151.2 × 178.2. The large
// reach encloses the other two, so it also serves for any size.
TEST(CatLayerRigReach, EachSizeReachesItsBoundsScaledAboutTheGroundPoint)
{
    EXPECT_EQ(CatLayerRig::reach(CatSize::small), QRectF(14, 12, 84, 99));
    EXPECT_EQ(CatLayerRig::reach(CatSize::medium), QRectF(0, 0, 112, 132));
    const QRectF large = CatLayerRig::reach(CatSize::large);
    EXPECT_NEAR(large.left(), -19.6, 1e-9);
    EXPECT_NEAR(large.top(), -16.8, 1e-9);
    EXPECT_NEAR(large.width(), 151.2, 1e-9);
    EXPECT_NEAR(large.height(), 178.2, 1e-9);
    EXPECT_EQ(CatLayerRig::anySizesReach(), large);
}

// The name tag, the heart and the sleep letters are scaled with the size about the ground
// point and shown at the backing scale: their corners must fall on whole device pixels there,
// or their letters blur.
TEST_F(CatLayerRigTest, OverlayCornersLieOnWholeDevicePixelsAtEverySizeAndBackingScale)
{
    const double sizeScales[] = {0.75, 1.0, 1.35};
    const CatSize sizes[] = {CatSize::small, CatSize::medium, CatSize::large};
    for (const double backing : {1.0, 2.0, 3.0}) {
        // Pictures are made for one backing scale, so each scale gets its own store, declared
        // outside the inner loop to outlive the rigs that point to it.
        CatPictures ownPictures{backing};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "backing " << backing << ", size " << i);
            CatLayerRig::Services s = services();
            s.backing = backing;
            s.pictures = &ownPictures;
            CatLayerRig rig(nullptr, s);
            // A coat size that puts the head between pixels, and an odd name.
            CatLayerRig::Look l = look(CatFacing::right, 0.93);
            l.size = sizes[i];
            l.name = CustomName{QStringLiteral("quill-7"), QString()};
            l.pose = CatPose::sleeping;
            l.petted = true;
            l.dozePhase = 3;
            rig.show(l);
            clock += 1; // the letters' fade is done
            const auto zzz = rig.timeline().present(Layer::zzz, clock);
            // With y up, topLeft() of a QRectF is the corner with the smallest y, the lower left
            // one on screen. The letters' position is their middle, so half the bounds is taken
            // off to get the same corner.
            const QPointF corners[] = {
                rig.nameTagFrame().topLeft(),
                rig.shown().heart->topLeft(),
                zzz.position - QPointF(zzz.bounds.width() / 2, zzz.bounds.height() / 2),
            };
            // Device pixels per point at this size. At backing 2 and size 0.75 that is 1.5: a
            // corner 12 points from the ground point falls on pixel 18, while one 13 points away
            // would fall on 19.5 and blur.
            const double v = backing * sizeScales[i];
            for (const QPointF& corner : corners) {
                const double x = v * (corner.x() - 56);
                const double y = v * (corner.y() - 48);
                EXPECT_NEAR(x, std::round(x), 1e-6) << corner.x();
                EXPECT_NEAR(y, std::round(y), 1e-6) << corner.y();
            }
        }
    }
}
