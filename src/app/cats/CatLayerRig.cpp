/*
 * Turns a cat's state into a small tree of layers, and answers whether a point hits the cat as
 * those layers show it. A refresh copies the cat into a look and runs a step for each part; most
 * steps compare with what was last shown and leave early when nothing changed. Lasting values go
 * into the timeline's model, and movement is added as animations over it. A walk is laid out whole
 * as keyframes by play() and cleared by settle(). Pictures live in numbered slots that layers and
 * animations refer to, and a slot is used again once nothing names it.
 */
#include "app/cats/CatLayerRig.h"

#include "app/cats/CatFieldPanel.h"
#include "app/cats/CatHitMask.h"
#include "app/cats/CatPictures.h"
#include "core/board/StatePalette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace purrlot {

namespace {

using Property = CatRigTimeline::Property;
using Timing = CatRigTimeline::Timing;
using Animation = CatRigTimeline::Animation;

// The point of the 112 by 132 canvas that resizing and shrinking leave in place. Walk samples give
// where this point goes, so play() subtracts it to get the root's position.
constexpr QPointF groundPoint(56, 48);
constexpr double pi = std::numbers::pi;

// Where a hop stands: `air` runs from 0 to 1 between take-off and landing, and `squash` rises to 1
// and falls back within the crouch and again within the landing.
struct Hop {
    bool airborne = false;
    double air = 0;
    double squash = 0;
};

// Crouch up to 0.16, in the air up to 0.84, then the landing.
Hop hopPhases(std::optional<double> hop)
{
    Hop out;
    if (!hop)
        return out;
    const double h = *hop;
    out.airborne = h > 0.16 && h < 0.84;
    // 0.68 is the airborne stretch, 0.84 - 0.16: a hop at 0.5 gives air 0.5. Squash peaks at 0.08
    // and 0.92 and is back to about 0 at take-off, so the phases join without a jump.
    out.air = out.airborne ? (h - 0.16) / 0.68 : 0;
    if (h <= 0.16)
        out.squash = std::sin(h / 0.16 * pi);
    else if (h >= 0.84)
        out.squash = std::sin((h - 0.84) / 0.16 * pi);
    return out;
}

int legFrame(double phase)
{
    // Phase 1.3 gives floor(5.2) = 5 and so frame 1. Phase -0.1 gives -1, whose remainder is
    // negative in C++, and the next line turns it into 3.
    const int frame = static_cast<int>(std::floor(4 * phase)) % 4;
    return frame < 0 ? frame + 4 : frame;
}

CatAffine shrinkTransform(double s)
{
    return s < 1 ? CatAffine::scaleAbout(s, groundPoint) : CatAffine{};
}

} // namespace

// play() picks these by index, so their order matters. settle() removes the whole set, and
// contains() looks for the first to tell whether a walk is on.
const std::array<QString, 7> CatLayerRig::walkKeys = {
    QStringLiteral("walk.rig"),     QStringLiteral("walk.box"),    QStringLiteral("walk.lift"),
    QStringLiteral("walk.picture"), QStringLiteral("walk.ground"), QStringLiteral("walk.fade"),
    QStringLiteral("walk.shrink")};

QRectF CatLayerRig::reach(CatSize size)
{
    // Relative to the root's position. A scale of 2, for example, would give x from -56 to 168 and
    // y from -48 to 216.
    return CatAffine::scaleAbout(CatSizes::scale(size), groundPoint)
        .mapRect(QRectF(0, 0, 112, 132));
}

QRectF CatLayerRig::anySizesReach()
{
    QRectF all;
    for (CatSize size : CatSizes::allCases)
        all |= reach(size);
    return all;
}

