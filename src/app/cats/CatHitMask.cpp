/*
 * Tests a point, and four more a small step to each side of it, against the alpha of the picture's
 * pixels.
 */
#include "app/cats/CatHitMask.h"

#include <array>
#include <cmath>

namespace purrlot::CatHitMask {

namespace {

int alphaAt(const QImage& image, int x, int y)
{
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
    default:
        return qAlpha(image.pixel(x, y));
    }
}

} // namespace

bool covers(const QImage& image, QPointF p, const QRectF& r)
{
    if (image.isNull() || !(r.width() > 0) || !(r.height() > 0))
        return false;
    const int w = image.width();
    const int h = image.height();
    // The slack in pixels; the horizontal ratio serves both axes.
    const double d = w / r.width() * slack;
    // A picture 216 pixels wide shown 108 points wide has 2 pixels a point, so the probes reach 6
    // pixels out.
    const std::array<QPointF, 5> probes{QPointF(0, 0), QPointF(d, 0), QPointF(-d, 0), QPointF(0, d),
                                        QPointF(0, -d)};
    for (const QPointF& probe : probes) {
        const double fx = std::floor((p.x() - r.left()) / r.width() * w + probe.x());
        const double fy = std::floor((r.bottom() - p.y()) / r.height() * h + probe.y());
        // Checked as doubles, before the casts: NaN or a huge value fails here, and a probe off
        // the picture leaves the others their turn.
        if (!(fx >= 0 && fx < w && fy >= 0 && fy < h))
            continue;
        if (alphaAt(image, int(fx), int(fy)) > threshold)
            return true;
    }
    return false;
}

} // namespace purrlot::CatHitMask
