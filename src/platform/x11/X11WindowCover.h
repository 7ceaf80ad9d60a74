#pragma once

#include "core/system/WindowCover.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>
#include <cstdint>

namespace purrlot {

// VisibilityNotify on the window, on the connection Qt already has: the X server says when a
// window becomes fully obscured, partly obscured or unobscured. Qt does not ask for these
// events, so the window's event mask gets the visibility bit added to what Qt selected. Under a
// compositing manager every window counts as unobscured. Off X11 it does nothing.
class X11WindowCover final : public WindowCover, private QAbstractNativeEventFilter {
public:
    X11WindowCover() = default;
    ~X11WindowCover() override;

    void watch(QWindow* window, std::function<void(bool covered)> changed) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    std::function<void(bool)> m_changed;
    std::uint32_t m_window = 0;
    bool m_filtering = false;
};

} // namespace purrlot
