/*
 * Turns slot numbers into positions and positions back into slot numbers, and decides which slot
 * each session takes. BoardLayout does the geometry from a fixed slot count, column count and
 * scale. BoardOrder does the ordering: heldOrder merges a frozen order with the live one,
 * displayIndex moves a dragged entry to its target, and placement looks a single tile up in that
 * index. Nothing here changes after construction, so a new count or scale needs a new layout.
 */
#include "core/board/BoardLayout.h"

#include "core/board/BoardGrid.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace purrlot {

// `m_rows` is computed from the clamped members, not the arguments, so `m_slotCount` and
// `m_columns` must stay declared before it in the class.
BoardLayout::BoardLayout(qsizetype slots, qint64 columns, double scale)
    : m_slotCount(std::max<qint64>(slots, 1)), m_columns(std::max<qint64>(columns, 1)),
      m_rows(BoardGrid::rows(m_slotCount, m_columns)), m_scale(scale),
      m_step(BoardGrid::tileWidth * scale + BoardGrid::gap,
             BoardGrid::tileHeight * scale + BoardGrid::gap)
{
}

QSizeF BoardLayout::tileSize() const
{
    return QSizeF(BoardGrid::tileWidth * m_scale, BoardGrid::tileHeight * m_scale);
}

QPointF BoardLayout::origin(qint64 slot) const
{
    return QPointF(m_step.width() * double(slot % m_columns),
                   m_step.height() * double(slot / m_columns));
}

QSizeF BoardLayout::gridSize() const
{
    return QSizeF(m_step.width() * double(std::min(m_slotCount, m_columns)) - BoardGrid::gap,
                  m_step.height() * double(m_rows) - BoardGrid::gap);
}

QSizeF BoardLayout::contentSize() const
{
    return BoardGrid::contentSize(m_columns, m_rows, m_scale);
}

std::optional<qint64> BoardLayout::slotAt(const QPointF& point) const
{
    const double x = point.x() - BoardGrid::margin;
    const double y = point.y() - BoardGrid::margin;
    // Written as negations so that NaN coordinates are refused along with negative ones.
    if (!(x >= 0) || !(y >= 0))
        return std::nullopt;
    const double column = std::floor(x / m_step.width());
    const double row = std::floor(y / m_step.height());
    // The bound on the row keeps the conversion to a whole number below within range.
    if (column >= double(m_columns) || row > 1e12)
        return std::nullopt;
    const QSizeF tile = tileSize();
    // Each step holds a tile at its top left and the gap at its right and bottom, so a remainder
    // as large as the tile lies in the gap.
    if (x - column * m_step.width() >= tile.width() || y - row * m_step.height() >= tile.height())
        return std::nullopt;
    return qint64(row) * m_columns + qint64(column);
}

// Sideways steps simply add to the slot number and so can wrap into the next row. With 5 columns,
// a tile from slot 7 moved one step left and one down lands on 7 - 1 + 5 = 11.
qint64 BoardLayout::dropTarget(qint64 origin, const QSizeF& moved) const
{
    const double across = std::round(moved.width() / m_step.width());
    const double down = std::round(moved.height() / m_step.height());
    const double raw = double(origin) + across + down * double(m_columns);
    const double last = double(m_slotCount - 1);
    // Clamped in floating point: a wild movement must not overflow the slot number.
    if (!(raw > 0))
        return 0;
    if (raw >= last)
        return m_slotCount - 1;
    return qint64(raw);
}

namespace BoardOrder {

// Holding A, B, C while the current order is A, C, D gives A, D, C: B leaves a hole, C stays put
// and D takes the hole.
SlotIds heldOrder(const SlotIds& held, const SlotIds& current)
{
    QSet<QString> now;
    for (const std::optional<QString>& id : current) {
        if (id)
            now.insert(*id);
    }
    QSet<QString> before;
    SlotIds kept;
    kept.reserve(std::max(held.size(), current.size()));
    for (const std::optional<QString>& id : held) {
        if (id)
            before.insert(*id);
        kept.push_back(id && now.contains(*id) ? id : std::nullopt);
    }
    // The search for a hole only moves forward, since a place once filled is not emptied again.
    std::size_t hole = 0;
    for (const std::optional<QString>& id : current) {
        if (!id || before.contains(*id))
            continue;
        while (hole < kept.size() && kept[hole])
            ++hole;
        if (hole < kept.size())
            kept[hole] = id;
        else
            kept.push_back(id);
    }
    return kept;
}

QHash<QString, qint64> displayIndex(SlotIds order, const std::optional<TileDrag>& dragging)
{
    if (dragging) {
        const auto found = std::find(order.begin(), order.end(), dragging->id);
        if (found != order.end()) {
            // Both positions are worked out before the erase, which invalidates `found`. The
            // target counts in the finished order: moving A to 2 in A, B, C, D gives B, C, A, D.
            const qint64 from = found - order.begin();
            const qint64 last = std::max<qint64>(qint64(order.size()) - 1, 0);
            const qint64 to = std::min(std::max<qint64>(dragging->target, 0), last);
            if (from != to) {
                std::optional<QString> moving = std::move(*found);
                order.erase(found);
                order.insert(order.begin() + to, std::move(moving));
            }
        }
    }
    QHash<QString, qint64> index;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i])
            index.insert(*order[i], qint64(i));
    }
    return index;
}

Placement placement(const QString& id, const QHash<QString, qint64>& displayIndex,
                    const std::optional<TileDrag>& dragging)
{
    // No slot has the number -1, so the key changes both when a tile is picked up and when it is
    // let go.
    if (dragging && dragging->id == id)
        return {dragging->origin, -1};
    // An id that is missing from the index falls back to slot 0.
    const qint64 slot = displayIndex.value(id, 0);
    return {slot, slot};
}

// For a unit mass the stiffness is the angular frequency squared and the damping twice the
// fraction times that frequency: 19.63 rad/s gives about 385.5 and 30.6.
Spring glide()
{
    constexpr double response = 0.32;
    constexpr double dampingFraction = 0.78;
    const double angular = 2 * std::numbers::pi / response;
    return Spring{1, angular * angular, 2 * dampingFraction * angular, 0};
}

} // namespace BoardOrder

} // namespace purrlot
