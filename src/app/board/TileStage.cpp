#include "app/board/TileStage.h"

#include "app/board/PurrlotPanel.h"
#include "app/board/TileView.h"
#include "app/shell/AnimationClock.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <span>

namespace purrlot {

TileStage::TileStage(QWidget& canvas, AnimationClock& clock)
    : QObject(&canvas), m_canvas(canvas), m_clock(clock)
{
    connect(&clock, &AnimationClock::frameEnded, this, &TileStage::frameEnded);
}

void TileStage::dirty(const QRect& rect)
{
    if (rect.isEmpty())
        return;
    if (!m_clock.isTicking()) {
        m_canvas.update(rect);
        return;
    }
    m_pending.push_back(rect);
}

void TileStage::frameEnded()
{
    if (m_pending.empty())
        return;
    // A board cut to the screen shows part of its grid: tiles scrolled out of sight still move,
    // but paint nothing until they are scrolled to, which paints them anew.
    const QRect shown = shownPart(m_canvas);
    // Joined top to bottom, left to right, each rect mostly extends the region's last band;
    // in the clock's order every rect would be sorted into all the others.
    std::sort(m_pending.begin(), m_pending.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    QRegion pending;
    if (!asBands(shown, pending)) {
        for (const QRect& rect : m_pending)
            pending += rect & shown;
    }
    m_pending.clear();
    if (pending.isEmpty())
        return;
    // Painted now rather than asked for: the frame is over, and an update would post an event
    // that wakes the event loop once more for every frame.
    m_canvas.repaint(pending);
}

bool TileStage::asBands(const QRect& shown, QRegion& region)
{
    // A frame of a board at rest asks for the same few rows of stripes and dots: rects of a
    // row as high as each other and apart, rows apart. Rects like that, in order, are already
    // the rects a union of them would make, and are taken as they are; rects that meet,
    // overlap or lie in rows of their own heights are joined one by one.
    m_bands.clear();
    for (const QRect& asked : m_pending) {
        const QRect rect = asked & shown;
        if (rect.isEmpty())
            continue;
        if (!m_bands.empty()) {
            const QRect& last = m_bands.back();
            const bool sameBand = rect.top() == last.top() && rect.bottom() == last.bottom();
            // Apart: a union joins rects that touch, and rows that touch with the same rects.
            if (sameBand ? rect.left() <= last.right() + 1 : rect.top() <= last.bottom() + 1)
                return false;
        }
        m_bands.push_back(rect);
    }
    region.setRects(m_bands.data(), int(m_bands.size()));
    return true;
}

QRect TileStage::shownPart(const QWidget& canvas)
{
    QRect shown = canvas.rect();
    QPoint offset;
    for (const QWidget* widget = &canvas; !widget->isWindow() && widget->parentWidget();
         widget = widget->parentWidget()) {
        offset += widget->pos();
        shown &= widget->parentWidget()->rect().translated(-offset);
    }
    return shown;
}

void TileStage::paint(QPainter& painter, const QRegion& region, bool opaqueBackdrop) const
{
    // Tiles shown whole draw their images and dots through a painter of their own on the same
    // pixels, each in one rect of the region at a time (see PixelPainter).
    QPainter* pixels = m_pixels.begin(painter) ? &m_pixels.painter() : nullptr;
    if (opaqueBackdrop && !(pixels && m_pixels.fillOpaque(region, PurrlotPanel::opaqueBlack)))
        PurrlotPanel::fillOpaque(pixels ? *pixels : painter, region);
    // The canvas's children in stacking order: a lifted tile, raised, is painted last.
    // Most tiles lie outside a frame's few rects: the bounds are looked at before the type.
    // The tiles are widgets of the canvas's window and share its pixel ratio.
    const qreal ratio = m_canvas.devicePixelRatioF();
    // A region's rects lie in bands top to bottom, every rect of a band as high as the band,
    // so their bottoms never fall: a tile's rects start at the first that reaches its top and
    // end before the first that starts below it, found by a search rather than a walk of all.
    const std::span<const QRect> rects(region.begin(), region.end());
    const QRect extent = region.boundingRect();
    std::vector<QRect> parts;
    for (QObject* child : m_canvas.children()) {
        if (!child->isWidgetType())
            continue;
        const QRect bounds = static_cast<QWidget*>(child)->geometry();
        if (!extent.intersects(bounds))
            continue;
        // The region's rects cut to the tile keep their order, bands top to bottom and rects
        // left to right in each, so they make the tile's region as they stand: cheaper than
        // cutting and moving a copy of the whole region, for every tile a frame paints.
        parts.clear();
        auto rect = std::lower_bound(rects.begin(), rects.end(), bounds.top(),
                                     [](const QRect& r, int top) { return r.bottom() < top; });
        for (; rect != rects.end() && rect->top() <= bounds.bottom(); ++rect) {
            if (rect->right() < bounds.left() || rect->left() > bounds.right())
                continue;
            parts.push_back((*rect & bounds).translated(-bounds.topLeft()));
        }
        if (parts.empty())
            continue;
        auto* tile = qobject_cast<TileView*>(child);
        if (!tile || !tile->isOnStage(*this))
            continue;
        if (pixels && tile->paintsInParts(ratio)) {
            tile->paintParts(*pixels, parts);
            continue;
        }
        QRegion own;
        own.setRects(parts.data(), int(parts.size()));
        // Moved there and back rather than saved and restored: the tile sets every state it
        // paints with, and a saved state is a copy of the whole engine's.
        painter.translate(bounds.topLeft());
        tile->paintTile(painter, own);
        painter.translate(-bounds.topLeft());
    }
    m_pixels.end();
}

} // namespace purrlot