CatLayerRig::CatLayerRig(Cat* cat, Services services) : m_cat(cat), m_services(std::move(services))
{
    // Without a clock, time stands at 0.
    if (!m_services.now)
        m_services.now = [] { return 0.0; };
    auto& root = m_timeline.model(Layer::root);
    root.bounds = QRectF(0, 0, 112, 132);
    // Anchored at its corner, so the root's position is where the canvas's lower left corner goes,
    // not the cat's feet.
    root.anchor = QPointF(0, 0);
    auto& sizer = m_timeline.model(Layer::sizer);
    sizer.bounds = QRectF(0, 0, 112, 132);
    // The anchor is the ground point as a fraction of the bounds. With the position on the same
    // point the canvas stays where it was, and scaling leaves that point fixed.
    sizer.anchor = QPointF(56.0 / 112, 48.0 / 132);
    sizer.position = groundPoint;
    auto& ground = m_timeline.model(Layer::ground);
    ground.bounds = QRectF(0, 0, 76, 18);
    ground.position = QPointF(56, 26);
    auto& box = m_timeline.model(Layer::box);
    box.bounds = QRectF(0, 0, 84, 66);
    // Anchored at the middle of its lower edge, so squashing and stretching keep the feet at y 19,
    // and a lift is simply added to that.
    box.anchor = QPointF(0.5, 0);
    box.position = QPointF(56, 19);
    // The sprite reaches 12 points beyond the box on every side.
    for (Layer layer : {Layer::front, Layer::back}) {
        auto& sprite = m_timeline.model(layer);
        sprite.bounds = QRectF(0, 0, 108, 90);
        // This is (42, 33), the middle of the 84 by 66 box; 108 by 90 is the box with 12 added on
        // each side.
        sprite.position = QPointF(-12 + 54, -12 + 45);
    }
    // The back layer shows the same picture mirrored, for a cat facing left.
    m_timeline.model(Layer::back).transform = CatAffine::scale(-1, 1);
    // Shown only when asked for; the first refresh must not flash them.
    m_timeline.model(Layer::heart).opacity = 0;
    m_timeline.model(Layer::zzz).opacity = 0;
}

CatPictures& CatLayerRig::pictures() const
{
    return m_services.pictures ? *m_services.pictures : CatPictures::shared();
}

QImage CatLayerRig::image(int contents) const
{
    // keep() gives -1 for no picture, which ends here as a null image.
    if (contents < 0 || contents >= static_cast<int>(m_images.size()))
        return {};
    return m_images[static_cast<size_t>(contents)];
}

QRect CatLayerRig::drawnPart(int contents) const
{
    if (!hasImage(contents))
        return {};
    const auto i = static_cast<size_t>(contents);
    const QImage& image = m_images[i];
    // Slots not looked at yet get key 0 and an empty part. The reference taken below holds because
    // the list does not grow again in this call.
    if (m_drawnParts.size() <= i)
        m_drawnParts.resize(m_images.size(), {0, QRect()});
    auto& [key, part] = m_drawnParts[i];
    // The key is compared and not just the slot, since keep() may have put another picture there.
    if (key == image.cacheKey())
        return part;
    // A walking cat's slots take turns with its few stride pictures: each comes back often.
    if (const auto known = m_drawnByKey.find(image.cacheKey()); known != m_drawnByKey.end()) {
        key = known->first;
        part = known->second;
        return part;
    }
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied ||
                                image.format() == QImage::Format_ARGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Whole rows only: smooth scaling steps along a row from where the row starts, so a row
    // cut short on the left could come out a shade apart.
    int top = 0;
    int bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        if (std::any_of(line, line + argb.width(), [](QRgb pixel) { return qAlpha(pixel) != 0; })) {
            if (bottom < 0)
                top = y;
            bottom = y;
        }
    }
    const QRect drawn = bottom < 0 ? QRect() : QRect(0, top, argb.width(), bottom - top + 1);
    key = image.cacheKey();
    // Two spare rows above and below, cut to the picture: drawn rows 10 to 40 give 8 to 42, and 0
    // to 40 give 0 to 42.
    part = drawn.isEmpty() ? QRect() : drawn.adjusted(0, -2, 0, 2) & argb.rect();
    // Emptied whole when full; a forgotten picture only costs one more scan of its rows.
    if (m_drawnByKey.size() >= drawnKept)
        m_drawnByKey.clear();
    m_drawnByKey.emplace(key, part);
    return part;
}

// Gives the slot that holds `image`, storing it if needed, or -1 for a null image. `taken` lists
// slots the caller has chosen but that no layer or animation names yet; without it they could be
// overwritten.
int CatLayerRig::keep(const QImage& image, const std::vector<int>& taken)
{
    if (image.isNull())
        return -1;
    for (size_t i = 0; i < m_images.size(); ++i) {
        if (!m_images[i].isNull() && m_images[i].cacheKey() == image.cacheKey())
            return static_cast<int>(i);
    }
    // Reuse a slot that no layer and no animation names any more.
    std::vector<bool> used(m_images.size(), false);
    // Slot numbers travel through the timeline as doubles. Negative ones mean no picture and mark
    // nothing.
    auto mark = [&](double v) {
        const auto i = static_cast<size_t>(std::lround(v));
        if (v >= 0 && i < used.size())
            used[i] = true;
    };
    for (int i : taken)
        mark(i);
    for (int l = 0; l < CatRigTimeline::layerCount; ++l)
        mark(m_timeline.model(Layer(l)).contents);
    // Each value of a picture animation counts, also those still to come; otherwise a walk could
    // switch to a picture stored over its own.
    for (const Animation& a : m_timeline.animations()) {
        if (a.property == Property::contents) {
            for (const auto& v : a.values)
                mark(v[0]);
        }
    }
    for (size_t i = 0; i < used.size(); ++i) {
        if (!used[i]) {
            m_images[i] = image;
            return static_cast<int>(i);
        }
    }
    m_images.push_back(image);
    return static_cast<int>(m_images.size() - 1);
}

