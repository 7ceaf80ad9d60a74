#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace purrlot {

// The board window's grid arithmetic: tiles of 104 × 78 points at scale 1, 8-point gaps
// between them and a 12-point margin round the grid, neither of them scaled.
namespace BoardGrid {

inline constexpr double tileWidth = 104;
inline constexpr double tileHeight = 78;
inline constexpr double gap = 8;
inline constexpr double margin = 12;
inline constexpr double minScale = 0.2;
inline constexpr double maxScale = 2.2;
// The content of one tile at the smallest scale, and a bound no screen reaches.
inline constexpr QSizeF minimumSize{45, 40};
inline constexpr QSizeF maximumSize{10000, 10000};
// A window this close to its grid's size is left alone.
inline constexpr double fitTolerance = 0.5;
// The window counts as moving until this long after its last move.
inline constexpr double settleDelay = 0.25;
// A 1440-point screen less the margins plus one gap, when no screen is known.
inline constexpr double defaultUsableWidth = 1424;

// The window's content size for a grid, each side rounded half away from zero.
QSizeF contentSize(qint64 columns, qint64 rows, double scale);

// Rows for the slots at the columns; counts below 1 count as 1, and so does the result.
qint64 rows(qint64 tileCount, qint64 columns);

// How many tiles fit side by side on a screen whose visible frame is `visibleWidth` wide
// (none: no screen at all), at least 1.
qint64 columnsAcrossScreen(std::optional<double> visibleWidth, double scale);

// The column count whose grid comes nearest a proposed content width, at least 1.
qint64 columnsToFit(double width, double scale);

// A scale kept within the bounds: at or below the smallest it is the smallest, above the
// largest the largest.
double clampScale(double scale);

// The scale at which the grid's width (a mainly horizontal drag, ties included) or height
// (a mainly vertical one) matches a proposed content size, within the bounds.
double scaleToFit(const QSizeF& proposed, const QSizeF& dragOrigin, qint64 columns, qint64 rows);

// The window's frame after fitting it to `target` with its top-left corner still, or none
// when it is within the tolerance already.
std::optional<QRectF> fittedFrame(const QRectF& frame, const QSizeF& target);

// `frame` kept inside a screen's usable area `visible`: moved left or up (right or down when
// it starts before the area) as far as that brings it in, and cut to the area's size where it
// is larger. An empty area changes nothing.
QRectF constrainedFrame(const QRectF& frame, const QRectF& visible);

// Where a board the user has not placed stands: centred across the usable area `visible` and
// somewhat above its middle (a third of the free height above, two thirds below), inside it.
QRectF firstFrame(const QSizeF& size, const QRectF& visible);

// Where a saved top-left corner puts a window of `size`: on the first screen whose visible
// frame it overlaps; none (centre the window) when there is no corner or it is off them all.
std::optional<QRectF> restoredFrame(std::optional<QPointF> topLeft, const QSizeF& size,
                                    const std::vector<QRectF>& visibleFrames);

// Numbers in the log: the shortest form that reads back the same, always with a fraction
// ("1.0", "1.15"); sizes "(576.0, 102.0)" and rectangles "(0.0, 0.0, 576.0, 102.0)".
QString formatNumber(double value);
QString formatSize(const QSizeF& size);
QString formatRect(const QRectF& rect);
// "fit 5x1@1.0 wanted (576.0, 102.0) got (576.0, 102.0)"
QString fitLogLine(qint64 columns, qint64 rows, double scale, const QSizeF& wanted,
                   const QSizeF& got);

} // namespace BoardGrid

} // namespace purrlot
