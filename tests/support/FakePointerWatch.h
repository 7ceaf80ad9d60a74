#pragma once

#include "core/system/PointerWatch.h"

#include <utility>

namespace purrlot::test {

// A pointer the test moves by hand; `move` calls the watcher as a real move would.
class FakePointerWatch final : public PointerWatch {
public:
    State state() const override { return current; }
    bool watch(std::function<void()> changed) override
    {
        m_changed = std::move(changed);
        return calls && m_changed;
    }

    bool watching() const { return bool(m_changed); }
    void move(State next)
    {
        current = next;
        if (m_changed)
            m_changed();
    }

    State current;
    bool calls = true; // false: a pointer that cannot be watched

private:
    std::function<void()> m_changed;
};

} // namespace purrlot::test
