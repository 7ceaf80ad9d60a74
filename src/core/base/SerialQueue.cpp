#include "core/base/SerialQueue.h"

namespace purrlot {

SerialQueue::SerialQueue() : m_thread([this] { loop(); }) {}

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

void SerialQueue::loop()
{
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
