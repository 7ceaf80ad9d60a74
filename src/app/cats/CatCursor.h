#pragma once

#include "core/cats/CatClickAction.h"

#include <QCursor>
#include <QImage>
#include <QPointF>

namespace purrlot {

// The pointer pictures of what a modifier-click on a cat would do: a house for sending it
// home, an alarm clock showing the minutes of a snooze, a crossed-out bell for stopping the
// nagging. Every picture has a white rim, so it shows on dark and light desktops alike. The
// house and the bell are drawn here: this desktop has no symbol font to take them from.
// Main thread only.
namespace CatCursor {

struct Picture {
    QImage image;    // at `ratio` pixels a point, its device pixel ratio set
    QPointF hotSpot; // in points from the top left
};

// The cursor of an action, made on first use and kept for the process: asked twice, it is
// the same cursor.
const QCursor& cursor(CatClickAction action);

// The picture behind an action's cursor, at a backing scale.
Picture picture(CatClickAction action, qreal ratio);

// The size, in points, of the digits on a snooze's clock: two digits take a smaller size.
double digitSize(int minutes);

} // namespace CatCursor

} // namespace purrlot
