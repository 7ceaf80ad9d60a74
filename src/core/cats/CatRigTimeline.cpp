/*
 * Works out what each layer of a cat shows at a given time from its model state and the animations
 * on it. An animation goes through `progressOf`, `timed` and `sampled` to a value, and `apply`
 * lays that on a copy of the model, so asking for a time changes nothing stored. `shown` does this
 * for all layers in one pass, and the window maps, opacities and covered rectangle are built from
 * its result along the chain of parents. Finished animations stay in the list until `prune` or
 * `remove` takes them out.
 */
#include "core/cats/CatRigTimeline.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace purrlot {

namespace {

// The cubic Bézier timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1) at x.
double bezier(double x1, double y1, double x2, double y2, double x)
{
    auto curve = [](double p1, double p2, double s) {
        const double r = 1 - s;
        return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
    };
    // Halves the range until it finds the s whose x is the one asked for. This needs x1 and x2
    // within 0 to 1, where the curve's x does not fall as s grows.
    double lo = 0, hi = 1, s = x;
    for (int i = 0; i < 40; ++i) {
        const double at = curve(x1, x2, s);
        if (std::abs(at - x) < 1e-7)
            break;
        if (at < x)
            lo = s;
        else
            hi = s;
        s = (lo + hi) / 2;
    }
    return curve(y1, y2, s);
}

} // namespace

CatRigTimeline::CatRigTimeline() : m_revision(nextRevision()) {}

std::uint64_t CatRigTimeline::nextRevision()
{
    // One count for all timelines: a timeline made where another was never takes its place.
    static std::atomic<std::uint64_t> changes{0};
    return ++changes;
}

// The root counts as its own parent, so a walk up the chain has to stop at the root itself or it
// would not end.
CatRigTimeline::Layer CatRigTimeline::parent(Layer layer)
{
    switch (layer) {
    case Layer::root:
    case Layer::sizer:
        return Layer::root;
    case Layer::front:
    case Layer::back:
        return Layer::box;
    default:
        return Layer::sizer;
    }
}

double CatRigTimeline::timed(Timing timing, double x)
{
    x = std::clamp(x, 0.0, 1.0);
    switch (timing) {
    case Timing::linear:
        return x;
    case Timing::easeInEaseOut:
        return bezier(0.42, 0, 0.58, 1, x);
    case Timing::easeOut:
        return bezier(0, 0, 0.58, 1, x);
    case Timing::implicit:
        return bezier(0.25, 0.1, 0.25, 1, x);
    }
    return x;
}

// The new animation goes to the end of the list and so is applied after the others on its layer.
// One without values just takes the old one away, as `sampled` needs at least one value.
void CatRigTimeline::add(Animation animation)
{
    m_revision = nextRevision();
    remove(animation.layer, animation.key);
    if (animation.values.empty())
        return;
    m_animations.push_back(std::move(animation));
}

void CatRigTimeline::remove(Layer layer, const QString& key)
{
    m_revision = nextRevision();
    std::erase_if(m_animations, [&](const Animation& animation) {
        return animation.layer == layer && animation.key == key;
    });
}

void CatRigTimeline::remove(std::initializer_list<Layer> layers, std::span<const QString> keys)
{
    m_revision = nextRevision();
    std::erase_if(m_animations, [&](const Animation& animation) {
        return std::find(layers.begin(), layers.end(), animation.layer) != layers.end() &&
               std::find(keys.begin(), keys.end(), animation.key) != keys.end();
    });
}

// An animation that has not begun yet counts too.
bool CatRigTimeline::has(Layer layer, const QString& key, double t) const
{
    return std::any_of(m_animations.begin(), m_animations.end(), [&](const Animation& a) {
        return a.layer == layer && a.key == key && (a.kept || t < a.end());
    });
}

// A removal still to come counts as movement, since the picture changes when it falls due. A kept
// animation past its end does not count.
bool CatRigTimeline::isAnimating(double t) const
{
    if (m_removedAt && t < *m_removedAt)
        return true;
    return std::any_of(m_animations.begin(), m_animations.end(),
                       [&](const Animation& a) { return t < a.end(); });
}

void CatRigTimeline::prune(double t)
{
    // What is done shows nothing any more: no change to count.
    std::erase_if(m_animations, [&](const Animation& a) { return !a.kept && t >= a.end(); });
}

CatRigTimeline::Value CatRigTimeline::valueOf(const LayerState& state, Property property)
{
    switch (property) {
    case Property::position:
        return pointValue(state.position);
    case Property::positionY:
        return scalarValue(state.position.y());
    case Property::transform:
        return transformValue(state.transform);
    case Property::opacity:
        return scalarValue(state.opacity);
    case Property::contents:
        return scalarValue(state.contents);
    }
    return {};
}

