#pragma once

#include "core/system/SystemServices.h"

struct _XDisplay;

namespace purrlot {

// Seconds since the last keyboard or pointer input, from the X server's screen-saver
// extension over a connection of its own. Answers 0 without a display or the extension. Used
// from one thread (the main thread).
class X11IdleTime final : public IdleTime {
public:
    X11IdleTime();
    ~X11IdleTime() override;
    X11IdleTime(const X11IdleTime&) = delete;
    X11IdleTime& operator=(const X11IdleTime&) = delete;

    double secondsSinceLastInput() const override;
    // Whether the display and its screen-saver extension answer.
    bool isAvailable() const { return m_display && m_extension; }

private:
    _XDisplay* m_display = nullptr;
    bool m_extension = false;
};

} // namespace purrlot
