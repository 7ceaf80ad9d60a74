#include "app/cats/CatShadow.h"

#include <cmath>
#include <vector>

namespace purrlot::CatShadow {

namespace {

// One pass of a moving average of `reach` pixels either side along rows (stride 1) or columns
// (stride = the row length); what lies beyond the edge counts as empty.
void boxPass(std::vector<float>& values, int count, int lines, int step, int lineStep, int reach)
{
    std::vector<float> line(static_cast<std::size_t>(count));
    const float scale = 1.0f / float(2 * reach + 1);
    for (int l = 0; l < lines; ++l) {
        float* first = values.data() + std::size_t(l) * std::size_t(lineStep);
        for (int i = 0; i < count; ++i)
            line[std::size_t(i)] = first[std::size_t(i) * std::size_t(step)];
        float sum = 0;
        for (int i = 0; i <= reach && i < count; ++i)
            sum += line[std::size_t(i)];
        for (int i = 0; i < count; ++i) {
            first[std::size_t(i) * std::size_t(step)] = sum * scale;
            const int enter = i + reach + 1;
            const int leave = i - reach;
            if (enter < count)
                sum += line[std::size_t(enter)];
            if (leave >= 0)
                sum -= line[std::size_t(leave)];
        }
    }
}

} // namespace

QImage of(const QImage& picture, qreal radius, const QColor& colour)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    std::vector<float> alpha(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)] = float(qAlpha(row[x]));
    }

    // Three box passes make a near-Gaussian; boxes of reach k add k(k + 1) to the variance.
    const double sigma = radius / 2;
    const int reach = int(std::lround(std::sqrt(sigma * sigma + 0.25) - 0.5));
    if (reach > 0) {
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(alpha, width, height, 1, width, reach);
            boxPass(alpha, height, width, width, 1, reach);
        }
    }

    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    shadow.setDevicePixelRatio(picture.devicePixelRatio());
    const float opacity = float(colour.alphaF());
    const float red = float(colour.redF());
    const float green = float(colour.greenF());
    const float blue = float(colour.blueF());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a = alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)] * opacity;
            row[x] = qRgba(int(red * a + 0.5f), int(green * a + 0.5f), int(blue * a + 0.5f),
                           int(a + 0.5f));
        }
    }
    return shadow;
}

} // namespace purrlot::CatShadow
