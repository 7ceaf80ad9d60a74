/*
 * Runs the step functions of its owners from one coarse QTimer and gives them all the same time,
 * in seconds, within a tick. Changes to the steps or to the exposure go through update(), which
 * keeps the timer running only while the clock is exposed and has a step to run.
 */
#include "AnimationClock.h"

#include <vector>

namespace purrlot {

AnimationClock::AnimationClock(QObject* parent) : QObject(parent)
{
    m_elapsed.start();
    m_timer.setInterval(interval);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AnimationClock::tick);
}

double AnimationClock::now() const
{
    if (m_source)
        return m_source();
    return m_elapsed.nsecsElapsed() / 1e9;
}

void AnimationClock::add(const QObject* owner, std::function<void(double)> step)
{
    m_steps[owner] = std::move(step);
    update();
}

void AnimationClock::remove(const QObject* owner)
{
    if (m_steps.erase(owner) != 0)
        update();
}

void AnimationClock::setExposed(bool exposed)
{
    if (m_exposed == exposed)
        return;
    m_exposed = exposed;
    update();
}

void AnimationClock::tick()
{
    // A step that runs an event loop can let the next timeout in here; that nested tick is
    // dropped.
    if (m_ticking)
        return;
    m_ticking = true;
    const double time = now();
    // A step may add or remove steps (its own included), so walk a copy of the owners.
    std::vector<const QObject*> owners;
    owners.reserve(m_steps.size());
    for (const auto& entry : m_steps)
        owners.push_back(entry.first);
    for (const QObject* owner : owners) {
        const auto it = m_steps.find(owner);
        if (it != m_steps.end()) {
            // Called through a copy, since a step that removes or replaces its own entry would
            // otherwise destroy the function while it runs.
            const auto step = it->second;
            step(time);
        }
    }
    m_ticking = false;
    update();
}

void AnimationClock::update()
{
    const bool wanted = m_exposed && !m_steps.empty();
    if (wanted && !m_timer.isActive())
        m_timer.start();
    else if (!wanted && m_timer.isActive())
        m_timer.stop();
}

} // namespace purrlot
