#pragma once

#include "core/system/WindowCover.h"

#include <utility>

namespace purrlot::test {

// Covers and uncovers the watched window by hand; `cover` calls the watcher as the window
// system would.
class FakeWindowCover final : public WindowCover {
public:
    void watch(QWindow* window, std::function<void(bool)> changed) override
    {
        watched = window;
        m_changed = std::move(changed);
    }

    bool watching() const { return bool(m_changed); }
    void cover(bool covered)
    {
        if (m_changed)
            m_changed(covered);
    }

    QWindow* watched = nullptr;

private:
    std::function<void(bool)> m_changed;
};

} // namespace purrlot::test