QPointF CatLayerRig::snapped(QPointF origin, CatSize size) const
{
    // The sizer scales the overlays by the size about the ground point, and the window shows
    // them at the backing scale: their corners land on whole device pixels only when snapped
    // in those units, measured from the ground point.
    const double backing = m_services.backing > 0 ? m_services.backing : 1;
    // Device pixels per canvas unit. With v = 2, an x of 10.3 lies -91.4 pixels from the ground
    // point, rounds to -91 and comes back as 10.5.
    const double v = backing * CatSizes::scale(size);
    return {std::round(v * (origin.x() - groundPoint.x())) / v + groundPoint.x(),
            std::round(v * (origin.y() - groundPoint.y())) / v + groundPoint.y()};
}

void CatLayerRig::setFrame(Layer layer, QPointF origin, QSizeF size)
{
    auto& state = m_timeline.model(layer);
    state.bounds = QRectF(QPointF(0, 0), size);
    // The position is the frame's centre: a 10 by 20 frame at (5, 5) gets (10, 15).
    state.position = origin + QPointF(size.width() / 2, size.height() / 2);
}

// The change a layer makes on its own when a property is set with a duration: from what it
// shows now to the new model value.
void CatLayerRig::fade(Layer layer, Property property, const CatRigTimeline::Value& to,
                       double duration)
{
    // What shows now is read before the model changes, so a fade turned round halfway goes on from
    // there without a jump. Only opacity and position are handled.
    const double t = now();
    const CatRigTimeline::Value from =
        CatRigTimeline::valueOf(m_timeline.present(layer, t), property);
    auto& state = m_timeline.model(layer);
    if (property == Property::opacity)
        state.opacity = to[0];
    else if (property == Property::position)
        state.position = QPointF(to[0], to[1]);
    // The model already holds the new value, so with no duration or no difference there is nothing
    // to animate.
    if (duration <= 0 || from == to)
        return;
    Animation a;
    a.key = property == Property::opacity ? QStringLiteral("opacity") : QStringLiteral("position");
    a.layer = layer;
    a.property = property;
    a.begin = t;
    a.duration = duration;
    a.values = {from, to};
    a.timing = Timing::implicit;
    m_timeline.add(std::move(a));
}

std::pair<CatAffine, double> CatLayerRig::groundLook(CatPose pose, double size, double lift)
{
    // The shadow shrinks and pales as the cat rises, up to a lift of 36. A standing cat of size 1
    // lifted 18 has t = 0.5, which gives scale 0.88 * 0.775 = 0.682 and opacity 0.725.
    const double t = std::min(lift / 36, 1.0);
    double factor = 1.0;
    switch (pose) {
    case CatPose::standing:
        factor = 0.88;
        break;
    case CatPose::sitting:
        factor = 0.78;
        break;
    case CatPose::lying:
    case CatPose::sleeping:
        factor = 1.0;
        break;
    }
    const double k = size * factor * (1 - 0.45 * t);
    return {CatAffine::scale(k, k), 1 - 0.55 * t};
}

QPointF CatLayerRig::headTop(const Look& look, double lift)
{
    // Offsets within the 84 by 66 box, hx from its middle towards the face and hy down from its
    // top. Standing at size 1 with no lift they give (78, 81) facing right and (34, 81) facing
    // left.
    double hx = 22, hy = 4;
    if (look.pose == CatPose::lying)
        hy = 13;
    else if (look.pose == CatPose::sleeping) {
        hx = 18;
        hy = 22;
    }
    const double c = look.coat.size;
    const double x = look.facing == CatFacing::right ? 56 + hx * c : 56 - hx * c;
    return {x, lift + 19 + (66 - hy) * c};
}

