#pragma once

#include "core/system/DesktopWindows.h"

namespace purrlot::test {

// A stacking list the test writes, frontmost first; counts how often it was asked.
class FakeDesktopWindows final : public DesktopWindows {
public:
    std::vector<Window> stacking() const override
    {
        ++asked;
        return windows;
    }

    std::vector<Window> windows;
    mutable int asked = 0;
};

} // namespace purrlot::test
