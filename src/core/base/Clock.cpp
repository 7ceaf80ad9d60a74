/*
 * Delayed and repeating work share one task type that owns its QTimer and differ only in the
 * single-shot flag.
 */
#include "core/base/Clock.h"

#include <QTimer>
#include <cmath>

namespace purrlot {

namespace {

class TimerTask final : public ScheduledTask {
public:
    TimerTask(double seconds, bool repeating, std::function<void()> work)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setSingleShot(!repeating);
        // The timer is also the context object, so the connection ends with it.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(work));
        // Negative delays become 0 and fractions round to whole milliseconds: 4.9 gives 4900,
        // 0.0004 gives 0.
        m_timer.start(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000)));
    }
    void cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<ScheduledTask> QtScheduler::after(double seconds, std::function<void()> work)
{
    return std::make_unique<TimerTask>(seconds, false, std::move(work));
}

std::unique_ptr<ScheduledTask> QtScheduler::every(double seconds, std::function<void()> work)
{
    return std::make_unique<TimerTask>(seconds, true, std::move(work));
}

} // namespace purrlot
