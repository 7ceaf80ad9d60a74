#pragma once

#include "core/system/OwnWindow.h"

namespace purrlot {

// The program's windows as EWMH window managers keep them, on the connection Qt already has.
// Off X11 (the offscreen platform of the tests) it does nothing and answers false.
class X11OwnWindow final : public OwnWindow {
public:
    // _NET_WM_STATE_ABOVE.
    bool setKeptAbove(QWindow* window, bool on) override;
    // _NET_WM_STATE_STICKY, and _NET_WM_DESKTOP for the window managers that do not keep the
    // sticky state themselves.
    bool setOnEveryDesktop(QWindow* window, bool on) override;
    // WM_TRANSIENT_FOR, written even when it holds the owner already.
    bool setOwner(QWindow* window, QWindow* owner) override;
    std::optional<QPoint> placeOnScreen(QWindow* window) const override;
    bool hasCompositor() const override;
    bool minimiseOthers() override;
    // The SHAPE extension's input shape, never a new window.
    bool setInputShape(QWindow* window, const std::vector<QRect>& rects) override;
    bool setShape(QWindow* window, const std::vector<QRect>& rects) override;
    // By the X stacking order, override-redirect windows included.
    bool stackUnderPopups(QWindow* window, const std::vector<QWindow*>& over) override;
    bool frontIsOurs(QPoint at) const override;
    // A background pixmap the server paints from; the window selects no exposures.
    bool keepPixels(QWindow* window) override;
    bool putPixels(QWindow* window, const std::vector<QRect>& rects,
                   const std::function<void(QPainter&, QRect)>& paint) override;
};

} // namespace purrlot
