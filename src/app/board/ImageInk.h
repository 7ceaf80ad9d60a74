#pragma once

#include <QImage>
#include <QRect>

namespace purrlot::ImageInk {

// The smallest rect of `image`'s pixels (device pixels, not logical ones) holding every pixel
// whose alpha is at least `minAlpha`; empty when there is none. The image must be 32-bit ARGB.
QRect bounds(const QImage& image, int minAlpha = 1);

} // namespace purrlot::ImageInk