CatAffine CatLayerRig::boxTransform(double size, CatFacing facing, double bob,
                                    std::optional<double> air, double squash)
{
    CatAffine m = CatAffine::scale(size, size).translated(0, bob);
    if (air) {
        // Nose up on take-off, down on landing.
        const double angle = (0.5 - *air) * 0.5;
        // The lean goes from 0.25 at take-off through 0 at the top to -0.25 at landing, and its
        // sign turns with the facing so that the nose leads either way.
        m = m.rotated(facing == CatFacing::right ? angle : -angle);
        // The stretch is greatest in mid-air: at air 0.5 the width is 0.95 and the height 1.08 of
        // the usual.
        const double e = std::sin(pi * *air) * 0.05;
        m = m.scaled(1 - e, 1 + 1.6 * e);
    }
    if (squash > 0)
        m = m.scaled(1 + 0.08 * squash, 1 - 0.14 * squash);
    return m;
}

CatLayerRig::Look CatLayerRig::lookOf(const Cat& cat)
{
    // Takes everything show() needs, so that show() and its steps read nothing from the cat
    // itself.
    Look look;
    look.coat = cat.coat();
    look.name = cat.name();
    look.state = cat.state();
    look.size = cat.size();
    look.facing = cat.facing();
    look.pose = cat.pose();
    look.walking = cat.isWalking();
    look.walkPhase = cat.walkPhase();
    look.hop = cat.hop();
    look.hopHeight = cat.hopHeight();
    look.petted = cat.isPetted();
    look.blinking = cat.isBlinking();
    look.goingHome = cat.isGoingHome();
    look.tailAngle = cat.tailAngle();
    look.dozePhase = cat.dozePhase();
    look.shrink = cat.shrink(cat.position());
    return look;
}

void CatLayerRig::refresh()
{
    // With no cat the layers keep their last look.
    if (!m_cat)
        return;
    show(lookOf(*m_cat));
}

void CatLayerRig::show(const Look& look)
{
    const double t = now();
    // Runs before the steps, because keep() treats the slots named by animations still in the
    // timeline as taken.
    m_timeline.prune(t);
    sizeStep(look, t);

    m_timeline.model(Layer::root).transform = shrinkTransform(look.shrink);
    const Hop hop = hopPhases(look.hop);
    const double b = look.coat.size * (look.petted ? 1.07 : 1);
    // The absolute sine gives two bobs per walk cycle, 2 points high at phases 0.25 and 0.75, and
    // none in the air.
    const double bob =
        look.walking && !hop.airborne ? std::abs(std::sin(2 * pi * look.walkPhase)) * 2 : 0;
    m_timeline.model(Layer::box).transform = boxTransform(
        b, look.facing, bob, hop.airborne ? std::optional(hop.air) : std::nullopt, hop.squash);
    // An arc that starts and ends at 0 and reaches hopHeight at the middle of the flight; the box
    // rises by it, and the shadow and heart follow.
    const double lift = hop.airborne ? look.hopHeight * std::sin(hop.air * pi) : 0;
    m_timeline.model(Layer::box).position = QPointF(56, 19 + lift);
    const auto [groundTransform, groundOpacity] = groundLook(look.pose, look.coat.size, lift);
    m_timeline.model(Layer::ground).transform = groundTransform;
    m_timeline.model(Layer::ground).opacity = groundOpacity;

    spriteStep(look, hop.airborne);
    facingStep(look);
    tagStep(look);
    heartStep(look, lift);
    zzzStep(look);
    askForFrame();
}

void CatLayerRig::sizeStep(const Look& look, double t)
{
    if (m_shown.size == look.size)
        return;
    const std::optional<CatSize> previous = m_shown.size;
    m_shown.size = look.size;
    // Taken before the model changes, so a resize that interrupts another starts from the scale
    // now showing.
    const CatAffine from = m_timeline.present(Layer::sizer, t).transform;
    const double s = CatSizes::scale(look.size);
    const CatAffine to = CatAffine::scale(s, s);
    m_timeline.model(Layer::sizer).transform = to;
    const bool still = m_services.reduceMotion && m_services.reduceMotion();
    // The first size, and any size under reduced motion, applies at once.
    if (previous && !still) {
        Animation a;
        a.key = QStringLiteral("resize");
        a.layer = Layer::sizer;
        a.property = Property::transform;
        a.begin = t;
        a.duration = 0.35;
        a.values = {CatRigTimeline::transformValue(from), CatRigTimeline::transformValue(to)};
        a.timing = Timing::easeInEaseOut;
        m_timeline.add(std::move(a));
    }
    m_timeline.model(Layer::ground).contents = keep(pictures().groundShadow(look.size));
}

