#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

namespace purrlot::ImageInk {

// The smallest rect of `image`'s pixels (device pixels, not logical ones) holding every pixel
// whose alpha is at least `minAlpha`; empty when there is none. The image must be 32-bit ARGB.
QRect bounds(const QImage& image, int minAlpha = 1);

// Every pixel of `image` that is not wholly transparent (device pixels), as a region: runs of
// such pixels row by row, rows with the same runs joined. Blending the pixels outside it
// over anything leaves what was there. The image must be 32-bit premultiplied ARGB.
QRegion region(const QImage& image);

} // namespace purrlot::ImageInk
