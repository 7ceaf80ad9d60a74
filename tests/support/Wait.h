#pragma once

// Two ways for a test to wait for a condition, with a time limit. pumpUntil runs this thread's
// event loop while it waits: use it when the condition needs a queued signal, a timer or a
// socket notifier of this thread to fire. waitUntil only sleeps between checks: use it when
// another process or thread makes the condition true, and nothing here must run meanwhile.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

namespace purrlot::test {

// Runs the event loop until `done` holds or `milliseconds` pass; gives whether it holds.
inline bool pumpUntil(const std::function<bool()>& done, int milliseconds = 3000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is queued: keep the checks from spinning.
        QThread::msleep(5);
    }
    return done();
}

// Runs the event loop for `milliseconds`, for timers and animations to move on.
inline void pumpFor(int milliseconds)
{
    pumpUntil([] { return false; }, milliseconds);
}

// Checks `done` every 100 ms, without running the event loop, until it holds or `milliseconds`
// pass; gives whether it holds.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 15000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QThread::msleep(100);
    return done();
}

} // namespace purrlot::test