void CatLayerRig::spriteStep(const Look& look, bool airborne)
{
    // The key holds all that decides the sprite here. While it stays equal no picture is fetched,
    // so whatever changes the drawing has to be part of it.
    CatSprites::Key key;
    key.coat = look.coat.key;
    key.accent = toString(look.state);
    key.pose = look.pose;
    key.size = look.size;
    key.tail = look.tailAngle;
    // Leg frames count only when walking on the ground; a leaping or resting cat keeps 0, so its
    // phase does not change the key.
    key.legFrame = look.walking && !airborne ? legFrame(look.walkPhase) : 0;
    key.leaping = airborne;
    key.eyesShut = look.blinking || look.pose == CatPose::sleeping || look.petted || look.goingHome;
    if (m_shown.key == key)
        return;
    m_shown.key = key;
    // Kept beside the slot as well, since contains() reads this image for hits when no walk is
    // playing.
    m_picture = CatSprites::image(key, look.coat, palette(look.state).accent);
    const int contents = keep(m_picture);
    m_timeline.model(Layer::front).contents = contents;
    m_timeline.model(Layer::back).contents = contents;
}

void CatLayerRig::facingStep(const Look& look)
{
    if (m_shown.facing == look.facing)
        return;
    // The first facing shows at once; later turns cross-fade.
    const double duration = m_shown.facing ? 0.22 : 0;
    const bool right = look.facing == CatFacing::right;
    // Facing right shows the front layer and facing left the mirrored back one. The model values
    // swap at once, and contains() goes by them.
    fade(Layer::front, Property::opacity, CatRigTimeline::scalarValue(right ? 1 : 0), duration);
    fade(Layer::back, Property::opacity, CatRigTimeline::scalarValue(right ? 0 : 1), duration);
    m_shown.facing = look.facing;
}

void CatLayerRig::tagStep(const Look& look)
{
    if (m_shown.tag && m_shown.tag->title == look.name.title &&
        m_shown.tag->state == look.state && m_shown.tag->size == look.size)
        return;
    m_shown.tag = Shown::Tag{look.name.title, look.state, look.size};
    const CatPictures::Picture tag = pictures().tag(look.name, look.state, look.size);
    m_timeline.model(Layer::nameTag).contents = keep(tag.image);
    // Without a picture the frame is empty, so the tag takes no hits.
    const QSizeF size = tag.image.isNull() ? QSizeF() : tag.size;
    // Centred across the canvas at its lower edge: a tag 40 wide starts at x 36, before snapping.
    setFrame(Layer::nameTag, snapped(QPointF((112 - size.width()) / 2, 0), look.size), size);
}

void CatLayerRig::heartStep(const Look& look, double lift)
{
    const QPointF p = headTop(look, lift);
    const CatPictures::Picture heart = pictures().heart(look.size);
    const QSizeF size = heart.image.isNull() ? QSizeF() : heart.size;
    // To the right of the head when facing right; facing left it starts 12 points further left.
    const double x = look.facing == CatFacing::right ? p.x() : p.x() - 12;
    const QRectF frame(snapped(QPointF(x, p.y() - 10), look.size), size);
    // The frame is compared too, so the heart keeps up with the head through hops and changes of
    // pose.
    if (m_shown.petted == look.petted && m_shown.heart == frame && m_shown.heartSize == look.size)
        return;
    if (m_shown.heartSize != look.size) {
        m_shown.heartSize = look.size;
        m_timeline.model(Layer::heart).contents = keep(heart.image);
    }
    setFrame(Layer::heart, frame.topLeft(), frame.size());
    m_shown.heart = frame;
    if (m_shown.petted != look.petted) {
        m_shown.petted = look.petted;
        fade(Layer::heart, Property::opacity, CatRigTimeline::scalarValue(look.petted ? 1 : 0),
             0.2);
    }
}

void CatLayerRig::zzzStep(const Look& look)
{
    if (look.pose != CatPose::sleeping) {
        // An empty doze means the letters are already fading or gone, so the fade starts once per
        // waking. Their picture stays in place for it to show.
        if (!m_shown.doze)
            return;
        m_shown.doze.reset();
        fade(Layer::zzz, Property::opacity, CatRigTimeline::scalarValue(0), 0.4);
        return;
    }
    // Brings any phase into 0 to 7, negative ones too: -3 leaves -3, and adding 8 gives 5.
    const int phase = ((look.dozePhase % 8) + 8) % 8;
    if (m_shown.doze == phase && m_shown.zzzSize == look.size)
        return;
    m_shown.doze = phase;
    const CatPictures::Picture zzz = pictures().zzz(phase, look.size);
    m_timeline.model(Layer::zzz).contents = keep(zzz.image);
    m_shown.zzzSize = look.size;
    const QPointF p = headTop(look, 0);
    const double x = look.facing == CatFacing::right ? p.x() - 2 : p.x() - 16;
    const QSizeF size = zzz.image.isNull() ? QSizeF() : zzz.size;
    const QPointF origin = snapped(QPointF(x, p.y() - 12), look.size);
    // The frame moves with the letters' fade; the new picture's size applies at once.
    m_timeline.model(Layer::zzz).bounds = QRectF(QPointF(0, 0), size);
    const QPointF position = origin + QPointF(size.width() / 2, size.height() / 2);
    fade(Layer::zzz, Property::position, CatRigTimeline::pointValue(position), 0.5);
    fade(Layer::zzz, Property::opacity, CatRigTimeline::scalarValue(1), 0.5);
}

