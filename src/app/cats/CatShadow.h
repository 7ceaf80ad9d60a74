#pragma once

#include <QColor>
#include <QImage>

namespace purrlot {

// The soft shadows of the cat pictures: a picture's coverage blurred and tinted, drawn under it.
// The blur is near-Gaussian with a deviation of half the radius, as drop shadows are drawn.
namespace CatShadow {

// An image of the picture's size whose pixels are `colour` at the picture's blurred coverage.
// `radius` is the blur radius in pixels.
QImage of(const QImage& picture, qreal radius, const QColor& colour);

// The picture over its own shadow, dropped `drop` pixels down; the picture's size and pixel
// ratio. What falls beyond the picture's edges is cut off. A picture handed over (moved) is
// shadowed in its own pixels.
QImage beneath(QImage picture, qreal radius, const QColor& colour, int drop);

} // namespace CatShadow

} // namespace purrlot
