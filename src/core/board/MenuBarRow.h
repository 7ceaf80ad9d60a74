#pragma once

#include "core/board/BoardSignature.h"
#include "core/board/Rgb.h"

#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace purrlot {

// The tray's image: a row of squares in the accent colours of the first slots' states, and
// after them "+" and how many sessions did not fit (or, when some of those wait on the user,
// how many wait). Coordinates from the image's top-left corner.
namespace MenuBarRow {

inline constexpr double cell = 8;
inline constexpr double gap = 3;
inline constexpr double height = 18;
inline constexpr double fontSize = 11;       // semibold, times the scale
inline constexpr double emptyOpacity = 0.25; // of the platform's secondary text colour

// "+5", "+2", or empty when nothing is left over.
QString countText(qint64 overflow, qint64 waiting);

struct Square {
    QRectF rect;
    double radius = 0;
    std::optional<Rgb> colour; // none: the secondary text colour at `emptyOpacity`
};

struct Layout {
    QSizeF size;
    std::vector<Square> squares;
    QString text;
    double textX = 0;
    bool textInDoneAccent = false; // else the secondary text colour
};

// The top of the count's line box, so that the line (ascent plus descent, both positive, as
// the painter's font metrics give them) sits centred in the row.
double textTop(double scale, double ascent, double descent);

// `textWidth` is the width of countText() in the row's font, as the painter measures it.
// At least one square is drawn.
Layout layout(const SlotStates& states, qint64 overflow, qint64 waiting, int cells, double scale,
              double textWidth);

} // namespace MenuBarRow

} // namespace purrlot
