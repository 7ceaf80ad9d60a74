#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace purrlot {

// One worker thread of its own that runs the work handed to it one piece at a time, in the
// order given. Destroying the queue lets the piece in hand finish, drops the rest and joins.
class SerialQueue {
public:
    // A utility queue's thread yields the processor to the program's other threads and to
    // other programs: it runs work nobody waits on from one moment to the next.
    enum class Priority { normal, utility };

    explicit SerialQueue(Priority priority = Priority::normal);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> work);

private:
    void loop(Priority priority);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_pending;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace purrlot
