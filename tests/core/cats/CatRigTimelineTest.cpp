/*
 * Checks how a timeline of animations turns stored layer values into the values shown at a given
 * time. The tests set resting values through model(), queue animations with add(), then ask
 * present() for one layer or shown() for the whole set at a time they pass in, so no clock is
 * involved. An animation leaves the resting values alone: once it ends or is removed, they show
 * again. Each test builds its own timeline, so no state passes between them.
 */
#include "core/cats/CatRigTimeline.h"

#include <array>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

using Layer = CatRigTimeline::Layer;
using Property = CatRigTimeline::Property;

// Builds an opacity ramp from 0 to 1 on the root that is not kept. With begin 10 and duration 2 it
// shows 0.5 at time 11. The removal test uses it as a template and overwrites layer, key and kept,
// so a change here reaches that test too.
CatRigTimeline::Animation fadeIn(double begin, double duration)
{
    CatRigTimeline::Animation a;
    a.key = QStringLiteral("fade");
    a.layer = Layer::root;
    a.property = Property::opacity;
    a.begin = begin;
    a.duration = duration;
    a.values = {CatRigTimeline::scalarValue(0), CatRigTimeline::scalarValue(1)};
    return a;
}

} // namespace

TEST(CatRigTimeline, AnAnimationShowsOnlyFromItsBeginUntilItsEndUnlessKept)
{
    CatRigTimeline timeline;
    timeline.model(Layer::root).opacity = 0.25;
    timeline.add(fadeIn(10, 2));
    EXPECT_DOUBLE_EQ(timeline.present(Layer::root, 9).opacity, 0.25);
    EXPECT_DOUBLE_EQ(timeline.present(Layer::root, 11).opacity, 0.5);
    // The active span is half open: 11.9 is still inside, while 12 = 10 + 2 is already outside. At
    // exactly the end the resting 0.25 is back and has() no longer reports the key.
    EXPECT_TRUE(timeline.isAnimating(11.9));
    EXPECT_DOUBLE_EQ(timeline.present(Layer::root, 12).opacity, 0.25);
    EXPECT_FALSE(timeline.isAnimating(12));
    EXPECT_FALSE(timeline.has(Layer::root, QStringLiteral("fade"), 12));

    CatRigTimeline::Animation kept = fadeIn(10, 2);
    kept.kept = true;
    timeline.add(kept); // replaces the first under its key
    EXPECT_EQ(timeline.animations().size(), 1u);
    EXPECT_DOUBLE_EQ(timeline.present(Layer::root, 50).opacity, 1);
    EXPECT_TRUE(timeline.has(Layer::root, QStringLiteral("fade"), 50));
    // Time 50 is long past the end at 12, yet pruning leaves the entry alone, because a kept
    // animation still supplies the shown value. It takes remove() to bring the resting 0.25 back.
    timeline.prune(50);
    EXPECT_EQ(timeline.animations().size(), 1u);
    timeline.remove(Layer::root, QStringLiteral("fade"));
    EXPECT_DOUBLE_EQ(timeline.present(Layer::root, 50).opacity, 0.25);
}

