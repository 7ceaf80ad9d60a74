/*
 * Turns tile counts, scales and screen areas into window sizes and positions, and back again. The
 * functions keep no state: contentSize() goes from a grid to a size, while columnsToFit() and
 * scaleToFit() solve the same sum for the columns or the scale. The frame functions then place a
 * size on a screen, and the format functions write the numbers for the log.
 */
#include "core/board/BoardGrid.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace purrlot::BoardGrid {

namespace {

// A count from floating-point arithmetic, kept within [1, a billion] so that neither a huge
// nor a non-finite value reaches the integer conversion.
qint64 countFrom(double value)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, also gives 1.
    if (!(value >= 1))
        return 1;
    return qint64(std::min(value, 1e9));
}

} // namespace

QSizeF contentSize(qint64 columns, qint64 rows, double scale)
{
    const double c = double(columns);
    const double r = double(rows);
    // Five columns and one row at scale 1 give 5 * 104 + 24 + 4 * 8 = 576 by 78 + 24 = 102.
    const double width = c * tileWidth * scale + 2 * margin + std::max(c - 1, 0.0) * gap;
    const double height = r * tileHeight * scale + 2 * margin + std::max(r - 1, 0.0) * gap;
    return QSizeF(std::round(width), std::round(height));
}

qint64 rows(qint64 tileCount, qint64 columns)
{
    const qint64 tiles = std::max<qint64>(tileCount, 1);
    const qint64 across = std::max<qint64>(columns, 1);
    // Division rounded up without adding to the tile count first, which could overflow: 7 tiles
    // across 5 columns make 1 + 1 = 2 rows.
    return std::max<qint64>(tiles / across + (tiles % across != 0 ? 1 : 0), 1);
}

qint64 columnsAcrossScreen(std::optional<double> visibleWidth, double scale)
{
    // A row has one gap fewer than tiles; adding that gap to the width lets every tile count as
    // tile plus gap. A width of 1440 at scale 1 gives 1424 / 112 = 12.7, cut to 12 tiles.
    const double usable = visibleWidth ? *visibleWidth - 2 * margin + gap : defaultUsableWidth;
    return countFrom(std::trunc(usable / (tileWidth * scale + gap)));
}

qint64 columnsToFit(double width, double scale)
{
    // Rounds to the nearest count where columnsAcrossScreen() cuts: a width of 640 at scale 1
    // gives 624 / 112 = 5.57, so 6 columns.
    return countFrom(std::round((width - 2 * margin + gap) / (tileWidth * scale + gap)));
}

double clampScale(double scale)
{
    // NaN fails both tests and is returned as it came, so callers have to check for it themselves.
    if (scale <= minScale)
        return minScale;
    if (scale > maxScale)
        return maxScale;
    return scale;
}

double scaleToFit(const QSizeF& proposed, const QSizeF& dragOrigin, qint64 columns, qint64 rows)
{
    const double across = double(std::max<qint64>(columns, 1));
    const double down = double(std::max<qint64>(rows, 1));
    double scale;
    // The side that moved further from the drag's origin decides. Margins and gaps don't scale, so
    // they are taken off before dividing: a width of 836 over 5 columns gives (836 - 24 - 32) /
    // 520 = 1.5.
    if (std::abs(proposed.width() - dragOrigin.width()) <
        std::abs(proposed.height() - dragOrigin.height()))
        scale = (proposed.height() - 2 * margin - gap * (down - 1)) / (tileHeight * down);
    else
        scale = (proposed.width() - 2 * margin - gap * std::max(across - 1, 0.0)) /
                (tileWidth * across);
    return clampScale(scale);
}

std::optional<QRectF> fittedFrame(const QRectF& frame, const QSizeF& target)
{
    if (std::abs(target.width() - frame.width()) <= fitTolerance &&
        std::abs(target.height() - frame.height()) <= fitTolerance)
        return std::nullopt;
    return QRectF(frame.topLeft(), target);
}

QRectF constrainedFrame(const QRectF& frame, const QRectF& visible)
{
    if (visible.isEmpty())
        return frame;
    // The size is cut before the position is clamped; otherwise a frame larger than the area would
    // give std::clamp an upper bound below its lower one.
    const QSizeF size(std::min(frame.width(), visible.width()),
                      std::min(frame.height(), visible.height()));
    const double x = std::clamp(frame.x(), visible.left(), visible.right() - size.width());
    const double y = std::clamp(frame.y(), visible.top(), visible.bottom() - size.height());
    return QRectF(QPointF(x, y), size);
}

QRectF firstFrame(const QSizeF& size, const QRectF& visible)
{
    // With 600 points of free height, 200 go above the window and 400 below.
    const QRectF frame(QPointF(visible.x() + (visible.width() - size.width()) / 2,
                               visible.y() + (visible.height() - size.height()) / 3),
                       size);
    return constrainedFrame(frame, visible);
}

std::optional<QRectF> restoredFrame(std::optional<QPointF> topLeft, const QSizeF& size,
                                    const std::vector<QRectF>& visibleFrames)
{
    if (!topLeft)
        return std::nullopt;
    const QRectF frame(*topLeft, size);
    for (const QRectF& visible : visibleFrames) {
        // Any overlap is enough, and the frame is returned unmoved even when part of it lies off
        // the screen.
        if (visible.intersects(frame))
            return frame;
    }
    return std::nullopt;
}

QString formatNumber(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[64];
    const double magnitude = std::abs(value);
    // Fixed notation is kept to magnitudes from 1e-4 to below 1e16, which bounds its length well
    // within the buffer. Zero is tested apart so that it stays fixed.
    const bool scientific = magnitude >= 1e16 || (magnitude != 0 && magnitude < 1e-4);
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      scientific ? std::chars_format::scientific : std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!scientific && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString formatSize(const QSizeF& size)
{
    return u'(' + formatNumber(size.width()) + QStringLiteral(", ") + formatNumber(size.height()) +
           u')';
}

QString formatRect(const QRectF& rect)
{
    return u'(' + formatNumber(rect.x()) + QStringLiteral(", ") + formatNumber(rect.y()) +
           QStringLiteral(", ") + formatNumber(rect.width()) + QStringLiteral(", ") +
           formatNumber(rect.height()) + u')';
}

QString fitLogLine(qint64 columns, qint64 rows, double scale, const QSizeF& wanted,
                   const QSizeF& got)
{
    return QStringLiteral("fit %1x%2@").arg(columns).arg(rows) + formatNumber(scale) +
           QStringLiteral(" wanted ") + formatSize(wanted) + QStringLiteral(" got ") +
           formatSize(got);
}

} // namespace purrlot::BoardGrid
