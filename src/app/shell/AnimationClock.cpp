/*
 * Runs registered steps from one timer, at the shortest interval they ask for. Changes to the
 * steps, exposure or cover go through update(), which sets the interval and starts or stops the
 * timer. Each timeout calls tick(), which gives every step the same time and then emits
 * frameEnded().
 */
#include "app/shell/AnimationClock.h"

#include <algorithm>
#include <vector>

namespace purrlot {

AnimationClock::AnimationClock(QObject* parent) : QObject(parent)
{
    m_elapsed.start();
    m_timer.setInterval(int(Pace::breath));
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AnimationClock::tick);
}

double AnimationClock::now() const
{
    if (m_source)
        return m_source();
    return m_elapsed.nsecsElapsed() / 1e9;
}

void AnimationClock::add(const QObject* owner, std::function<void(double)> step, Pace pace)
{
    // The owner is only a key here: its step stays until remove() is called.
    m_steps[owner] = Mover{std::move(step), pace};
    update();
}

AnimationClock::Pace AnimationClock::pace(const QObject* owner) const
{
    const auto found = m_steps.find(owner);
    return found == m_steps.end() ? Pace::ambient : found->second.pace;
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

void AnimationClock::setCovered(bool covered)
{
    if (m_covered == covered)
        return;
    m_covered = covered;
    update();
}

void AnimationClock::tick()
{
    // A step that leads back into tick() must not start a second frame inside the first.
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
        // A step removed earlier in this frame is skipped; an owner first added during it waits
        // for the next.
        const auto it = m_steps.find(owner);
        if (it != m_steps.end()) {
            // Copied because the step may remove or replace itself while it runs.
            const auto step = it->second.step;
            step(time);
        }
    }
    m_ticking = false;
    Q_EMIT frameEnded();
    update();
}

void AnimationClock::update()
{
    int interval = int(Pace::breath);
    for (const auto& entry : m_steps)
        interval = std::min(interval, int(entry.second.pace));
    // Setting the interval restarts a running timer, so an unchanged one is left alone.
    if (m_timer.interval() != interval)
        m_timer.setInterval(interval);
    const bool wanted = m_exposed && !m_covered && !m_steps.empty();
    if (wanted && !m_timer.isActive())
        m_timer.start();
    else if (!wanted && m_timer.isActive())
        m_timer.stop();
}

} // namespace purrlot
