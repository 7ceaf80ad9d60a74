#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>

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
    // Fills `region` (of the painter's coordinates, within the image) with `colour`, opaque,
    // as the painter's fillRect would before anything else is painted: the pixels are written
    // as they are, without the painter's machinery for every rect. False, filling nothing,
    // where the image holds its pixels in a format other than 32-bit RGB.
    bool fillOpaque(const QRegion& region, QRgb colour);

private:
    // The image's pixels under another QImage, kept from one paint to the next while they
    // stay where they are, so that its paint engine is not made anew for every frame.
    QImage m_view;
    QPainter m_painter;
    QPoint m_origin; // where the painter's origin lies in the image
};

} // namespace purrlot
