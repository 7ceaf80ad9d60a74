/*
 * Plays a cat's walk to its target ahead of time in steps of 1/60 s and keeps the result as timed
 * samples. simulate carries one changing state through the steps: movement first, then the choice
 * of a hop, then the hop's progress and the clock, with a copy recorded on every second step and
 * at the end. The other methods work on that recording: sample interpolates between two
 * neighbours, lastHop works back to a hop's start, and split cuts the indices by window. shape
 * derives crouch and lift for recorded and interpolated samples alike, so both agree.
 */
#include "core/cats/WalkPlan.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace purrlot {

namespace {

// The simulation's state between steps.
struct Walking {
    QPointF point;
    double phase = 0;
    double speed = 0;
    std::optional<double> hop;
    double hopHeight = 0;
    bool pounced = false;
    double sinceLastHop = 0;
    double time = 0;

    WalkPlan::Sample recorded() const
    {
        WalkPlan::Sample sample{time, point, phase, speed, hop, hopHeight, {}, 0, 0};
        WalkPlan::shape(sample);
        return sample;
    }
    void startHop(double height)
    {
        hop = 0;
        hopHeight = height;
        sinceLastHop = 0;
    }
    // Spacing runs from the start of a hop, so after one of 0.62 s about 0.08 s on the ground must
    // pass before the next.
    bool mayHop() const { return !hop && sinceLastHop > WalkPlan::hopSpacing; }
};

QPointF toward(QPointF from, QPointF to, double distance)
{
    // Two equal points have no direction and would divide by zero. A distance beyond the gap
    // overshoots, which is why the movement step caps it at what is left.
    const double length = QLineF(from, to).length();
    if (length <= 0)
        return from;
    return from + (to - from) * (distance / length);
}

} // namespace

double WalkPlan::hopDuration(double height)
{
    // The 30-point edge hop takes 0.62 s, the 12-point pounce 0.42 s. Progress and start times are
    // both worked out from this value.
    return height > 20 ? 0.62 : 0.42;
}

void WalkPlan::shape(Sample& sample)
{
    sample.air.reset();
    sample.squash = 0;
    sample.lift = 0;
    if (!sample.hop)
        return;
    // The first and last 16 % of a hop are crouches on the ground. Progress 0.08 gives squash 1,
    // 0.5 gives air 0.5 and lift equal to hopHeight, 0.92 gives squash 1 again.
    const double h = *sample.hop;
    if (h <= 0.16)
        sample.squash = std::sin(std::numbers::pi * h / 0.16);
    else if (h >= 0.84)
        sample.squash = std::sin(std::numbers::pi * (h - 0.84) / 0.16);
    else {
        sample.air = (h - 0.16) / 0.68;
        sample.lift = sample.hopHeight * std::sin(std::numbers::pi * *sample.air);
    }
}

double WalkPlan::speedCap(double distance, double energy, CatSize size, bool goingHome)
{
    const double pace = CatSizes::pace(size);
    // At pace 1, energy 0.5 and not going home the top is 260: 100 points away the cap is 260, 50
    // points away 150, and 10 points away the floor of 70 holds.
    const double top = (190 + 140 * energy) * pace * (goingHome ? 1.25 : 1);
    return std::min(std::max(70 * pace, 3 * distance), top);
}

bool WalkPlan::crossesEdge(QPointF a, QPointF b, double feet, const std::vector<QRectF>& obstacles)
{
    // With y up the feet lie at a smaller y than the centre, and top() of the normalised rectangle
    // is its lower edge on screen.
    const double ay = a.y() - feet;
    const double by = b.y() - feet;
    // Runs for every obstacle on every step of a plan: plain comparisons on the normalised
    // rectangle, as QRectF::contains has them (edges inside, an empty rectangle holds nothing).
    for (const QRectF& rect : obstacles) {
        const QRectF r = rect.normalized();
        if (r.width() == 0 || r.height() == 0)
            continue;
        const bool inA =
            r.left() <= a.x() && a.x() <= r.right() && r.top() <= ay && ay <= r.bottom();
        const bool inB =
            r.left() <= b.x() && b.x() <= r.right() && r.top() <= by && by <= r.bottom();
        if (inA != inB)
            return true;
    }
    return false;
}

