/*
 * Runs a callback once at a wall-clock time. The constructor arms a timer descriptor and lets the
 * event loop watch it, or starts a QTimer if no descriptor can be had; both paths end in fire(),
 * which hands the work out at most once. Destroying the returned task cancels it, so the caller
 * must hold it until the work has run.
 */
#include "platform/linux/TimerfdWallAlarm.h"

#include "core/base/PurrlotLog.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/timerfd.h>
#include <unistd.h>

namespace purrlot {

namespace {

class Alarm final : public ScheduledTask {
public:
    Alarm(Date when, std::function<void()> work) : m_work(std::move(work))
    {
        m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_fd < 0) {
            // Without a timer file the alarm still fires, only on running time.
            PurrlotLog::note(QStringLiteral("wall alarm: no timer file (%1), using a plain timer")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
            m_fallback = std::make_unique<QTimer>();
            m_fallback->setSingleShot(true);
            QObject::connect(m_fallback.get(), &QTimer::timeout, [this] { fire(); });
            // Milliseconds from now: 1.5 s ahead gives 1500, a time already passed gives 0, and
            // the upper bound keeps the conversion within int.
            m_fallback->start(int(std::clamp((when - Date::now()) * 1000, 0.0, 2.0e9)));
            return;
        }
        // Split into whole seconds and nanoseconds: 12.25 becomes 12 and 250000000. Times before
        // 1970 are raised to 0.
        const double unix = std::max(when.toUnix(), 0.0);
        itimerspec spec{};
        spec.it_value.tv_sec = time_t(std::floor(unix));
        spec.it_value.tv_nsec = long((unix - std::floor(unix)) * 1e9);
        // A zero deadline would disarm the timer: a time long passed is one nanosecond.
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
            spec.it_value.tv_nsec = 1;
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr);
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            std::uint64_t expirations = 0;
            // The descriptor is non-blocking, so a wakeup with no expiration to read returns here
            // and leaves the alarm armed.
            if (::read(m_fd, &expirations, sizeof expirations) < 0 && errno == EAGAIN)
                return;
            fire();
        });
    }

    ~Alarm() override { cancel(); }

    void cancel() override
    {
        m_work = nullptr;
        if (m_notifier) {
            m_notifier->setEnabled(false);
            // It may be the notifier whose signal is running now.
            m_notifier.release()->deleteLater();
        }
        // Closed only after the notifier is disabled, so the event loop no longer watches this
        // number when it is freed for reuse.
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fallback) {
            m_fallback->stop();
            m_fallback.release()->deleteLater();
        }
    }

private:
    void fire()
    {
        if (m_notifier)
            m_notifier->setEnabled(false);
        // The work may destroy this alarm.
        auto work = std::move(m_work);
        // A moved-from std::function has an unspecified value; clearing it makes a second fire()
        // do nothing.
        m_work = nullptr;
        if (work)
            work();
    }

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_fallback;
    std::function<void()> m_work;
};

} // namespace

std::unique_ptr<ScheduledTask> TimerfdWallAlarm::at(Date when, std::function<void()> work)
{
    return std::make_unique<Alarm>(when, std::move(work));
}

} // namespace purrlot