// A walk's end takes its animations off several layers at once: only those under the given
// keys on the given layers go, and the change is counted.
TEST(CatRigTimeline, RemovingKeysFromLayersTakesOnlyThoseOffThoseLayers)
{
    CatRigTimeline timeline;
    const auto animation = [](Layer layer, const char* key) {
        CatRigTimeline::Animation a = fadeIn(0, 1);
        a.layer = layer;
        a.key = QString::fromLatin1(key);
        // The ramp runs from 0 to 1 but has() is asked about time 5 below. Without kept, entries
        // that survived the removal would read as absent there.
        a.kept = true;
        return a;
    };
    for (const Layer layer : {Layer::root, Layer::box, Layer::heart}) {
        for (const char* key : {"walk", "bob", "fade"})
            timeline.add(animation(layer, key));
    }
    const std::uint64_t before = timeline.revision();
    const std::array<QString, 2> keys = {QStringLiteral("walk"), QStringLiteral("bob")};
    timeline.remove({Layer::root, Layer::box}, keys);
    EXPECT_NE(timeline.revision(), before);

    struct Case {
        Layer layer;
        const char* key;
        bool stays;
    };
    for (const Case& c : std::initializer_list<Case>{{Layer::root, "walk", false},
                                                     {Layer::root, "bob", false},
                                                     {Layer::root, "fade", true},
                                                     {Layer::box, "walk", false},
                                                     {Layer::box, "bob", false},
                                                     {Layer::box, "fade", true},
                                                     {Layer::heart, "walk", true},
                                                     {Layer::heart, "bob", true},
                                                     {Layer::heart, "fade", true}}) {
        EXPECT_EQ(timeline.has(c.layer, QString::fromLatin1(c.key), 5), c.stays)
            << int(c.layer) << " " << c.key;
    }
    // Three layers with three keys make 9 entries, and two layers times two keys take 4 away. This
    // counts what is stored, whereas has() also depends on the time asked about.
    EXPECT_EQ(timeline.animations().size(), 5u);
}

TEST(CatRigTimeline, KeyframesFollowTheirKeyTimesLinearOrInSteps)
{
    CatRigTimeline timeline;
    CatRigTimeline::Animation moves;
    moves.key = QStringLiteral("move");
    moves.layer = Layer::root;
    moves.property = Property::position;
    moves.duration = 1;
    moves.values = {CatRigTimeline::pointValue({0, 0}), CatRigTimeline::pointValue({10, 0}),
                    CatRigTimeline::pointValue({10, 40})};
    // The duration is 1, so key times read directly as times. At 0.6 the second span runs from 0.2
    // to 1, so its progress is (0.6 − 0.2) / 0.8 = 0.5, which gives y = 20 while x rests at 10.
    moves.keyTimes = {0, 0.2, 1};
    timeline.add(moves);
    EXPECT_EQ(timeline.present(Layer::root, 0.1).position, QPointF(5, 0));
    EXPECT_EQ(timeline.present(Layer::root, 0.6).position, QPointF(10, 20));

    CatRigTimeline::Animation pictures;
    pictures.key = QStringLiteral("pictures");
    pictures.layer = Layer::front;
    pictures.property = Property::contents;
    pictures.duration = 1;
    // Stepped values are held, not blended, so two values take three key times: 3 holds from 0 up
    // to 0.5 and 7 from 0.5 on. The switch falls exactly on the key time.
    pictures.discrete = true;
    pictures.values = {CatRigTimeline::scalarValue(3), CatRigTimeline::scalarValue(7)};
    pictures.keyTimes = {0, 0.5, 1};
    timeline.add(pictures);
    EXPECT_EQ(timeline.present(Layer::front, 0.49).contents, 3);
    EXPECT_EQ(timeline.present(Layer::front, 0.5).contents, 7);
}

TEST(CatRigTimeline, TimingCurvesAndAdditiveValues)
{
    EXPECT_NEAR(CatRigTimeline::timed(CatRigTimeline::Timing::easeInEaseOut, 0.5), 0.5, 1e-6);
    EXPECT_LT(CatRigTimeline::timed(CatRigTimeline::Timing::easeInEaseOut, 0.2), 0.2);
    EXPECT_GT(CatRigTimeline::timed(CatRigTimeline::Timing::easeOut, 0.5), 0.6);
    EXPECT_DOUBLE_EQ(CatRigTimeline::timed(CatRigTimeline::Timing::easeOut, 1), 1);

    CatRigTimeline timeline;
    timeline.model(Layer::heart).position = QPointF(4, 30);
    CatRigTimeline::Animation rise;
    rise.layer = Layer::heart;
    rise.property = Property::positionY;
    rise.duration = 2;
    // An additive value is put on top of the resting one. Halfway through, the ramp gives 5, so y
    // shows 30 + 5 = 35, while x stays 4 because positionY drives one coordinate.
    rise.additive = true;
    rise.values = {CatRigTimeline::scalarValue(0), CatRigTimeline::scalarValue(10)};
    timeline.add(rise);
    EXPECT_EQ(timeline.present(Layer::heart, 1).position, QPointF(4, 35));
}

