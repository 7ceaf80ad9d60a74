#pragma once

#include <QImage>
#include <QSizeF>

namespace purrlot {

// The two letters that rise from a sleeping cat, at one step of their cycle.
struct Zzz {
    int phase = 0; // the rig passes 0 to 7

    static constexpr QSizeF frame{40, 30};

    // The letters in their 40 × 30 point frame at `scale` pixels per point.
    QImage render(qreal scale) const;
};

} // namespace purrlot
