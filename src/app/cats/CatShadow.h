#pragma once

#include <QColor>
#include <QImage>

namespace purrlot {

// The soft shadows of the cat pictures: a picture's coverage blurred and tinted, drawn under it.
namespace CatShadow {

// An image of the picture's size whose pixels are `colour` at the picture's blurred coverage.
// `radius` is the blur radius in pixels; a near-Gaussian blur of half that deviation.
QImage of(const QImage& picture, qreal radius, const QColor& colour);

} // namespace CatShadow

} // namespace purrlot
