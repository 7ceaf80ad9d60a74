#pragma once

#include "support/FakeServices.h"

#include <QImage>
#include <QPainter>
#include <QWindow>

namespace purrlot::test {

// Plays a display without a compositor that keeps the windows' pixels in `kept` (one picture
// the size of the first window put), painting each rectangle put under its own clip; `puts`,
// when given, counts the puts.
inline void keepPixelsIn(FakeOwnWindow& ownWindow, QImage& kept, int* puts = nullptr)
{
    ownWindow.putPixelsTo = [&kept, puts](QWindow* window, const std::vector<QRect>& rects,
                                          const std::function<void(QPainter&, QRect)>& paint) {
        if (kept.isNull()) {
            kept = QImage(window->size(), QImage::Format_ARGB32_Premultiplied);
            kept.fill(Qt::transparent);
        }
        QPainter painter(&kept);
        for (const QRect& rect : rects) {
            painter.setClipRect(rect);
            paint(painter, rect);
        }
        if (puts)
            ++*puts;
    };
}

} // namespace purrlot::test
