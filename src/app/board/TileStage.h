#pragma once

#include "app/board/PixelPainter.h"

#include <QObject>
#include <QRect>
#include <QRegion>
#include <vector>

class QPainter;
class QWidget;

namespace purrlot {

class AnimationClock;
class TileView;

// The tiles of a board painted by the board itself, in one paint event a frame. A tile widget
// that painted itself would cost a paint event, a painter and a walk of the window's widgets
// for every tile at every frame of its breath and dots; on the stage the tiles stay hidden
// widgets (for their geometry, their rename fields and their signals) and tell the stage what
// they need painted. What a frame of the clock asks for is gathered and painted at once,
// when the frame ends.
class TileStage : public QObject {
    Q_OBJECT

public:
    TileStage(QWidget& canvas, AnimationClock& clock);

    QWidget& canvas() const { return m_canvas; }
    // `rect` of the canvas needs painting again.
    void dirty(const QRect& rect);
    // Paints the stage's tiles that lie in `region` of the canvas, bottom to top, as the
    // tile widgets would have painted themselves; over the opaque panel's black, filling the
    // region, when `opaqueBackdrop`.
    void paint(QPainter& painter, const QRegion& region, bool opaqueBackdrop = false) const;

    // The part of `canvas` that the widgets holding it leave in sight, in its coordinates.
    static QRect shownPart(const QWidget& canvas);

private:
    void frameEnded();
    // Sets `region` to the union of the frame's rects cut to `shown`, when they lie, in their
    // order, as a region's own rects lie: apart, in rows apart, every rect of a row as high
    // as the row. False, leaving `region` as it was, when they do not.
    bool asBands(const QRect& shown, QRegion& region);

    QWidget& m_canvas;
    AnimationClock& m_clock;
    std::vector<QRect> m_pending; // what the frame asked for, joined as it ends
    std::vector<QRect> m_bands;   // the same cut to what is shown, when they make bands
    mutable PixelPainter m_pixels;
};

} // namespace purrlot