TEST(CatRigTimeline, LayersMapThroughTheirParentsAboutTheirAnchors)
{
    CatRigTimeline timeline;
    auto& root = timeline.model(Layer::root);
    root.bounds = QRectF(0, 0, 112, 132);
    root.anchor = QPointF(0, 0);
    root.position = QPointF(100, 200);
    auto& sizer = timeline.model(Layer::sizer);
    sizer.bounds = QRectF(0, 0, 112, 132);
    // An anchor is a fraction of the bounds, not a point: 56/112 and 48/132 stand for the point
    // (56, 48). The position is the same point in the parent, so scaling leaves it in place and
    // the root shifts it by (100, 200) to (156, 248).
    sizer.anchor = QPointF(56.0 / 112, 48.0 / 132);
    sizer.position = QPointF(56, 48);
    sizer.transform = CatAffine::scale(2, 2);
    const CatAffine toWindow = timeline.toWindow(Layer::sizer, 0);
    // The ground point stays put; the rest grows round it.
    EXPECT_EQ(toWindow.map(QPointF(56, 48)), QPointF(156, 248));
    EXPECT_EQ(toWindow.map(QPointF(66, 48)), QPointF(176, 248));
    EXPECT_EQ(toWindow.inverted().map(QPointF(176, 248)), QPointF(66, 48));

    // A mirrored child: its left edge shows on the right.
    auto& back = timeline.model(Layer::box);
    back.bounds = QRectF(0, 0, 20, 10);
    back.position = QPointF(56, 48);
    back.transform = CatAffine::scale(-1, 1);
    // The box sets no anchor, and the result relies on the default being its centre, here (10, 5).
    // The left edge lies 10 before it and mirroring puts it 10 after, at (66, 48) in the sizer,
    // which was shown above to land on (176, 248).
    EXPECT_EQ(timeline.toWindow(Layer::box, 0).map(QPointF(0, 5)), QPointF(176, 248));
}

