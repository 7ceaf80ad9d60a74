#pragma once

#include <QPointF>

namespace purrlot {

// A tail lying on the ground: a cubic curve from the body to a joint, then a quadratic curve
// to the tip, in the cat drawing's canvas (84 × 66 points, y down, facing +x).
struct TailPath {
    QPointF start;
    QPointF control1;
    QPointF control2;
    QPointF joint;
    QPointF tipControl;
    QPointF tip;

    // The tail with its tip segment turned about the joint by flick × −3.5 degrees, so that a
    // positive flick lifts the tip.
    TailPath flicked(double flick) const;

    // `point` turned about `centre`; a positive angle turns clockwise on the y-down canvas.
    static QPointF turned(QPointF point, QPointF centre, double degrees);

    static const TailPath sitting;
    static const TailPath lying;
    static const TailPath sleeping;

    bool operator==(const TailPath&) const = default;
};

} // namespace purrlot
