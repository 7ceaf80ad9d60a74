#include "core/base/PurrlotLog.h"
#include "core/cats/CatHerd.h"
#include "core/system/SystemServices.h"
#include "core/system/WallAlarm.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace purrlot {

// MARK: - Clock

void CatHerd::pace()
{
    double interval = 0;
    bool resting = false;
    if (!m_cats.empty()) {
        bool stepped = false;
        bool moving = false;
        for (const auto& [id, cat] : m_cats) {
            const bool goes = cat->target() || cat->hop();
            stepped = stepped || (!cat->plan() && goes) || cat->needsPlacing();
            moving = moving || goes || cat->plan();
        }
        const bool saving = m_services.power && m_services.power->isLowPowerMode();
        // A pointer by a cat keeps the near rate, moving or not: at the rest rate a step is
        // capped below the time between ticks, and the cat's idle life would slow down.
        const double still = m_services.wallClock->now() - m_stillSince;
        interval = stepped                    ? (saving ? fastRateSaving : fastRate)
                   : m_pointerNear || moving ? nearRate
                                             : restRate;
        // Once the pointer has been still that long the seating has settled round it too: no
        // tick brings anything new but a cat's own idle life, and the pointer's next move
        // comes as a call.
        resting = interval == restRate && still >= settleAfter && m_services.fields &&
                  m_services.fields->reportsPointerMoves();
    }
    const bool changed = interval != m_timerInterval;
    if (!changed && !resting && m_periodic == (interval > 0))
        return;
    m_timerInterval = interval;
    if (changed && interval > 0)
        PurrlotLog::note(
            QStringLiteral("cats clock: %1 ticks a second").arg(std::lround(1 / interval)));
    if (resting) {
        rest();
        return;
    }
    m_timer.reset();
    m_restSlot = 0;
    m_periodic = interval > 0;
    if (interval > 0) {
        m_lastTick = m_services.wallClock->now();
        m_timer = m_services.scheduler->every(interval, [this] { tick(); });
        return;
    }
    PurrlotLog::note(QStringLiteral("cats clock: stopped, no cat out"));
    m_seating = CatSeating(m_seating.size());
    if (m_services.fields)
        m_services.fields->closeAll();
}

void CatHerd::rest()
{
    if (!m_ticking) {
        // Something changed between the ticks: the next one comes as it would have.
        const double since = m_services.wallClock->now() - m_lastTick;
        wakeAt(std::max(1, int(std::floor(since / restRate)) + 1));
        return;
    }
    // The first tick that re-syncs, and before it the first one at which a cat's looks change.
    int quiet = 0;
    while (!((m_lastTick + (quiet + 1) * restRate) - m_lastSync > syncEvery))
        ++quiet;
    const double dt = std::min(restRate, maxStep);
    const double still = m_lastTick - m_stillSince;
    for (const auto& [id, cat] : m_cats)
        quiet = std::min(quiet, cat->quietTicks(dt, restRate, still, quiet));
    m_restSlot = 0;
    wakeAt(quiet + 1);
}

void CatHerd::wakeAt(int slot)
{
    if (m_restSlot > 0 && m_restSlot <= slot)
        return;
    m_restSlot = slot;
    m_periodic = false;
    const double in = (m_lastTick + slot * restRate) - m_services.wallClock->now();
    m_timer = m_services.scheduler->after(std::max(0.0, in), [this, slot] { restWake(slot); });
}

void CatHerd::restWake(int slot)
{
    // The quiet ticks slept through go by as they would have: the cats' countdowns run on.
    const double dt = std::min(restRate, maxStep);
    for (int i = 1; i < slot; ++i) {
        const double still = (m_lastTick + i * restRate) - m_stillSince;
        for (const auto& [id, cat] : m_cats) {
            if (!cat->plan())
                cat->advance(dt, still);
        }
    }
    m_lastTick = m_lastTick + (slot - 1) * restRate;
    m_restSlot = 0;
    lookAtPointer();
    // The seating settled round the pointer before the clock rested: with the pointer where
    // it was and the same cats out it has nothing new to decide.
    m_seatingSettled = pointer() == m_tickPointer && m_seatedCats == catsOut();
    tick();
    m_seatingSettled = false;
}