TEST(CatRigTimeline, AllLayersShownAtOnceAreWhatEachLayerShowsOnItsOwn)
{
    CatRigTimeline timeline;
    timeline.model(Layer::root).position = QPointF(300, 40);
    timeline.model(Layer::root).opacity = 0.9;
    timeline.model(Layer::sizer).transform = CatAffine::scale(1.5, 1.5);
    timeline.model(Layer::box).bounds = QRectF(0, 0, 60, 40);
    timeline.model(Layer::front).bounds = QRectF(2, 3, 50, 30);
    timeline.model(Layer::front).contents = 1;
    timeline.model(Layer::zzz).opacity = 0;
    auto animation = [&](Layer layer, Property property, double begin, double duration,
                         std::vector<CatRigTimeline::Value> values) {
        CatRigTimeline::Animation a;
        // A second animation under the same key on a layer replaces the first, so the key is made
        // from the layer and property numbers to keep entries apart.
        a.key = QStringLiteral("%1 %2").arg(int(layer)).arg(int(property));
        a.layer = layer;
        a.property = property;
        a.begin = begin;
        a.duration = duration;
        a.values = std::move(values);
        return a;
    };
    // Layers' animations interleaved, two on one property of a layer, one done, one not yet
    // begun, one kept past its end, one in steps, one eased.
    CatRigTimeline::Animation walk =
        animation(Layer::root, Property::position, 0, 4,
                  {CatRigTimeline::pointValue({0, 0}), CatRigTimeline::pointValue({80, 10})});
    walk.additive = true;
    timeline.add(walk);
    timeline.add(animation(Layer::front, Property::opacity, 1, 2,
                           {CatRigTimeline::scalarValue(0.2), CatRigTimeline::scalarValue(1)}));
    CatRigTimeline::Animation pictures =
        animation(Layer::front, Property::contents, 0, 3,
                  {CatRigTimeline::scalarValue(1), CatRigTimeline::scalarValue(2),
                   CatRigTimeline::scalarValue(3)});
    pictures.discrete = true;
    timeline.add(pictures);
    CatRigTimeline::Animation sway =
        animation(Layer::box, Property::transform, 0.5, 1,
                  {CatRigTimeline::transformValue(CatAffine{1, 0, 0.1, 1, 0, 0}),
                   CatRigTimeline::transformValue(CatAffine{1, 0, -0.1, 1, 0, 0})});
    sway.timing = CatRigTimeline::Timing::easeInEaseOut;
    sway.additive = true;
    timeline.add(sway);
    CatRigTimeline::Animation letters =
        animation(Layer::zzz, Property::opacity, 0, 1,
                  {CatRigTimeline::scalarValue(0), CatRigTimeline::scalarValue(0.7)});
    letters.kept = true;
    timeline.add(letters);
    CatRigTimeline::Animation bob =
        animation(Layer::root, Property::positionY, 1.5, 1,
                  {CatRigTimeline::scalarValue(0), CatRigTimeline::scalarValue(6)});
    bob.key = QStringLiteral("bob");
    bob.additive = true;
    timeline.add(bob);
    timeline.add(
        animation(Layer::heart, Property::position, 9, 1,
                  {CatRigTimeline::pointValue({1, 1}), CatRigTimeline::pointValue({2, 2})}));

    // The times catch different states: at 0 the walk has just begun, at 0.7 the sway is running,
    // 2.5 is the instant the bob ends, 3.0 ends both of front's animations, and at 5.0 only the
    // kept letters still count. The heart's animation begins at 9, so it must leave no trace at
    // these times.
    for (const double t : {0.0, 0.7, 1.2, 1.9, 2.5, 3.0, 5.0}) {
        const CatRigTimeline::Shown shown = timeline.shown(t);
        for (int i = 0; i < CatRigTimeline::layerCount; ++i) {
            const auto layer = Layer(i);
            const CatRigTimeline::LayerState one = timeline.present(layer, t);
            const CatRigTimeline::LayerState& all = shown[layer];
            const auto where = QStringLiteral("layer %1 at %2").arg(i).arg(t).toStdString();
            EXPECT_EQ(all.bounds, one.bounds) << where;
            EXPECT_EQ(all.anchor, one.anchor) << where;
            EXPECT_EQ(all.position, one.position) << where;
            EXPECT_EQ(all.transform, one.transform) << where;
            EXPECT_EQ(all.opacity, one.opacity) << where;
            EXPECT_EQ(all.contents, one.contents) << where;
        }
        // A layer's opacity and map take in its parents': front sits in the box, the box in
        // the sizer, the sizer in the root.
        const std::vector<Layer> chain = {Layer::front, Layer::box, Layer::sizer, Layer::root};
        double opacity = 1;
        CatAffine map;
        for (const Layer layer : chain) {
            opacity *= timeline.present(layer, t).opacity;
            // The chain runs from child to root, so each parent's map is multiplied on the left of
            // what has been gathered so far. With the factors swapped, the parent's map would
            // apply before the child's.
            map = CatRigTimeline::toParent(timeline.present(layer, t)) * map;
        }
        EXPECT_NEAR(shown.opacity(Layer::front), opacity, 1e-12) << t;
        EXPECT_NEAR(shown.toWindow(Layer::front).tx, map.tx, 1e-9) << t;
        EXPECT_NEAR(shown.toWindow(Layer::front).ty, map.ty, 1e-9) << t;
        EXPECT_NEAR(shown.toWindow(Layer::front).a, map.a, 1e-12) << t;
        if (t >= 1) {
            // Kept at its last value, under the root's.
            EXPECT_DOUBLE_EQ(shown.opacity(Layer::zzz), 0.7 * 0.9) << t;
        }
    }
    EXPECT_FALSE(timeline.shown(100).removed);
    // Removal is a moment on the timeline, not an immediate change: time 100 itself already counts
    // as removed, while 99 still does not.
    timeline.removeAt(100);
    EXPECT_TRUE(timeline.shown(100).removed);
    EXPECT_FALSE(timeline.shown(99).removed);
}
