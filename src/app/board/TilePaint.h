#pragma once

#include "core/board/Rgb.h"
#include "core/board/StateMark.h"
#include "core/board/TileFont.h"

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

namespace purrlot::TilePaint {

// The board's colours and fonts as the widgets paint them.
QColor colour(const Rgb& rgb);
// A font of `font.size` pixels (the board's points are logical pixels).
QFont font(const TileFont& font);
// The height of a line in `font`, remembered per font: the moving parts ask for it every frame.
double lineHeight(const TileFont& font);

// A state's mark filling `frame`: a circle with "!", a check, three dots (each with its own
// opacity and scale from `dots`, resting when none), a ring with a dot, or a ring.
struct DotLook {
    double opacity = 0.35;
    double scale = 0.68;
};
void paintStateMark(QPainter& painter, const StateMark& mark, const QRectF& frame,
                    const DotLook* dots = nullptr);
// The typing dots alone, as paintStateMark draws them with the painter moved by `offset`, for
// a painter that only moves: a frame of the board paints them without saving and restoring
// the painter (a copy of its whole state) or setting a pen and brush it does not use. Leaves
// the painter's opacity as it found it.
void paintTypingDots(QPainter& painter, const QPointF& offset, const StateMark& mark,
                     const QRectF& frame, const DotLook* dots);

// One line of plain text (never rich text: "&" shows as itself) in `rect`, left-aligned and
// vertically centred, cut short with an ellipsis when it does not fit.
void paintLine(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
               const QRectF& rect, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

} // namespace purrlot::TilePaint
