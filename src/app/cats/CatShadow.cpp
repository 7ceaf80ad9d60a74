#include "app/cats/CatShadow.h"

#include "app/board/ImageInk.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace purrlot::CatShadow {

namespace {

// Coverage in 1/256 steps of alpha (0 to 65280), row after row. Integers keep the running
// sums exact: what enters a window leaves it unchanged, however long the row.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<qint32> values;

    qint32* row(int y) { return values.data() + std::size_t(y) * std::size_t(width); }
};

// Divides a window's sum by its length through one multiplication.
struct Average {
    explicit Average(int reach) : factor((qint64(1) << 32) / (2 * reach + 1) + 1) {}
    qint32 operator()(qint64 sum) const { return qint32((sum * factor) >> 32); }
    qint64 factor;
};

// Moving averages of `reach` pixels either side along each row; beyond the edges is empty.
void blurRows(Coverage& c, int reach, std::vector<qint32>& line)
{
    const Average average(reach);
    line.resize(std::size_t(c.width));
    for (int y = 0; y < c.height; ++y) {
        qint32* row = c.row(y);
        std::copy(row, row + c.width, line.begin());
        qint64 sum = 0;
        for (int x = 0; x <= reach && x < c.width; ++x)
            sum += line[std::size_t(x)];
        for (int x = 0; x < c.width; ++x) {
            row[x] = average(sum);
            if (x + reach + 1 < c.width)
                sum += line[std::size_t(x + reach + 1)];
            if (x - reach >= 0)
                sum -= line[std::size_t(x - reach)];
        }
    }
}

// The same down the columns, a row at a time so that memory is read in order.
void blurColumns(Coverage& c, int reach, std::vector<qint32>& source, std::vector<qint64>& sums)
{
    const Average average(reach);
    source.assign(c.values.begin(), c.values.end());
    sums.assign(std::size_t(c.width), 0);
    const auto sourceRow = [&](int y) {
        return source.data() + std::size_t(y) * std::size_t(c.width);
    };
    for (int y = 0; y <= reach && y < c.height; ++y) {
        const qint32* row = sourceRow(y);
        for (int x = 0; x < c.width; ++x)
            sums[std::size_t(x)] += row[x];
    }
    for (int y = 0; y < c.height; ++y) {
        qint32* out = c.row(y);
        for (int x = 0; x < c.width; ++x)
            out[x] = average(sums[std::size_t(x)]);
        if (y + reach + 1 < c.height) {
            const qint32* entering = sourceRow(y + reach + 1);
            for (int x = 0; x < c.width; ++x)
                sums[std::size_t(x)] += entering[x];
        }
        if (y - reach >= 0) {
            const qint32* leaving = sourceRow(y - reach);
            for (int x = 0; x < c.width; ++x)
                sums[std::size_t(x)] -= leaving[x];
        }
    }
}

// The buffers of the blur, kept between pictures: sprites are drawn one after another, and
// allocating a few hundred kilobytes afresh for each costs more than the blur.
struct Scratch {
    Coverage coverage;
    std::vector<qint32> line;
    std::vector<qint32> source;
    std::vector<qint64> sums;
};

// The picture's alpha, blurred, over the part of the picture that has any plus the blur's
// reach round it; `left` and `top` say where that part starts. Transparent margins (a sprite's
// padding) cost nothing.
Coverage& blurred(const QImage& picture, qreal radius, Scratch& scratch, int& left, int& top)
{
    // Three box passes make a near-Gaussian; boxes of reach k add k(k + 1) to the variance.
    const double sigma = radius / 2;
    const int reach = std::max(0, int(std::lround(std::sqrt(sigma * sigma + 0.25) - 0.5)));

    const int width = picture.width();
    const int height = picture.height();
    const QRect ink = ImageInk::bounds(picture);
    const int minX = ink.left(), maxX = ink.right(), minY = ink.top(), maxY = ink.bottom();
    Coverage& c = scratch.coverage;
    if (ink.isEmpty()) {
        left = top = 0;
        c.width = c.height = 0;
        c.values.clear();
        return c;
    }
    const int spread = 3 * reach;
    left = std::max(minX - spread, 0);
    top = std::max(minY - spread, 0);
    c.width = std::min(maxX + spread + 1, width) - left;
    c.height = std::min(maxY + spread + 1, height) - top;
    c.values.resize(std::size_t(c.width) * std::size_t(c.height));
    for (int y = 0; y < c.height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(top + y)) + left;
        qint32* out = c.row(y);
        for (int x = 0; x < c.width; ++x)
            out[x] = qint32(qAlpha(in[x])) << 8;
    }
    if (reach > 0) {
        for (int pass = 0; pass < 3; ++pass) {
            blurRows(c, reach, scratch.line);
            blurColumns(c, reach, scratch.source, scratch.sums);
        }
    }
    return c;
}

QRgb tinted(float alpha, float red, float green, float blue)
{
    const float a = std::clamp(alpha, 0.0f, 255.0f);
    return qRgba(int(red * a + 0.5f), int(green * a + 0.5f), int(blue * a + 0.5f), int(a + 0.5f));
}

// The shadow, dropped, with the picture over it when `over` is set; then the shadow is put
// under the picture in its own pixels.
QImage shadowed(QImage picture, qreal radius, const QColor& colour, int drop, bool over)
{
    const qreal ratio = picture.devicePixelRatio();
    if (picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return {};
    thread_local Scratch scratch;
    int left = 0;
    int top = 0;
    Coverage& shadow = blurred(picture, radius, scratch, left, top);
    QImage out = over ? std::move(picture) : QImage(picture.size(), picture.format());
    if (out.isNull())
        return {};
    out.setDevicePixelRatio(ratio);
    const float opacity = float(colour.alphaF()) / 256;
    const float red = float(colour.redF());
    const float green = float(colour.greenF());
    const float blue = float(colour.blueF());
    const int width = out.width();
    const int height = out.height();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (!over)
            std::fill(row, row + width, 0);
        const int from = y - drop - top;
        if (from < 0 || from >= shadow.height)
            continue;
        const qint32* cast = shadow.row(from);
        for (int x = 0; x < shadow.width; ++x) {
            if (cast[x] <= 0)
                continue;
            const QRgb under = tinted(float(cast[x]) * opacity, red, green, blue);
            QRgb& pixel = row[left + x];
            // Source over, premultiplied: the picture, then what shows of the shadow.
            const int rest = 255 - qAlpha(pixel);
            if (rest == 0)
                continue;
            const auto mix = [rest](int a, int b) { return a + (b * rest + 127) / 255; };
            pixel = qRgba(mix(qRed(pixel), qRed(under)), mix(qGreen(pixel), qGreen(under)),
                          mix(qBlue(pixel), qBlue(under)), mix(qAlpha(pixel), qAlpha(under)));
        }
    }
    return out;
}

} // namespace

QImage of(const QImage& picture, qreal radius, const QColor& colour)
{
    return shadowed(picture, radius, colour, 0, false);
}

QImage beneath(QImage picture, qreal radius, const QColor& colour, int drop)
{
    return shadowed(std::move(picture), radius, colour, drop, true);
}

} // namespace purrlot::CatShadow
