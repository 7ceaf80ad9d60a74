#pragma once

#include "core/base/BackgroundQueue.h"
#include "support/FakeServices.h"

#include <functional>
#include <map>
#include <optional>

namespace purrlot::test {

// A background queue whose work waits until the test runs it, with the fake clock moved to
// the moment it was due.
class FakeQueue final : public BackgroundQueue {
public:
    explicit FakeQueue(FakeTime& time) : m_time(time) {}
    void after(double seconds, std::function<void()> work) override
    {
        m_pending.emplace(m_time.now().seconds + seconds, std::move(work));
    }
    std::optional<double> nextDue() const
    {
        if (m_pending.empty())
            return std::nullopt;
        return m_pending.begin()->first;
    }
    int size() const { return static_cast<int>(m_pending.size()); }
    // Runs the next piece of work at its due time.
    void runNext()
    {
        auto it = m_pending.begin();
        std::function<void()> work = std::move(it->second);
        if (it->first > m_time.now().seconds)
            m_time.jump(it->first - m_time.now().seconds);
        m_pending.erase(it);
        work();
    }

private:
    FakeTime& m_time;
    std::multimap<double, std::function<void()>> m_pending;
};

} // namespace purrlot::test