void CatHerd::lookAtPointer()
{
    // At most as often as the rest rate: each look is a question to the window system, and a
    // moving pointer is reported anyway.
    const Date now = m_services.wallClock->now();
    if (!m_services.lookAtPointer || (m_lastLook && now - *m_lastLook < restRate))
        return;
    m_lastLook = now;
    m_services.lookAtPointer();
}

void CatHerd::pointerMoved()
{
    // A running clock looks for the pointer at each tick.
    if (m_restSlot == 0)
        return;
    const double since = m_services.wallClock->now() - m_lastTick;
    const int next = std::max(1, int(std::floor(since / restRate)) + 1);
    if (next >= m_restSlot || pointer() == m_tickPointer)
        return;
    wakeAt(next);
}

void CatHerd::tick()
{
    dropDeparted();
    m_ticking = true;
    const Date now = m_services.wallClock->now();
    const double step = now - m_lastTick;
    m_lastTick = now;
    if (now - m_lastSync > syncEvery) {
        m_lastSync = now;
        sync();
        // The sync may have changed the size or the cats out since the wake found the seating
        // settled: the seating has to hear of it at this tick.
        if (m_seatingSettled && m_seatedCats != catsOut())
            m_seatingSettled = false;
    }
    if (!m_seatingSettled)
        lookAtPointer();
    const QPointF p = pointer();
    m_tickPointer = p;
    if (QLineF(p, m_lastPointer).length() > jitter) {
        m_lastPointer = p;
        m_stillSince = now;
    }
    const std::vector<Cat*> cats = catsOut();
    if (!m_seatingSettled)
        seat(p);
    m_seatedCats = cats;
    for (Cat* cat : cats) {
        const std::shared_ptr<CatField> field = cat->field();
        const bool petted = !cat->isGoingHome() && field && cat->rig() &&
                            cat->rig()->contains(p - field->origin(), false);
        if (petted != cat->isPetted()) {
            cat->setPetted(petted);
            cat->refreshRig();
        }
    }
    if (m_services.fields)
        m_services.fields->updateClicks(p);

    const double still = now - m_stillSince;
    for (Cat* cat : cats) {
        const bool planned = cat->plan().has_value();
        if (planned) {
            const double media = m_services.mediaTime ? m_services.mediaTime() : 0;
            cat->setPosition(cat->plan()->sample(media - cat->planStarted()).point);
        } else {
            cat->advance(std::min(step, maxStep), still);
        }
        if (cat->source() && !cat->isGoingHome() && cat->shrink(cat->position()) >= 0.999)
            cat->outOfTheIcon();
        // A seated cat that looks as it did keeps its picture.
        if (!planned && (cat->target() || cat->hop() || cat->rigIsBehind()))
            cat->refreshRig();
    }
    pace();
    m_ticking = false;
    if (m_services.fields)
        m_services.fields->ticked();
}

void CatHerd::syncSoon()
{
    if (m_syncPending)
        return;
    m_syncPending = true;
    m_deferredSync = m_services.scheduler->after(retryAfter, [this] {
        m_syncPending = false;
        sync();
    });
}

void CatHerd::wakeForSnoozes()
{
    const OptionalDate next = m_home.nextWake();
    if (next == m_wakeAt)
        return;
    m_wake.reset();
    m_wakeAt = next;
    if (!next || !m_services.alarm)
        return;
    const Date now = m_services.wallClock->now();
    m_wake = m_services.alarm->at(std::max(*next, now), [this] {
        m_wake.reset();
        m_wakeAt.reset();
        sync();
    });
}

} // namespace purrlot
