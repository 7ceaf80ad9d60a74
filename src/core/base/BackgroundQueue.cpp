/*
 * Keeps delayed work sorted by due time; one timer thread sleeps until the first entry is due,
 * then passes it to Qt's global pool, so slow work does not hold up the timer. One mutex guards
 * the map and the stopping flag, and stopping is final.
 */
#include "core/base/BackgroundQueue.h"

#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace purrlot {

namespace {

class UtilityQueue final : public BackgroundQueue {
public:
    UtilityQueue() : m_thread([this] { loop(); }) {}

    ~UtilityQueue() override { stop(); }

    void stop()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
            m_pending.clear();
        }
        // Notified and joined without the lock, which the loop needs to see the flag and end.
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void after(double seconds, std::function<void()> work) override
    {
        // A negative delay counts as zero: -2 is due at once.
        const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(std::max(0.0, seconds)));
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping)
                return;
            m_pending.emplace(due, std::move(work));
        }
        m_wake.notify_all();
    }

private:
    using Clock = std::chrono::steady_clock;

    void loop()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stopping) {
            if (m_pending.empty()) {
                m_wake.wait(lock);
                continue;
            }
            const auto due = m_pending.begin()->first;
            if (Clock::now() < due) {
                // New work ends this wait early, and the loop looks at the first entry again:
                // while waiting for work due in 5 s, an entry due in 1 s takes its place.
                m_wake.wait_until(lock, due);
                continue;
            }
            std::function<void()> work = std::move(m_pending.begin()->second);
            m_pending.erase(m_pending.begin());
            lock.unlock();
            // Nothing once the pool is gone, at the very end of the process.
            if (QThreadPool* pool = QThreadPool::globalInstance())
                pool->start(std::move(work));
            lock.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::multimap<Clock::time_point, std::function<void()>> m_pending;
    bool m_stopping = false;
    // Declared last, since the loop uses the members above as soon as the thread starts.
    std::thread m_thread;
};

} // namespace

namespace {

UtilityQueue& utilityQueue()
{
    static UtilityQueue queue;
    return queue;
}

} // namespace

BackgroundQueue& BackgroundQueue::utility()
{
    return utilityQueue();
}

void BackgroundQueue::stopUtility()
{
    // The timer thread ends first, so it adds nothing to the pool during the wait.
    utilityQueue().stop();
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->waitForDone();
}

} // namespace purrlot
