/*
 * Runs one cat: how it sits, dozes, walks, hops, changes size and goes home, shown through a rig.
 * A goal normally goes through head, which sets a target and a delay; advance counts the delay
 * down and asks makePlan for a simulated walk. With a plan, the scheduler drives playPart until
 * finishPlan; without one, the cat steps on the ticks of advance. settle ends a plan at a given
 * point, and turn and stopPlan both rely on it. Plans and walking times use the media clock, hop
 * spacing the wall clock.
 */
#include "core/cats/Cat.h"

#include "core/model/PurrlotModel.h"

#include <QLineF>
#include <algorithm>
#include <array>
#include <cmath>

namespace purrlot {

namespace {

// A distance longer than the way overshoots the goal, so callers cap it first. Equal points return
// the start, as there is no direction to divide out.
QPointF toward(QPointF from, QPointF to, double distance)
{
    const double length = QLineF(from, to).length();
    if (length <= 0)
        return from;
    return from + (to - from) * (distance / length);
}

double distance(QPointF a, QPointF b)
{
    return QLineF(a, b).length();
}

QRectF centred(QPointF centre, double width, double height)
{
    return QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
}

// Eases from 1 beyond the reach down to `scale` at the point itself.
double shrinkToward(QPointF at, const std::optional<QPointF>& point, double scale, double reach)
{
    if (!point || !(scale < 1))
        return 1;
    // t runs from 0 at the reach to 1 at the point, and the smoothstep below flattens both ends.
    // With a scale of 0.4, a cat at half the reach gets 1 - 0.6 * 0.5 = 0.7.
    const double t = 1 - std::min(distance(at, *point), reach) / reach;
    return 1 - (1 - scale) * t * t * (3 - 2 * t);
}

} // namespace

Cat::Cat(Services services, QString id, CatCoat coat, CustomName name, TriageState state,
         Date since, CatSize size, const std::optional<QRectF>& tile,
         const std::optional<QRectF>& icon, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_id(std::move(id)),
      m_coat(std::move(coat)), m_name(std::move(name)), m_state(state), m_since(since), m_size(size)
{
    // The cat owns this fallback generator, so the bare pointer in the services stays valid as
    // long as the cat does.
    if (!m_services.random) {
        m_ownRandom = std::make_unique<CatRandom>();
        m_services.random = m_ownRandom.get();
    }
    if (tile) {
        m_position = tile->center();
    } else if (icon && !reduceMotion()) {
        // Starts shrunk into the tray icon and grows as it walks out.
        m_position = icon->center();
        m_source = icon->center();
        m_sourceScale = scale(*icon);
    } else {
        // Reached without a tile when there is no icon either, or when reduced motion rules out
        // the walk from it.
        const QPointF pointer = m_services.pointer ? m_services.pointer() : QPointF();
        const QRectF visible =
            m_services.visibleFrameUnder ? m_services.visibleFrameUnder(pointer) : QRectF();
        m_position = QPointF(pointer.x(), visible.top() + startHeight * CatSizes::scale(size));
    }
}

Cat::~Cat() = default;

// Set the rig before the cat is first placed: attach is called only when the field changes, so a
// rig set later is not attached to the current one.
void Cat::setRig(std::unique_ptr<CatRig> rig)
{
    m_rig = std::move(rig);
}

// ---- helpers

bool Cat::reduceMotion() const
{
    return m_services.reduceMotion && m_services.reduceMotion();
}

double Cat::mediaNow() const
{
    return m_services.mediaTime ? m_services.mediaTime() : 0;
}

double Cat::sinceLastHop() const
{
    const Date now = m_services.wallClock ? m_services.wallClock->now() : Date::now();
    return now - m_lastHop;
}

void Cat::refreshRig()
{
    m_rigLooks = m_looks;
    if (m_rig)
        m_rig->refresh();
}

// ---- the cat model

void Cat::update(const CustomName& name, TriageState state, Date since)
{
    // Only a changed state refreshes the rig here; a new name or date does not.
    changeLook(m_name, name, &Cat::nameChanged);
    if (changeLook(m_state, state, &Cat::stateChanged))
        refreshRig();
    changeLook(m_since, since, &Cat::sinceChanged);
}

// Where no field covers the position, the cat stays in the one it has; with neither, nothing
// moves. The field is switched before the move because spot measures from the current field's
// origin.
void Cat::place()
{
    std::shared_ptr<CatField> field =
        m_services.fields ? m_services.fields->field(m_position) : nullptr;
    if (!field)
        field = m_field.lock();
    if (!field)
        return;
    if (field != m_field.lock()) {
        m_field = field;
        if (m_rig)
            m_rig->attach(*field);
    }
    if (m_rig)
        m_rig->moveTo(spot(m_position));
}

// A point at (300, 200) in a field whose origin is (100, 50) gives (144, 102).
QPointF Cat::spot(QPointF point) const
{
    const std::shared_ptr<CatField> field = m_field.lock();
    const QPointF origin = field ? field->origin() : QPointF();
    // Whole points keep the sprite sharp; the rig scales the cat round (56, 48) of its layer.
    return QPointF(std::round(point.x() - 56 - origin.x()),
                   std::round(point.y() - 48 - origin.y()));
}

// Near both the home and the source, the stronger shrinking wins.
double Cat::shrink(QPointF at) const
{
    const double r = reach * CatSizes::scale(m_size);
    return std::min(shrinkToward(at, m_home, m_homeScale, r),
                    shrinkToward(at, m_source, m_sourceScale, r));
}

// The smaller of the two ratios, held between 0.15 and 1: a rectangle half as wide and 0.8 times
// as high as the cat gives 0.5, and a larger one never enlarges it.
double Cat::scale(const QRectF& toFit) const
{
    const double s = CatSizes::scale(m_size);
    const double w = toFit.width() / (bodyWidth * s);
    const double h = toFit.height() / (bodyHeight * s);
    const double fit = w < 1 ? std::min(h, w) : h < 1 ? h : 1;
    return std::max(fit, 0.15);
}

void Cat::resize(CatSize size)
{
    // The newest request replaces one still waiting, even when it asks for the size the cat
    // already has.
    m_pendingSize.reset();
    if (size == m_size || m_isGoingHome)
        return;
    if (m_source) {
        // A cat still in the icon keeps the icon's scale; it changes size once out.
        m_pendingSize = size;
        return;
    }
    setSize(size);
    refreshRig();
    // The plan was simulated for the old size, so a walking cat plans again from the sample it has
    // reached, toward the same target.
    if (m_plan && m_target) {
        const WalkPlan plan = std::move(*m_plan); // the turn ends it
        turn(*m_target, plan.sample(mediaNow() - m_planStarted), plan);
    }
}

void Cat::outOfTheIcon()
{
    if (!m_source)
        return;
    // Measured before the source is cleared, since afterwards the icon no longer shrinks the cat
    // and the rig would have no scale to grow from.
    const double x = shrink(m_position);
    m_source.reset();
    if (x < 0.999 && m_rig)
        m_rig->grow(x);
    if (m_pendingSize) {
        const CatSize size = *m_pendingSize;
        m_pendingSize.reset();
        resize(size);
    }
}

CatSeating::Seat Cat::seat() const
{
    const double s = CatSizes::scale(m_size);
    CatSeating::Seat seat;
    seat.id = m_id;
    seat.since = m_since;
    seat.frame = centred(m_position, bodyWidth * s, bodyHeight * s);
    if (m_rig) {
        const std::optional<CatSize> shown = m_rig->shownSize();
        // The rig gives the tag in its own layer, where (56, 48) is the cat's position. At k = 2,
        // a tag starting at 40 there begins 32 points left of the cat.
        const double k = shown ? CatSizes::scale(*shown) : 1;
        const QRectF tag = m_rig->nameTagFrame();
        seat.tag = QRectF(k * (tag.left() - 56) + m_position.x(),
                          k * (tag.top() - 48) + m_position.y(), k * tag.width(), k * tag.height());
    } else {
        seat.tag = QRectF(m_position, QSizeF());
    }
    // A target without a walking time means the cat is still waiting out its delay.
    if (m_walkingSince)
        seat.motion = CatSeating::Motion::walking(mediaNow() - *m_walkingSince);
    else
        seat.motion = m_target ? CatSeating::Motion::gettingUp() : CatSeating::Motion::still();
    seat.arriving = m_isArriving;
    return seat;
}

void Cat::open()
{
    if (!m_services.model)
        return;
    for (const TrackedSession& tracked : m_services.model->sessions()) {
        if (tracked.session.id == m_id) {
            // A copy: opening reads the sources again, which replaces the model's sessions.
            const Session session = tracked.session;
            m_services.model->open(session);
            return;
        }
    }
}

void Cat::setPetted(bool petted)
{
    if (changeLook(m_isPetted, petted, &Cat::isPettedChanged))
        refreshRig();
}

void Cat::idle(double dt, double stillFor)
{
    if (m_isGoingHome)
        return;
    const double e = m_coat.energy;
    setPose(idlePose(stillFor));

    // A sleeping cat returns early, so its blink and swish countdowns stand still until it wakes.
    if (m_pose == Pose::sleeping) {
        m_dozeIn -= dt;
        if (m_dozeIn <= 0) {
            m_dozeIn = 0.5;
            setDozePhase(m_dozePhase + 1);
        }
        return;
    }

    m_blinkIn -= dt;
    if (m_blinkIn <= 0) {
        // Livelier cats blink more often: every 2 to 4 seconds at energy 1, every 4 to 7 at energy
        // 0.
        m_blinkIn = m_services.random->uniform(2 + 2 * (1 - e), 4 + 3 * (1 - e));
        setBlinking(true);
        if (m_services.scheduler) {
            m_blinkEnds = m_services.scheduler->after(blinkLength, [cat = this] {
                cat->setBlinking(false);
                cat->refreshRig();
            });
        }
    }

    m_swishIn -= dt;
    if (m_swishIn <= 0) {
        m_swishIn = m_services.random->uniform(3, 7);
        swish();
    }
}

// At energy 0 the cat lies down after 6 seconds and sleeps after 16; at energy 1 after 32 and 82.
// Both limits must be passed, not just met.
Cat::Pose Cat::idlePose(double stillFor) const
{
    const double lyingAfter = 6 + 26 * m_coat.energy;
    const double sleepingAfter = lyingAfter + 10 + 40 * m_coat.energy;
    return stillFor > sleepingAfter ? Pose::sleeping
           : stillFor > lyingAfter  ? Pose::lying
                                    : Pose::sitting;
}

// Counts the coming ticks, up to `most`, on which idle would change nothing, so that they can be
// skipped. It must follow the same order and conditions as idle, or a skipped tick would delay a
// blink, swish or pose. With dt 0.1 and a blink due in 0.35, it returns 3.
int Cat::quietTicks(double dt, double interval, double stillFor, int most) const
{
    // A blink's end and a swish's steps come on timers of their own and show without a tick.
    if (m_target || m_hop || m_plan)
        return 0;
    if (m_isGoingHome)
        return most;
    // The countdowns of `idle`, run on copies, in the same steps.
    double blinkIn = m_blinkIn;
    double swishIn = m_swishIn;
    double dozeIn = m_dozeIn;
    for (int i = 0; i < most; ++i) {
        // The stillness grows by `interval` per tick while the countdowns fall by `dt`; the two
        // may differ.
        const Pose pose = idlePose(stillFor + (i + 1) * interval);
        if (pose != m_pose)
            return i;
        if (pose == Pose::sleeping) {
            dozeIn -= dt;
            if (dozeIn <= 0)
                return i;
            continue;
        }
        blinkIn -= dt;
        swishIn -= dt;
        if (blinkIn <= 0 || swishIn <= 0)
            return i;
    }
    return most;
}

void Cat::swish()
{
    swishStep(0);
}

void Cat::swishStep(size_t index)
{
    // One angle per beat, ending at 0 so that the tail comes back to rest. Falling asleep or
    // getting a target stops the chain at the next step.
    static constexpr std::array<double, 7> angles = {8, 16, 10, -4, -8, -3, 0};
    if (index >= angles.size() || m_pose == Pose::sleeping || m_target)
        return;
    setTailAngle(angles[index]);
    refreshRig();
    if (index + 1 < angles.size() && m_services.scheduler) {
        m_nextSwish = m_services.scheduler->after(
            swishBeat, [cat = this, next = index + 1] { cat->swishStep(next); });
    }
}

// ---- walking

void Cat::walk(QPointF to, double after)
{
    m_needsPlacing = false;
    if (m_isGoingHome)
        return;
    m_braking = false;
    if (reduceMotion()) {
        // No walk: the cat is simply there.
        stopPlan();
        m_position = to;
        // stopPlan does nothing without a plan, so a cat that was getting up or stepping needs
        // these cleared here.
        m_target.reset();
        m_walkingSince.reset();
        m_braking = false;
        m_isArriving = false;
        place();
        return;
    }
    // A goal close to the plan's end is ignored, so that small shifts of a seat do not restart the
    // walk.
    if (m_plan) {
        if (distance(to, m_plan->samples.back().point) <= sameGoal * CatSizes::scale(m_size))
            return;
        head(to, after);
        return;
    }
    if (!m_target && distance(to, m_position) <= alreadyThere)
        return;
    head(to, after);
}

// Works only between getting a target and setting off; a cat already walking has to be stopped
// with brake.
bool Cat::cancelGetUp()
{
    if (m_walkingSince || !m_target)
        return false;
    m_target.reset();
    m_delay = 0;
    return true;
}

void Cat::head(QPointF to, double after)
{
    if (m_plan) {
        // Taken, not copied: the turn settles the cat, which ends the plan.
        const WalkPlan plan = std::move(*m_plan);
        turn(to, plan.sample(mediaNow() - m_planStarted), plan);
        return;
    }
    // A new goal during the wait replaces the old one but keeps the running delay, so repeated
    // changes cannot hold the cat back forever.
    const bool hadTarget = m_target.has_value();
    m_target = to;
    if (hadTarget)
        return;
    // A cat still in the icon gets going quickly, before it is seen sitting in the tray.
    m_delay = m_source && m_position == *m_source ? std::min(after, iconDelay) : after;
    m_stepping = false;
}

// One tick. Do not call it while a plan plays: a walking cat with a target falls through to the
// stepping code, which would move it a second time.
void Cat::advance(double dt, double stillFor)
{
    if (!m_target) {
        if (m_hop) {
            *m_hop += dt / m_hopLength;
            if (*m_hop >= 1)
                m_hop.reset();
            place();
        }
        idle(dt, stillFor);
        return;
    }
    // The tick that uses up the delay still only waits; the cat sets off on the next one.
    if (m_delay > 0) {
        m_delay -= dt;
        return;
    }
    if (!m_stepping && !m_isWalking && !m_hop) {
        if (!m_walkingSince)
            m_walkingSince = mediaNow();
        if (auto made = makePlan(*m_target, std::nullopt)) {
            startPlan(std::move(made->first), std::move(made->second));
            return;
        }
        // No cat window under the cat: it walks on the ticks instead.
        m_stepping = true;
        if (m_cheers) {
            m_cheers = false;
            if (m_rig)
                m_rig->cheer();
        }
    }
    setPose(Pose::standing);

    const QPointF target = *m_target;
    const double d = distance(m_position, target);
    const double dx = target.x() - m_position.x();
    // Close enough counts as there: the cat snaps onto the target, which also ends a walk that
    // brake has pointed at its own position.
    if (d < WalkPlan::arrivalDistance) {
        m_position = target;
        restAfterWalk();
        place();
        if (m_isGoingHome)
            arrivedHome();
        else
            outOfTheIcon();
        return;
    }

    const double s = CatSizes::scale(m_size);
    const double speed = WalkPlan::speedCap(d, m_coat.energy, m_size, m_isGoingHome);
    // Capped at the distance left, so a long tick cannot carry the cat past its target.
    const double step = std::min(dt * speed, d);
    m_position = toward(m_position, target, step);
    // On a nearly vertical way the cat keeps its facing instead of flipping on tiny sideways
    // differences.
    if (std::abs(dx) > 0.5)
        setFacing(dx > 0 ? Facing::right : Facing::left);
    setWalking(true);
    setWalkPhase(m_walkPhase + step / (WalkPlan::stride * s));

    // Looks ahead by the way covered in the look-ahead time, so the hop starts before the edge is
    // reached.
    const double look = std::min(d, speed * WalkPlan::lookAhead);
    if (crossesEdge(m_position, toward(m_position, target, look)))
        startHop(WalkPlan::edgeHopHeight);
    if (WalkPlan::pounceTo * s < d && d < WalkPlan::pounceFrom * s && !m_pounced) {
        // Set even if startHop refuses, so each walk gets one try at a pounce.
        m_pounced = true;
        startHop(WalkPlan::pounceHeight);
    }
    if (m_hop) {
        *m_hop += dt / m_hopLength;
        if (*m_hop >= 1)
            m_hop.reset();
    }
    place();
}

void Cat::restAfterWalk()
{
    m_target.reset();
    m_walkingSince.reset();
    setWalking(false);
    m_braking = false;
    if (!m_isGoingHome)
        m_isArriving = false;
    setPose(Pose::sitting);
    m_pounced = false;
    // Fresh countdowns, so that an old one cannot make the cat blink or swish the moment it sits
    // down.
    m_blinkIn = m_services.random->uniform(1, 3);
    m_swishIn = m_services.random->uniform(2, 5);
}

bool Cat::crossesEdge(QPointF from, QPointF to) const
{
    return WalkPlan::crossesEdge(from, to, WalkPlan::feet * CatSizes::scale(m_size), m_obstacles);
}

void Cat::startHop(double height)
{
    // Refused during another hop or too soon after the last; callers walk on either way. A wall
    // clock set back gives a negative time, which also refuses.
    if (m_hop || !(sinceLastHop() > WalkPlan::hopSpacing) || reduceMotion())
        return;
    m_hop = 0;
    m_hopHeight = height;
    m_hopLength = WalkPlan::hopDuration(height);
    m_lastHop = m_services.wallClock ? m_services.wallClock->now() : Date::now();
}

// Ends the current plan at `from` and plans anew from there. `plan` must not refer to m_plan
// itself, which settle destroys on the way.
void Cat::turn(QPointF to, const WalkPlan::Sample& from, const WalkPlan& plan)
{
    if (const std::optional<double> started = plan.lastHop(from.time)) {
        // The hop spacing carries over into the new plan.
        const Date now = m_services.wallClock ? m_services.wallClock->now() : Date::now();
        // Turns plan time into wall time: a hop begun at 2.2 and a turn at 3.0 put the last hop
        // 0.8 seconds ago.
        m_lastHop = now - (from.time - *started);
    }
    m_pounced = true;
    // Comes before makePlan, which starts from the position and walk phase stored here.
    settle(from.point, from.phase);
    m_target = to;
    if (auto made = makePlan(to, from)) {
        startPlan(std::move(made->first), std::move(made->second));
    } else {
        // With both flags cleared, the next ticks of advance try for a plan again before falling
        // back to stepping.
        setWalking(false);
        m_stepping = false;
    }
}

bool Cat::brake()
{
    if (m_braking || !m_walkingSince)
        return false;
    if (!m_plan) {
        if (!m_target)
            return false;
        m_braking = true;
        // A stepping cat is already at this target, so its next tick ends the walk.
        m_target = m_position;
        return true;
    }
    const WalkPlan plan = std::move(*m_plan); // the turn ends it
    const double t = mediaNow() - m_planStarted;
    const WalkPlan::Sample s0 = plan.sample(t);
    // One frame further on, only to learn which way the cat is heading.
    const WalkPlan::Sample s1 = plan.sample(t + 1 / WalkPlan::rate);
    QPointF stop = s0.point;
    const double ahead = distance(s0.point, s1.point);
    // A cat that barely moves has no usable direction, and dividing by so small a step would throw
    // the stop far off; it stops where it is. At speed 240 the length below is 57600 / 4800 = 12
    // points.
    if (ahead > 0.01) {
        // Where a cat slowing down at the plan's 2400 pt/s² comes to rest, or the goal.
        const double length =
            std::min(distance(s0.point, plan.samples.back().point), s0.speed * s0.speed / 4800);
        stop = s0.point + (s1.point - s0.point) * (length / ahead);
    }
    m_braking = true;
    turn(stop, s0, plan);
    return true;
}

void Cat::stopPlan()
{
    if (!m_plan)
        return;
    // Read before settle, which destroys the plan.
    const WalkPlan::Sample now = m_plan->sample(mediaNow() - m_planStarted);
    settle(now.point, now.phase);
    m_target.reset();
    m_walkingSince.reset();
    setWalking(false);
    m_braking = false;
    if (!m_isGoingHome)
        m_isArriving = false;
    refreshRig();
}

void Cat::settle(QPointF at, double phase)
{
    m_planEnds.reset();
    m_plan.reset();
    m_parts.clear();
    m_position = at;
    setWalkPhase(phase);
    // The rig settles in the field it is still attached to; place may then move it to another.
    if (m_rig)
        m_rig->settle(spot(at));
    place();
}

void Cat::startPlan(WalkPlan plan, std::vector<WalkPlan::Part> parts)
{
    const Facing facing = plan.facing;
    m_plan = std::move(plan);
    m_parts = std::move(parts);
    m_planStarted = mediaNow();
    setPose(Pose::standing);
    setFacing(facing);
    setWalking(true);
    refreshRig();
    if (m_cheers) {
        m_cheers = false;
        if (m_rig)
            m_rig->cheer();
    }
    playPart(0);
}

// Plays one part of the plan, each lying in one field, and schedules the next; an index past the
// last part finishes the walk.
void Cat::playPart(size_t index)
{
    if (!m_plan || index >= m_parts.size()) {
        finishPlan();
        return;
    }
    const WalkPlan::Part part = m_parts[index];
    if (part.field && part.field != m_field.lock()) {
        m_field = part.field;
        if (m_rig)
            m_rig->attach(*part.field);
    }
    const QPointF origin = part.field ? part.field->origin() : QPointF();
    const double elapsed = mediaNow() - m_planStarted;
    if (m_rig)
        m_rig->play(*m_plan, part.range, origin, elapsed);
    const double endsAt = m_plan->samples[static_cast<size_t>(part.range.last)].time;
    if (m_services.scheduler) {
        // The wait is measured from the plan's start, so late timers do not add up: a part ending
        // at 2.0 that starts at 1.1 waits 0.9, and one already over waits 0.
        m_planEnds =
            m_services.scheduler->after(std::max(0.0, endsAt - elapsed),
                                        [cat = this, next = index + 1] { cat->playPart(next); });
    }
}

void Cat::finishPlan()
{
    if (!m_plan)
        return;
    const WalkPlan::Sample last = m_plan->samples.back();
    settle(last.point, last.phase);
    restAfterWalk();
    refreshRig();
    if (!m_isGoingHome)
        outOfTheIcon();
    else
        arrivedHome();
}

// The first call wins: a later one returns without running its `done`.
void Cat::goHome(const std::optional<QRectF>& tile, const std::optional<QRectF>& icon, Action done)
{
    if (m_isGoingHome)
        return;
    m_isGoingHome = true;
    const std::optional<QRectF> rect = tile ? tile : icon;
    // Here `done` runs inside this call, unlike after a walk, so callers must be ready for it
    // before goHome returns.
    if (!rect || reduceMotion()) {
        leave();
        if (done)
            done();
        return;
    }
    m_onHome = std::move(done);
    m_home = rect->center();
    m_homeScale = scale(*rect);
    m_intoIcon = !tile;
    // Keeps the cat from pouncing on its way home.
    m_pounced = true;
    setPetted(false);
    // Set before head, which may start a plan at once and use it up.
    m_cheers = true;
    refreshRig();
    head(*m_home, 0);
    // head leaves a running delay alone when the cat already had a target, so it is cleared here.
    m_delay = 0;
}

void Cat::arrivedHome()
{
    if (!m_services.scheduler)
        return;
    // Later, never from inside the step that arrived: the completion removes the cat.
    m_homeTask = m_services.scheduler->after(m_intoIcon ? 0 : tilePause, [cat = this] {
        cat->leave();
        // Moved out before it runs, since it removes the cat and its members with it.
        Action done = std::move(cat->m_onHome);
        cat->m_onHome = nullptr;
        if (done)
            done();
    });
}

void Cat::leave()
{
    m_planEnds.reset();
    // Without a target or walking time, seat reports the cat as still.
    m_target.reset();
    m_walkingSince.reset();
    if (m_rig)
        m_rig->disappear();
}

// Simulates the walk from the cat's present state without changing it. Returns nothing when the
// way cannot be split among the fields, and the caller then leaves the cat to the ticks.
std::optional<std::pair<WalkPlan, std::vector<WalkPlan::Part>>>
Cat::makePlan(QPointF to, const std::optional<WalkPlan::Sample>& carrying) const
{
    WalkPlan::Start start;
    start.position = m_position;
    start.phase = m_walkPhase;
    start.facing = m_facing;
    start.energy = m_coat.energy;
    start.size = m_size;
    start.goingHome = m_isGoingHome;
    start.obstacles = m_obstacles;
    start.pounced = m_pounced;
    start.sinceLastHop = sinceLastHop();
    WalkPlan plan = WalkPlan::simulate(start, to, carrying);
    const CatFields* fields = m_services.fields;
    auto parts = WalkPlan::split(
        plan,
        [fields](QPointF at) { return fields ? fields->field(at) : std::shared_ptr<CatField>(); },
        m_field.lock());
    if (!parts)
        return std::nullopt;
    return std::make_pair(std::move(plan), std::move(*parts));
}

} // namespace purrlot
