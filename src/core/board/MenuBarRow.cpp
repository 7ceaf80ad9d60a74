/*
 * Works out the tray image as plain numbers for a painter to draw. The painter measures the string
 * from countText() first and hands its width to layout(), which calls countText() again with the
 * same counts. Both calls must therefore get the same overflow and waiting.
 */
#include "core/board/MenuBarRow.h"

#include "core/board/StatePalette.h"

#include <algorithm>

namespace purrlot::MenuBarRow {

QString countText(qint64 overflow, qint64 waiting)
{
    if (overflow < 1)
        return QString();
    // Waiting sessions take precedence: overflow 5 with waiting 2 gives "+2", with waiting 0 "+5".
    return u'+' + QString::number(waiting >= 1 ? waiting : overflow);
}

double textTop(double scale, double ascent, double descent)
{
    return (height * scale - (ascent + descent)) / 2;
}

Layout layout(const SlotStates& states, qint64 overflow, qint64 waiting, int cells, double scale,
              double textWidth)
{
    const double k = scale;
    cells = std::max(cells, 1);
    Layout row;
    row.text = countText(overflow, waiting);
    // Gaps lie only between squares: 6 cells at scale 1 take 6 * 8 + 5 * 3 = 63.
    const double squaresWidth = cells * cell * k + (cells - 1) * gap * k;
    row.size = QSizeF(squaresWidth + (row.text.isEmpty() ? 0 : gap * k + textWidth), height * k);
    row.squares.reserve(std::size_t(cells));
    for (int i = 0; i < cells; ++i) {
        // A slot beyond the states, or one holding none, still gets a square, so the width depends
        // on `cells` alone.
        const bool filled = std::size_t(i) < states.size() && states[std::size_t(i)].has_value();
        row.squares.push_back(
            {QRectF((cell * k + gap * k) * i, (height * k - cell * k) / 2, cell * k, cell * k),
             2 * k,
             filled ? std::optional(palette(*states[std::size_t(i)]).accent) : std::nullopt});
    }
    row.textX = squaresWidth + gap * k;
    row.textInDoneAccent = waiting >= 1;
    return row;
}

} // namespace purrlot::MenuBarRow
