#include "core/base/SerialQueue.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace purrlot {

SerialQueue::SerialQueue(Priority priority) : m_thread([this, priority] { loop(priority); }) {}

SerialQueue::~SerialQueue()
{
    {
        const std::lock_guard guard(m_lock);
        m_stopping = true;
        m_pending.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void SerialQueue::post(std::function<void()> work)
{
    {
        const std::lock_guard guard(m_lock);
        if (m_stopping)
            return;
        m_pending.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void SerialQueue::loop(Priority priority)
{
    if (priority == Priority::utility) {
        // Linux sets a nice value per thread; a failure leaves the thread as it was.
        const auto thread = static_cast<id_t>(syscall(SYS_gettid));
        setpriority(PRIO_PROCESS, thread, 10);
    }
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
        if (m_stopping)
            return;
        std::function<void()> work = std::move(m_pending.front());
        m_pending.pop_front();
        lock.unlock();
        work();
        // The work's captures go before the lock is taken again: they may hold what the
        // owner of the queue waits to destroy.
        work = nullptr;
        lock.lock();
    }
}

} // namespace purrlot
