/*
 * Paints a small slider end mark in the palette's placeholder colour, choosing the shape by
 * comparing the symbol's name at each paint; a name it doesn't know leaves the widget blank.
 */
#include "app/settings/Edge.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace purrlot {

Edge::Edge(const QString& symbol, double size, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_size(size)
{
    // The width is fixed whatever the symbol's size, so marks of different sizes take up equal
    // columns beside their sliders.
    setFixedWidth(columnWidth);
    setMinimumHeight(columnWidth);
}

QSize Edge::sizeHint() const
{
    return {columnWidth, columnWidth};
}

void Edge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = palette().color(QPalette::PlaceholderText);
    // The symbols sit a little inside their point size, as a font's glyph does.
    const double side = m_size * 0.8;
    // Centres the shape in the widget. A size of 10 gives a side of 8, so in a 16 by 16 widget the
    // box starts at (4, 4).
    const QRectF box(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2),
                     QSizeF(side, side));
    if (m_symbol == QLatin1String("square.fill")) {
        QPainterPath path;
        path.addRoundedRect(box, side * 0.18, side * 0.18);
        painter.fillPath(path, colour);
    } else if (m_symbol == QLatin1String("circle.fill")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(box);
    } else if (m_symbol == QLatin1String("circle.dotted")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        constexpr int dots = 8;
        // Pulls the dots' centres inwards so the ring is about as wide as the box. For a side of 8
        // the radius is 3.25, and dots of radius 0.9 reach 4.15 from the centre.
        const double radius = side / 2 - 0.75;
        for (int i = 0; i < dots; ++i) {
            const double angle = 2 * M_PI * i / dots;
            painter.drawEllipse(QPointF(box.center().x() + radius * std::cos(angle),
                                        box.center().y() + radius * std::sin(angle)),
                                0.9, 0.9);
        }
    }
}

} // namespace purrlot
