/*
 * Draws small line icons by name on a 24 by 24 grid. make() opens a painter on a transparent
 * pixmap, sets a round pen and an empty brush, and passes both to the function matching the name.
 * A brush set while drawing stays set on that painter, which lasts for one icon only.
 */
#include "app/settings/TabIcon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace purrlot::TabIcon {

namespace {

void gear(QPainter& p, QPen pen)
{
    const QPointF centre(12, 12);
    QPainterPath teeth;
    constexpr int count = 8;
    // Even steps lie on the outer radius, odd ones on the inner. Each spans its angle plus and
    // minus 11.25 degrees, so step 0 ends at 11.25, where step 1, centred on 22.5, begins: the
    // line joining them runs along a radius and forms the tooth's side.
    for (int i = 0; i < count * 2; ++i) {
        const double angle = M_PI * i / count;
        const double radius = (i % 2 == 0) ? 9.5 : 7.2;
        const double half = M_PI / count / 2;
        const QPointF a =
            centre + QPointF(radius * std::cos(angle - half), radius * std::sin(angle - half));
        const QPointF b =
            centre + QPointF(radius * std::cos(angle + half), radius * std::sin(angle + half));
        if (i == 0)
            teeth.moveTo(a);
        else
            teeth.lineTo(a);
        teeth.lineTo(b);
    }
    teeth.closeSubpath();
    p.setPen(pen);
    p.drawPath(teeth);
    p.drawEllipse(centre, 3, 3);
}

void paintbrush(QPainter& p, QPen pen)
{
    p.setPen(pen);
    // The handle, from the top right down to the ferrule.
    p.drawLine(QPointF(19.5, 4.5), QPointF(11, 13));
    QPainterPath tip;
    tip.moveTo(11.8, 12.2);
    tip.cubicTo(9, 10, 5.5, 12.5, 6, 15.5);
    tip.cubicTo(6.3, 18, 5, 19, 3.5, 19.8);
    tip.cubicTo(8, 21, 13.5, 19, 12.8, 14.8);
    tip.closeSubpath();
    p.setBrush(pen.color());
    p.drawPath(tip);
}

void bell(QPainter& p, QPen pen)
{
    p.setPen(pen);
    QPainterPath body;
    body.moveTo(5, 17);
    body.cubicTo(7, 15, 6.5, 12, 6.5, 10);
    body.cubicTo(6.5, 6.5, 9, 4.5, 12, 4.5);
    body.cubicTo(15, 4.5, 17.5, 6.5, 17.5, 10);
    body.cubicTo(17.5, 12, 17, 15, 19, 17);
    body.closeSubpath();
    p.drawPath(body);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: this is the
    // circle's lower half, from y 19 down to 21.
    p.drawArc(QRectF(10, 17, 4, 4), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12, 2.5), QPointF(12, 4.5));
}

void stack(QPainter& p, QPen pen)
{
    p.setPen(pen);
    // `y` is the layer's middle height. A layer that is not whole keeps its two lower edges and a
    // short stub of each upper one, so it seems to lie under the layer above.
    const auto layer = [&](double y, bool whole) {
        QPainterPath path;
        if (whole) {
            path.moveTo(12, y - 4.5);
            path.lineTo(20.5, y);
            path.lineTo(12, y + 4.5);
            path.lineTo(3.5, y);
            path.closeSubpath();
        } else {
            path.moveTo(5.5, y - 1);
            path.lineTo(3.5, y);
            path.lineTo(12, y + 4.5);
            path.lineTo(20.5, y);
            path.lineTo(18.5, y - 1);
        }
        p.drawPath(path);
    };
    layer(8, true);
    layer(12.5, false);
    layer(17, false);
}

void sliders(QPainter& p, QPen pen)
{
    p.setPen(pen);
    const double knobs[] = {15, 8, 13};
    for (int row = 0; row < 3; ++row) {
        const double y = 6 + row * 6;
        p.drawLine(QPointF(3.5, y), QPointF(20.5, y));
        p.setBrush(pen.color());
        p.drawEllipse(QPointF(knobs[row], y), 2.2, 2.2);
    }
}

} // namespace

QIcon make(const QString& symbol, const QColor& colour)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // At a ratio of 2 this is 48 by 48 pixels; the ratio set on the pixmap keeps the painter's
    // coordinates at 24.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1.6);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setBrush(Qt::NoBrush);
    if (symbol == QLatin1String("gearshape"))
        gear(painter, pen);
    else if (symbol == QLatin1String("paintbrush"))
        paintbrush(painter, pen);
    else if (symbol == QLatin1String("bell"))
        bell(painter, pen);
    else if (symbol == QLatin1String("square.stack.3d.up"))
        stack(painter, pen);
    else if (symbol == QLatin1String("slider.horizontal.3"))
        sliders(painter, pen);
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace purrlot::TabIcon
