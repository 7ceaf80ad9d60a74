#pragma once

#include "core/board/BoardGrid.h"

#include <QSizeF>
#include <QtGlobal>
#include <optional>

namespace purrlot {

// The board window's geometry as numbers: how many slots it shows, the columns the user
// wants, the tile scale and single-row mode, and from them the columns and rows of its grid.
// The window controller owns one, passes every change through it, and fits the window to
// `contentSize()` afterwards; this class never touches a window.
class BoardGeometry {
public:
    enum class Handle { columns, scale };

    qint64 columns() const { return m_columns; }
    double scale() const { return m_scale; }
    qint64 tileCount() const { return m_tileCount; }
    qint64 preferredColumns() const { return m_preferredColumns; }
    bool singleRow() const { return m_singleRow; }
    bool isResizing() const { return m_handleStart.has_value(); }

    qint64 rows() const { return BoardGrid::rows(m_tileCount, m_columns); }
    QSizeF contentSize() const { return BoardGrid::contentSize(m_columns, rows(), m_scale); }

    // The visible width of the window's screen (none: no screen known), for single rows.
    void setScreenWidth(std::optional<double> width) { m_screenWidth = width; }

    // Assignments, each with the controller's reaction when the value changes.
    void setColumns(qint64 columns) { m_columns = columns; }
    void setScale(double scale);
    void setTileCount(qint64 count);
    void setSingleRow(bool on);
    void setPreferredColumns(qint64 columns) { m_preferredColumns = columns; }

    // The stored scale, columns and single-row mode, as the board takes them when it first
    // shows: a stored column count below 1 counts as 1.
    void adoptSettings(double scale, qint64 storedColumns, bool singleRow);

    // The grid's columns from the slots, the preferred columns and single-row mode; nothing
    // changes while there are no slots.
    void applyColumns();
    // More or Fewer Columns: reaching the slot count turns single-row mode on, going below it
    // turns it off.
    void nudgeColumns(qint64 step);
    // Pinch and Bigger or Smaller Tiles: the scale times a factor, within the bounds.
    void adjustScale(double factor);

    // A resize handle's drag: the first call records the size it starts from; each drag
    // call gets the pointer's movement since then (x to the right, y downward).
    void beginHandleDragIfNeeded();
    void dragHandle(Handle handle, const QSizeF& moved);
    void endHandleDrag() { m_handleStart.reset(); }

private:
    qint64 m_columns = 5;
    double m_scale = 1.0;
    qint64 m_tileCount = 0;
    qint64 m_preferredColumns = 5;
    bool m_singleRow = false;
    std::optional<double> m_screenWidth;
    std::optional<QSizeF> m_handleStart;
    QSizeF m_dragOrigin{0, 0};
};

} // namespace purrlot
