#pragma once

#include <QPointF>
#include <QRectF>

namespace purrlot {

// Between Qt's global logical pixels and the screen points the cat rules work in. Qt places
// every screen's geometry in one desktop with y growing downward from an origin that can lie
// anywhere (screens left of or above the primary one have negative coordinates); the cats use
// y growing upward with the origin at the bottom left of the first (primary) screen. Only that
// screen's rectangle decides the mapping, so every other screen keeps its place beside it.
class ScreenSpace {
public:
    // `firstScreen` is the primary screen's geometry in Qt's coordinates, as
    // QScreen::geometry() gives it.
    explicit ScreenSpace(const QRectF& firstScreen);

    QPointF fromQt(QPointF point) const;
    QPointF toQt(QPointF point) const;
    // A rectangle keeps its size; its bottom edge in Qt becomes its lowest y here.
    QRectF fromQt(const QRectF& rect) const;
    QRectF toQt(const QRectF& rect) const;

private:
    double m_left;   // Qt's x of the first screen's left edge
    double m_bottom; // Qt's y of the first screen's bottom edge
};

} // namespace purrlot
