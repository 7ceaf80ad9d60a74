#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace purrlot {

// Small drawings of the symbols the search panel shows, named like the symbols they stand for
// ("terminal", "cloud", "eye.slash", "checkmark.circle.fill", "clock", "magnifyingglass"...).
// This desktop has no symbol font to take them from.
namespace SearchSymbol {

// Whether `name` has a drawing here.
bool known(const QString& name);

// The symbol at the size of a font of `size` points, centred on `centre`; an unknown name
// draws nothing. Filled symbols leave their inner glyph clear, so the row's background shows
// through it.
void paint(QPainter& painter, const QString& name, const QPointF& centre, double size,
           const QColor& colour);

// The width the symbol takes at `size` points, for laying out what follows it.
double width(const QString& name, double size);

} // namespace SearchSymbol

} // namespace purrlot