WalkPlan WalkPlan::simulate(const Start& start, QPointF target,
                            const std::optional<Sample>& carrying)
{
    const double s = CatSizes::scale(start.size);
    const double strideLength = stride * s;
    const double feetBelow = feet * s;
    const auto inPounceRange = [s](double d) { return pounceTo * s < d && d < pounceFrom * s; };

    Walking w;
    w.point = start.position;
    w.phase = start.phase;
    // A walk that replaces another keeps the old speed and unfinished hop, so the cat neither
    // stops short nor drops; position and phase come from `start`.
    if (carrying) {
        w.speed = carrying->speed;
        w.hop = carrying->hop;
        w.hopHeight = carrying->hopHeight;
    }
    w.pounced = start.pounced;
    w.sinceLastHop = start.sinceLastHop;

    WalkPlan plan;
    plan.samples.reserve(static_cast<size_t>(longest * rate) + 2);
    plan.samples.push_back(w.recorded());

    // Counting steps rather than adding up 1/60 keeps the recording on every second step and
    // the end at exactly 30 s.
    const int steps = static_cast<int>(std::lround(longest / step));
    bool arrived = false;
    bool lastRecorded = true;
    for (int n = 1; n <= steps; ++n) {
        // A cat that arrives in mid-hop stays at the target until it has landed.
        if (arrived && !w.hop)
            break;
        if (!arrived) {
            const double d = QLineF(w.point, target).length();
            if (d < arrivalDistance) {
                arrived = true;
                w.speed = 0;
                w.point = target;
            } else {
                const double cap = speedCap(d, start.energy, start.size, start.goingHome);
                w.speed = w.speed < cap ? std::min(w.speed + acceleration, cap)
                                        : std::max(w.speed - deceleration, cap);
                const double move = std::min(w.speed * step, d);
                w.point = toward(w.point, target, move);
                w.phase += move / strideLength;

                bool edgeHop = false;
                if (!start.obstacles.empty()) {
                    const double look = std::min(d, w.speed * lookAhead);
                    const QPointF ahead = toward(w.point, target, look);
                    if (crossesEdge(w.point, ahead, feetBelow, start.obstacles) && w.mayHop()) {
                        w.startHop(edgeHopHeight);
                        edgeHop = true;
                        if (inPounceRange(d))
                            w.pounced = true;
                    }
                }
                // Entering the range uses up the pounce even when hop spacing forbids the jump, so
                // it is not made up for later.
                if (!edgeHop && !w.pounced && inPounceRange(d)) {
                    w.pounced = true;
                    if (w.mayHop())
                        w.startHop(pounceHeight);
                }
            }
        }
        // A hop begun in this step already advances by one step, so the recorded time less the
        // elapsed progress gives the step's beginning, which is what lastHop and sample rely on.
        if (w.hop) {
            *w.hop += step / hopDuration(w.hopHeight);
            if (*w.hop >= 1)
                w.hop.reset();
        }
        w.sinceLastHop += step;
        w.time = n * step;
        lastRecorded = false;
        if ((arrived && !w.hop) || n % 2 == 0) {
            plan.samples.push_back(w.recorded());
            lastRecorded = true;
        }
    }
    if (!lastRecorded || plan.samples.size() < 2)
        plan.samples.push_back(w.recorded());

    const double dx = target.x() - start.position.x();
    // A target within half a point sideways, as in a straight climb, leaves the cat facing as
    // before.
    plan.facing = dx > 0.5 ? CatFacing::right : dx < -0.5 ? CatFacing::left : start.facing;
    return plan;
}

std::optional<std::vector<WalkPlan::Part>> WalkPlan::split(const WalkPlan& plan,
                                                           const FieldAt& fieldAt,
                                                           const std::shared_ptr<CatField>& current)
{
    if (plan.samples.empty())
        return std::nullopt;
    std::shared_ptr<CatField> field = fieldAt ? fieldAt(plan.samples.front().point) : nullptr;
    if (!field)
        field = current;
    if (!field)
        return std::nullopt;
    std::vector<Part> parts;
    qsizetype first = 0;
    const auto count = static_cast<qsizetype>(plan.samples.size());
    for (qsizetype i = 1; i < count; ++i) {
        std::shared_ptr<CatField> here = fieldAt(plan.samples[static_cast<size_t>(i)].point);
        // A sample over no window stays with the current part. With A under samples 0 to 3 and B
        // under 4 to 9, the parts are 0 to 4 on A and 4 to 9 on B.
        if (!here || here == field)
            continue;
        parts.push_back({{first, i}, field});
        first = i;
        field = std::move(here);
    }
    parts.push_back({{first, count - 1}, field});
    return parts;
}

WalkPlan::Sample WalkPlan::sample(double t) const
{
    if (samples.empty())
        return {};
    if (t <= samples.front().time)
        return samples.front();
    if (t >= samples.back().time)
        return samples.back();

    const auto count = static_cast<qsizetype>(samples.size());
    // count >= 2 here. Samples come every 1/30 s, so this is the neighbour or close to it.
    qsizetype i = std::min<qsizetype>(count - 2, static_cast<qsizetype>(t * rate));
    while (i >= 1 && t < samples[static_cast<size_t>(i)].time)
        --i;
    while (i < count - 2 && t > samples[static_cast<size_t>(i + 1)].time)
        ++i;
    const Sample& a = samples[static_cast<size_t>(i)];
    const Sample& b = samples[static_cast<size_t>(i + 1)];

    const double f = a.time < b.time ? (t - a.time) / (b.time - a.time) : 1;
    Sample result;
    result.time = t;
    result.point = a.point + (b.point - a.point) * f;
    result.phase = a.phase + (b.phase - a.phase) * f;
    result.speed = a.speed + (b.speed - a.speed) * f;
    // Progress runs on from `a` at the hop's own rate instead of being interpolated, since `b` may
    // already have landed and hold none.
    if (a.hop) {
        result.hopHeight = a.hopHeight;
        const double progress = *a.hop + (t - a.time) / hopDuration(a.hopHeight);
        if (progress < 1)
            result.hop = progress;
    } else if (b.hop) {
        result.hopHeight = b.hopHeight;
        const double duration = hopDuration(b.hopHeight);
        // The hop began between the two samples: its start is found by going back from `b`, and
        // times before it stay on the ground.
        const double began = b.time - *b.hop * duration;
        if (t >= began)
            result.hop = (t - began) / duration;
    } else {
        result.hopHeight = a.hopHeight;
    }
    shape(result);
    return result;
}

std::optional<double> WalkPlan::lastHop(double t) const
{
    for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
        // The start can lie before the plan: a hop of height 30 carried in at progress 0.5 gives
        // -0.31.
        if (it->time <= t && it->hop)
            return it->time - *it->hop * hopDuration(it->hopHeight);
    }
    return std::nullopt;
}

} // namespace purrlot
