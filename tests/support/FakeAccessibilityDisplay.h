#pragma once

#include "core/system/AccessibilityDisplay.h"

namespace purrlot::test {

// The desktop's motion and contrast settings as a test sets them; every change is announced.
class FakeAccessibilityDisplay final : public AccessibilityDisplay {
public:
    Options options() const override { return m_options; }
    void set(Options options)
    {
        if (options == m_options)
            return;
        m_options = options;
        announceChange();
    }

private:
    Options m_options;
};

} // namespace purrlot::test
