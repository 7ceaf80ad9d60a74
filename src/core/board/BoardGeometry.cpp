/*
 * Keeps the grid's column count in step with the slot count, scale, preferred columns and
 * single-row mode. applyColumns() derives that count, and the changes made here call it after
 * storing their inputs when the result may differ. A handle drag has to start with
 * beginHandleDragIfNeeded(), since dragHandle() adds the whole movement to the size recorded there
 * and does nothing without it.
 */
#include "core/board/BoardGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace purrlot {

namespace {

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum;
    // A sum overflows only when both terms have the same sign, so the sign of b tells which end
    // was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

} // namespace

void BoardGeometry::setScale(double scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    // The scale affects the columns only in a single row, through how many tiles fit across the
    // screen.
    if (m_singleRow)
        applyColumns();
}

void BoardGeometry::setTileCount(qint64 count)
{
    if (count == m_tileCount)
        return;
    m_tileCount = count;
    applyColumns();
}

void BoardGeometry::setSingleRow(bool on)
{
    if (on == m_singleRow)
        return;
    m_singleRow = on;
    applyColumns();
}

void BoardGeometry::adoptSettings(double scale, qint64 storedColumns, bool singleRow)
{
    m_scale = scale;
    m_preferredColumns = std::max<qint64>(storedColumns, 1);
    m_singleRow = singleRow;
    applyColumns();
}

void BoardGeometry::applyColumns()
{
    if (m_tileCount < 1)
        return;
    const qint64 columns =
        m_singleRow ? std::min(BoardGrid::columnsAcrossScreen(m_screenWidth, m_scale), m_tileCount)
                    : std::min(m_tileCount, m_preferredColumns);
    m_columns = std::max<qint64>(columns, 1);
}

void BoardGeometry::nudgeColumns(qint64 step)
{
    if (m_tileCount <= 0)
        return;
    // From a single row of 8 slots a step of -1 wants 7, whatever count was preferred before, and
    // so leaves the mode.
    const qint64 wanted = saturatingAdd(step, m_singleRow ? m_tileCount : m_preferredColumns);
    setSingleRow(wanted >= m_tileCount);
    m_preferredColumns = std::clamp<qint64>(wanted, 1, std::max<qint64>(m_tileCount, 1));
    // setSingleRow() derives columns from the old preferred count, or returns early when the mode
    // stays, so they are derived again here.
    applyColumns();
}

void BoardGeometry::adjustScale(double factor)
{
    const double scaled = m_scale * factor;
    // A factor that is not a number would leave the grid without a size.
    if (!std::isfinite(scaled))
        return;
    setScale(BoardGrid::clampScale(scaled));
}

void BoardGeometry::beginHandleDragIfNeeded()
{
    if (m_handleStart)
        return;
    m_handleStart = contentSize();
    m_dragOrigin = *m_handleStart;
}

void BoardGeometry::dragHandle(Handle handle, const QSizeF& moved)
{
    if (!m_handleStart)
        return;
    const QSizeF proposed = *m_handleStart + moved;
    if (handle == Handle::scale) {
        const double scale = BoardGrid::scaleToFit(proposed, m_dragOrigin, m_columns, rows());
        if (std::isfinite(scale))
            setScale(scale);
        return;
    }
    const qint64 fit = BoardGrid::columnsToFit(proposed.width(), m_scale);
    setSingleRow(m_tileCount >= 1 && fit >= m_tileCount);
    m_preferredColumns = std::clamp<qint64>(fit, 1, std::max<qint64>(m_tileCount, 1));
    applyColumns();
}

} // namespace purrlot
