#pragma once

#include "core/marks/Nicknames.h"
#include "core/session/TriageState.h"

#include <QImage>
#include <QSizeF>

class QPainter;

namespace purrlot {

// The coloured label that hangs under a cat: its title in a capsule of the state's colour.
struct NameTag {
    CustomName name; // only the title shows
    TriageState state = TriageState::blocked;
    double fontSize = 10;

    static constexpr double maxWidth = 108;

    // The tag's own size: the title's line padded by 7 points left and right and 2 above and
    // below, at most 108 points wide.
    QSizeF size() const;
    // The title as it fits, cut with an ellipsis when too long.
    QString shownTitle() const;
    // The capsule and its text, the top left corner at the painter's origin, without shadow.
    void paint(QPainter& painter) const;
    // The tag with its drop shadow, `padding` points clear on every side, at `scale` pixels
    // per point.
    QImage render(qreal scale, double padding) const;
};

} // namespace purrlot
