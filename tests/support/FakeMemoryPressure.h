#pragma once

#include "core/system/MemoryPressure.h"

#include <functional>
#include <memory>
#include <mutex>

namespace purrlot::test {

// A memory watch the test sets off itself: `shortage()` reports on the calling thread, as the
// real watch reports on a thread of its own. The state is shared, so the test keeps a handle
// after handing the watch over.
class FakeMemoryPressure final : public MemoryPressure {
public:
    struct State {
        std::mutex lock;
        std::function<void()> handler;
        int starts = 0;
    };

    FakeMemoryPressure() : m_state(std::make_shared<State>()) {}
    ~FakeMemoryPressure() override
    {
        const std::lock_guard guard(m_state->lock);
        m_state->handler = nullptr;
    }

    void start(std::function<void()> onShortage) override
    {
        const std::lock_guard guard(m_state->lock);
        m_state->handler = std::move(onShortage);
        ++m_state->starts;
    }

    std::shared_ptr<State> state() const { return m_state; }

    // Reports a shortage when the watch is started and not destroyed; false otherwise.
    static bool shortage(State& state)
    {
        std::function<void()> handler;
        {
            const std::lock_guard guard(state.lock);
            handler = state.handler;
        }
        if (!handler)
            return false;
        handler();
        return true;
    }

private:
    std::shared_ptr<State> m_state;
};

} // namespace purrlot::test
