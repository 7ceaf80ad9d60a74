#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>

namespace purrlot {

// Whether a point lies on the drawn part of a picture. The picture's own alpha is the mask:
// sprites are premultiplied ARGB already, so nothing is extracted or kept beside them.
namespace CatHitMask {

// Alpha above this (of 255) counts as drawn.
inline constexpr int threshold = 100;
// How far, in points of the picture, a near miss still counts, along either axis.
inline constexpr double slack = 3;

// `rect` is where the image shows, in the point's coordinates with y up (the image's top row
// at rect's top edge, its largest y).
bool covers(const QImage& image, QPointF point, const QRectF& rect);

} // namespace CatHitMask

} // namespace purrlot