// Only an animation is added: the root's model opacity is left alone and holds once the 0.3 s are
// over.
void CatLayerRig::appear()
{
    Animation a;
    a.key = QStringLiteral("appear");
    a.layer = Layer::root;
    a.property = Property::opacity;
    a.begin = now();
    a.duration = 0.3;
    a.values = {CatRigTimeline::scalarValue(0), CatRigTimeline::scalarValue(1)};
    m_timeline.add(std::move(a));
    askForFrame();
}

void CatLayerRig::grow(double scale)
{
    // The model goes to full size first, and the animation starts from the shrunk scale. A scale
    // of 1 or more starts at full size, so nothing is seen to grow.
    m_timeline.model(Layer::root).transform = CatAffine{};
    Animation a;
    a.key = QStringLiteral("grow");
    a.layer = Layer::root;
    a.property = Property::transform;
    a.begin = now();
    a.duration = 0.3;
    a.values = {CatRigTimeline::transformValue(shrinkTransform(scale)),
                CatRigTimeline::transformValue(CatAffine{})};
    a.timing = Timing::easeOut;
    m_timeline.add(std::move(a));
    askForFrame();
}

// The heart's model is not touched, so afterwards it shows or hides as petting last left it.
void CatLayerRig::cheer()
{
    const double t = now();
    Animation flash;
    flash.key = QStringLiteral("cheer");
    flash.layer = Layer::heart;
    flash.property = Property::opacity;
    flash.begin = t;
    flash.duration = 1.2;
    for (double v : {0.0, 1.0, 1.0, 0.0})
        flash.values.push_back(CatRigTimeline::scalarValue(v));
    // Over 1.2 s the heart is fully shown from 0.18 s to 0.72 s, then fades until the end.
    flash.keyTimes = {0, 0.15, 0.6, 1};
    m_timeline.add(std::move(flash));

    Animation rise;
    rise.key = QStringLiteral("cheer.rise");
    rise.layer = Layer::heart;
    rise.property = Property::positionY;
    rise.begin = t;
    rise.duration = 1.2;
    rise.values = {CatRigTimeline::scalarValue(0), CatRigTimeline::scalarValue(10)};
    // Added to the heart's own position, so heartStep() can still move it while it rises up to 10
    // points.
    rise.additive = true;
    m_timeline.add(std::move(rise));
    askForFrame();
}

void CatLayerRig::settle(QPointF spot)
{
    m_timeline.remove({Layer::root, Layer::box, Layer::ground, Layer::front, Layer::back},
                      walkKeys);
    m_timeline.model(Layer::root).position = spot;
    // The walk may have left its own picture in the layers; forgetting the key makes the next
    // refresh set the sprite again.
    m_shown.key.reset();
}

void CatLayerRig::disappear()
{
    const double t = now();
    // Starts from the opacity now showing, so a cat sent off while still appearing does not flash.
    // The removal below is timed to the fade's end, and isGone() turns true then.
    fade(Layer::root, Property::opacity, CatRigTimeline::scalarValue(0), 0.35);
    m_timeline.removeAt(t + 0.35);
    // The fade shows from now on, whatever the herd's clock does: the last cat home stops it.
    askForFrame();
}

void CatLayerRig::askForFrame() const
{
    // With no field, or one that is not a panel, the cast gives null and no frame is asked for.
    if (auto* panel = dynamic_cast<CatFieldPanel*>(m_field))
        panel->requestFrame();
}

bool CatLayerRig::isGone() const
{
    return m_timeline.isRemoved(now());
}

void CatLayerRig::attach(CatField& field)
{
    // Held as a plain pointer: attaching does not keep the field alive.
    m_field = &field;
}

