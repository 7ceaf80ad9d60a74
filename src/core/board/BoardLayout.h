#pragma once

#include "core/board/Spring.h"

#include <QHash>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace purrlot {

// The board's places as session ids in slot order; an empty optional is an empty slot.
using SlotIds = std::vector<std::optional<QString>>;

// Where the board draws its tiles: a grid of `columns` from the top-left, one step of a tile
// and a gap from each tile to the next, inside the 12-point margin.
class BoardLayout {
public:
    // `columns` is the window controller's; an empty board still lays out one slot.
    BoardLayout(qsizetype slots, qint64 columns, double scale);

    qint64 slotCount() const { return m_slotCount; }
    qint64 columns() const { return m_columns; }
    qint64 rows() const { return m_rows; }
    double scale() const { return m_scale; }
    QSizeF step() const { return m_step; }
    QSizeF tileSize() const;

    // A slot's top-left corner from the grid's top-left corner.
    QPointF origin(qint64 slot) const;
    // The tiles and the gaps between them, without a gap after the last.
    QSizeF gridSize() const;
    // The grid inside its margin; the window is fitted to the same size.
    QSizeF contentSize() const;

    // The slot whose tile covers a point of the content (margin included); none in a gap,
    // in the margin or beside the columns. Slots past the last one are reported too: a held
    // board can draw tiles there.
    std::optional<qint64> slotAt(const QPointF& point) const;

    // The slot a tile drawn at `origin` lands on when dropped after moving by `moved`:
    // whole steps, rounded half away from zero, counted in reading order and kept within the
    // board's slots.
    qint64 dropTarget(qint64 origin, const QSizeF& moved) const;

private:
    qint64 m_slotCount;
    qint64 m_columns;
    qint64 m_rows;
    double m_scale;
    QSizeF m_step;
};

// The tile the user drags: where it was drawn when the drag began and where it would land.
struct TileDrag {
    // A press must move this far (points) before it drags the tile rather than clicks it.
    static constexpr double minimumDistance = 6;

    QString id;
    QSizeF offset{0, 0};
    qint64 origin = 0;
    qint64 target = 0;
};

namespace BoardOrder {

// While the board is held, tiles keep their places: a session that went away leaves a hole,
// and a new one takes the first hole or goes at the end.
SlotIds heldOrder(const SlotIds& held, const SlotIds& current);

// The slot each session's tile is drawn at. A dragged tile's entry moves to its target so
// that the others make room for it.
QHash<QString, qint64> displayIndex(SlotIds order, const std::optional<TileDrag>& dragging);

// Where one tile is drawn, and the key whose change makes it glide there. The dragged tile
// stays at its origin under a fixed key, so it follows the pointer without gliding.
struct Placement {
    qint64 slot = 0;
    qint64 motionKey = 0;

    bool operator==(const Placement&) const = default;
};
Placement placement(const QString& id, const QHash<QString, qint64>& displayIndex,
                    const std::optional<TileDrag>& dragging);

// How a tile glides to a new slot: a spring that settles in about a third of a second with
// a slight overshoot (a response of 0.32 s at a damping fraction of 0.78).
Spring glide();

} // namespace BoardOrder

} // namespace purrlot
