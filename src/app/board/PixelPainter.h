#pragma once

#include <QImage>
#include <QPainter>

namespace purrlot {

// A second painter on the very pixels a widget's painter paints, without the paint event's
// region as its clip. Under that region (a frame's many small rects) every clip the widget's
// painter is given is the whole region cut again, and every image it draws without one is
// blended span by span through the region; this painter has no clip but its own, so a clip of
// one rect costs next to nothing and images are blended straight from their rows. What it
// paints is kept to the paint event's rects by its user: it paints only inside them.
class PixelPainter {
public:
    PixelPainter() = default;
    PixelPainter(const PixelPainter&) = delete;
    PixelPainter& operator=(const PixelPainter&) = delete;

    // Begins on the pixels `painter` paints, with its origin where `painter` has it, when they
    // are those of an image at one pixel a point and `painter` only moves and has no clip of
    // its own; false otherwise.
    bool begin(const QPainter& painter);
    void end();
    bool isActive() const { return m_painter.isActive(); }
    QPainter& painter() { return m_painter; }

private:
    // The image's pixels under another QImage, kept from one paint to the next while they
    // stay where they are, so that its paint engine is not made anew for every frame.
    QImage m_view;
    QPainter m_painter;
};

} // namespace purrlot