CatRigTimeline::Value CatRigTimeline::sampled(const Animation& animation, double progress)
{
    const std::vector<Value>& values = animation.values;
    const size_t n = values.size();
    if (n == 1)
        return values.front();
    // Missing key times are spread evenly. Four values that jump start at 0, 0.25, 0.5 and 0.75,
    // so the last one also gets its quarter; four that blend stand at 0, 1/3, 2/3 and 1.
    auto keyTime = [&](size_t i) {
        return i < animation.keyTimes.size() ? animation.keyTimes[i]
                                             : double(i) / double(animation.discrete ? n : n - 1);
    };
    // The last key time at or before the progress.
    size_t i = 0;
    while (i + 1 < n && keyTime(i + 1) <= progress)
        ++i;
    if (animation.discrete || i + 1 >= n)
        return values[i];
    const double t0 = keyTime(i);
    const double t1 = keyTime(i + 1);
    // With three values and no key times, progress 0.75 lies between 0.5 and 1, so f is 0.5:
    // halfway from the second value to the third. Equal key times give 1 instead of dividing by
    // zero.
    const double f = t1 > t0 ? std::clamp((progress - t0) / (t1 - t0), 0.0, 1.0) : 1.0;
    Value out{};
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = values[i][k] + (values[i + 1][k] - values[i][k]) * f;
    return out;
}

// An additive value builds on what earlier animations left in the state and a plain one replaces
// it, so the order of the list matters. Picture numbers are rounded and replaced in either case.
void CatRigTimeline::apply(LayerState& state, Property property, const Value& v, bool additive)
{
    switch (property) {
    case Property::position:
        state.position = additive ? state.position + QPointF(v[0], v[1]) : QPointF(v[0], v[1]);
        break;
    case Property::positionY:
        state.position.setY(additive ? state.position.y() + v[0] : v[0]);
        break;
    // The added matrix stands on the right, so it acts on a point before the transform that is
    // already there.
    case Property::transform: {
        const CatAffine m{v[0], v[1], v[2], v[3], v[4], v[5]};
        state.transform = additive ? state.transform * m : m;
        break;
    }
    case Property::opacity:
        state.opacity = additive ? state.opacity + v[0] : v[0];
        break;
    case Property::contents:
        state.contents = static_cast<int>(std::lround(v[0]));
        break;
    }
}

namespace {

bool showing(const CatRigTimeline::Animation& a, double t)
{
    return t >= a.begin && (t < a.end() || a.kept);
}

// Past the end of a kept animation the progress stays at 1, which holds its last value. A duration
// of zero gives 1 as well, without a division.
double progressOf(const CatRigTimeline::Animation& a, double t)
{
    return a.duration > 0 ? std::min((t - a.begin) / a.duration, 1.0) : 1.0;
}

} // namespace

CatRigTimeline::LayerState CatRigTimeline::present(Layer layer, double t) const
{
    LayerState state = model(layer);
    for (const Animation& a : m_animations) {
        if (a.layer == layer && showing(a, t))
            apply(state, a.property, sampled(a, timed(a.timing, progressOf(a, t))), a.additive);
    }
    return state;
}

CatRigTimeline::Shown CatRigTimeline::shown(double t) const
{
    Shown shown{m_layers, isRemoved(t)};
    // Each layer's animations in the order `present` applies them.
    for (const Animation& a : m_animations) {
        if (showing(a, t))
            apply(shown.layers[index(a.layer)], a.property,
                  sampled(a, timed(a.timing, progressOf(a, t))), a.additive);
    }
    return shown;
}

// The rightmost map acts first. Bounds of 10 by 20 at (0, 0) with the anchor at (0.5, 0.5) bring
// the point (5, 10) to the origin, where the transform turns or scales around it, and then it
// moves to the position.
CatAffine CatRigTimeline::toParent(const LayerState& state)
{
    const QRectF& b = state.bounds;
    const QPointF anchor(b.x() + state.anchor.x() * b.width(),
                         b.y() + state.anchor.y() * b.height());
    return CatAffine::translation(state.position.x(), state.position.y()) * state.transform *
           CatAffine::translation(-anchor.x(), -anchor.y());
}

CatAffine CatRigTimeline::toWindow(Layer layer, double t) const
{
    return shown(t).toWindow(layer);
}

double CatRigTimeline::opacity(Layer layer, double t) const
{
    return shown(t).opacity(layer);
}

CatAffine CatRigTimeline::Shown::toWindow(Layer layer) const
{
    CatAffine m = toParent((*this)[layer]);
    // Each parent's map goes on the left, to act after the child's. For the front layer that adds
    // the box, the sizer and the root, whose map ends in the window.
    while (layer != Layer::root) {
        layer = parent(layer);
        m = toParent((*this)[layer]) * m;
    }
    return m;
}

double CatRigTimeline::Shown::opacity(Layer layer) const
{
    double o = (*this)[layer].opacity;
    while (layer != Layer::root) {
        layer = parent(layer);
        o *= (*this)[layer].opacity;
    }
    // Clamped after the product, because additive animations can take a single layer's value
    // outside 0 to 1.
    return std::clamp(o, 0.0, 1.0);
}

QRectF CatRigTimeline::drawnRect(double t) const
{
    const Shown now = shown(t);
    if (now.removed)
        return {};
    QRectF drawn;
    for (Layer layer :
         {Layer::ground, Layer::front, Layer::back, Layer::nameTag, Layer::heart, Layer::zzz}) {
        const LayerState& state = now[layer];
        // A layer without a picture or an area adds nothing. Opacity is not asked here, so a fully
        // faded layer with a picture still counts.
        if (state.contents < 0 || state.bounds.isEmpty())
            continue;
        drawn |= now.toWindow(layer).mapRect(state.bounds);
    }
    return drawn;
}

} // namespace purrlot