void CatLayerRig::moveTo(QPointF spot)
{
    // `spot` is for the canvas's lower left corner, as in settle(), not for the ground point.
    m_timeline.model(Layer::root).position = spot;
}

QRectF CatLayerRig::nameTagFrame() const
{
    const auto& tag = m_timeline.model(Layer::nameTag);
    // In the sizer's coordinates, so before the size's scale and the root's position are applied.
    return CatRigTimeline::toParent(tag).mapRect(tag.bounds);
}

void CatLayerRig::play(const WalkPlan& plan, WalkPlan::Range range, QPointF origin, double elapsed)
{
    const auto count = static_cast<qsizetype>(plan.samples.size());
    // The assertion speaks up in debug builds; the same test below makes a bad range do nothing
    // where assertions are compiled out.
    Q_ASSERT(range.first >= 0 && range.last < count && range.first <= range.last);
    if (range.first < 0 || range.last >= count || range.first > range.last || !m_cat)
        return;
    const Cat& cat = *m_cat;
    const auto at = [&](qsizetype i) -> const WalkPlan::Sample& {
        return plan.samples[static_cast<size_t>(i)];
    };
    const double t0 = at(range.first).time;
    const double t1 = at(range.last).time;
    if (!(t1 > t0))
        return;
    // Times have to rise strictly from sample to sample, or key times would coincide. All these
    // checks come before the timeline is touched, so a refused walk changes nothing.
    for (qsizetype i = range.first; i < range.last; ++i) {
        if (!(at(i + 1).time > at(i).time))
            return;
    }
    const double span = t1 - t0;
    const double size = cat.coat().size;
    const Rgb accent = palette(cat.state()).accent;

    std::vector<double> keyTimes;
    std::vector<CatRigTimeline::Value> rig, box, lift, ground, fadeValues, shrink, pictures;
    std::vector<double> pictureTimes;
    std::vector<QImage> images;
    std::optional<CatSprites::Key> previous;
    for (qsizetype i = range.first; i <= range.last; ++i) {
        const WalkPlan::Sample& s = at(i);
        // The share of the range passed: for times from 2 to 6, a sample at 3 gets 0.25.
        const double keyTime = (s.time - t0) / span;
        keyTimes.push_back(keyTime);
        // From screen points to the root's position in the window, whose lower left corner is
        // `origin`.
        rig.push_back(CatRigTimeline::pointValue(s.point - groundPoint - origin));
        lift.push_back(CatRigTimeline::pointValue(QPointF(56, 19 + s.lift)));
        // Bob, lift, box and shadow follow the same formulas as show(), so a planned walk looks
        // like a refreshed one.
        const double bob = s.air ? 0 : std::abs(std::sin(2 * pi * s.phase)) * 2;
        box.push_back(
            CatRigTimeline::transformValue(boxTransform(size, plan.facing, bob, s.air, s.squash)));
        const auto [groundTransform, groundOpacity] = groundLook(CatPose::standing, size, s.lift);
        ground.push_back(CatRigTimeline::transformValue(groundTransform));
        fadeValues.push_back(CatRigTimeline::scalarValue(groundOpacity));
        shrink.push_back(CatRigTimeline::transformValue(shrinkTransform(cat.shrink(s.point))));

        CatSprites::Key key;
        key.coat = cat.coat().key;
        key.accent = toString(cat.state());
        key.pose = CatPose::standing;
        key.legFrame = s.air ? 0 : legFrame(s.phase);
        key.leaping = s.air.has_value();
        key.eyesShut = cat.isGoingHome();
        key.tail = 0;
        key.size = cat.size();
        // A picture is added only where the key changes, with the time it starts; samples that
        // look alike share one.
        if (key != previous) {
            previous = key;
            images.push_back(CatSprites::image(key, cat.coat(), accent));
            pictureTimes.push_back(keyTime);
        }
    }
    // One time more than there are pictures, so the last one also has an end: three pictures have
    // four times.
    pictureTimes.push_back(1);
    m_walkPicture = images.front();

    // `elapsed` is on the plan's clock. With t0 = 2, a span of 4 and elapsed 3, the animations
    // begin 1 s in the past and join the walk a quarter through. Values outside the range clamp to
    // its ends.
    const double e = std::clamp(elapsed - t0, 0.0, span);
    const double begin = now() - e;
    auto add = [&](const QString& key, Layer layer, Property property,
                   std::vector<CatRigTimeline::Value> values, const std::vector<double>& times,
                   bool discrete) {
        Animation a;
        a.key = key;
        a.layer = layer;
        a.property = property;
        a.begin = begin;
        a.duration = span;
        a.values = std::move(values);
        a.keyTimes = times;
        a.discrete = discrete;
        a.kept = true;
        m_timeline.add(std::move(a));
    };
    const auto& last = rig.back();
    // The model gets the walk's end, read through `last` before the next line moves the list away.
    m_timeline.model(Layer::root).position = QPointF(last[0], last[1]);
    add(walkKeys[0], Layer::root, Property::position, std::move(rig), keyTimes, false);
    add(walkKeys[1], Layer::box, Property::transform, std::move(box), keyTimes, false);
    add(walkKeys[2], Layer::box, Property::position, std::move(lift), keyTimes, false);
    add(walkKeys[4], Layer::ground, Property::transform, std::move(ground), keyTimes, false);
    add(walkKeys[5], Layer::ground, Property::opacity, std::move(fadeValues), keyTimes, false);
    // Only a cat with a home scaled below 1, or with a source, changes size on its way; for others
    // the root's transform is left as it is.
    if ((cat.home() && cat.homeScale() < 1) || cat.source()) {
        const auto& end = shrink.back();
        m_timeline.model(Layer::root).transform =
            CatAffine{end[0], end[1], end[2], end[3], end[4], end[5]};
        add(walkKeys[6], Layer::root, Property::transform, std::move(shrink), keyTimes, false);
    }
    if (images.size() >= 2) {
        std::vector<int> numbers;
        for (const QImage& image : images) {
            // Nothing in the timeline names these slots until the animations are added, so the
            // ones chosen so far are passed along to keep them from being reused.
            numbers.push_back(keep(image, numbers));
            pictures.push_back(CatRigTimeline::scalarValue(numbers.back()));
        }
        // The same sprites on both sides, each jumping to the next at its key time.
        add(walkKeys[3], Layer::front, Property::contents, pictures, pictureTimes, true);
        add(walkKeys[3], Layer::back, Property::contents, pictures, pictureTimes, true);
    } else {
        const int contents = keep(images.front());
        m_timeline.model(Layer::front).contents = contents;
        m_timeline.model(Layer::back).contents = contents;
        // With a single picture the layers hold it directly, and noting its key spares the next
        // refresh from setting the same sprite again.
        m_shown.key = previous;
    }
    askForFrame();
}

bool CatLayerRig::contains(QPointF point, bool tag) const
{
    const double t = now();
    if (m_timeline.isRemoved(t))
        return false;
    const CatRigTimeline::LayerState root = m_timeline.present(Layer::root, t);
    // A first cheap test that leaves the shrink out: shrinking goes towards the ground point,
    // which lies inside the reach, so it cannot carry the cat beyond it.
    const QPointF local = point - root.position;
    const bool resizing = m_timeline.has(Layer::sizer, QStringLiteral("resize"), t);
    // While a resize runs the scale lies between two sizes, so the reach of all of them is taken.
    const QRectF reachNow =
        resizing ? anySizesReach() : reach(m_shown.size.value_or(CatSize::medium));
    if (!reachNow.contains(local))
        return false;
    // Through every layer as shown, the root's shrink included, so a point is read where the
    // cat is drawn.
    const CatRigTimeline::Shown shown = m_timeline.shown(t);
    const CatAffine toSizer = shown.toWindow(Layer::sizer);
    // A layer scaled to nothing has no inverse, and no point can hit it.
    if (!toSizer.invertible())
        return false;
    const QPointF inSizer = toSizer.inverted().map(point);
    if (!shown[Layer::sizer].bounds.contains(inSizer))
        return false;
    if (tag) {
        const CatRigTimeline::LayerState& nameTag = shown[Layer::nameTag];
        if (CatRigTimeline::toParent(nameTag).mapRect(nameTag.bounds).contains(inSizer))
            return true;
    }
    // Chosen by the model's opacity, so during a turn's cross-fade the side the cat is turning to
    // is the one tested.
    const Layer sprite =
        m_timeline.model(Layer::front).opacity >= m_timeline.model(Layer::back).opacity
            ? Layer::front
            : Layer::back;
    const CatAffine toSprite = shown.toWindow(sprite);
    if (!toSprite.invertible())
        return false;
    // During a walk the range's first picture stands for all of its strides.
    const QImage& image = m_timeline.has(Layer::root, walkKeys[0], t) ? m_walkPicture : m_picture;
    // The inverse also undoes the back layer's mirroring, so the same unmirrored picture serves
    // both facings.
    return CatHitMask::covers(image, toSprite.inverted().map(point), shown[sprite].bounds);
}

} // namespace purrlot
