/*
 * Draws the mouse pointers that stand for a cat's click actions and keeps them for reuse. A
 * pointer is asked for by action: the action selects a drawing routine, which paints a one-colour
 * shape on a transparent image. That shape is rendered in black and in white and layered into a
 * black picture with a white edge, and the clock gets its minutes painted on top. The result
 * travels with a hot spot in points, and the finished cursor is stored per action, so the drawing
 * happens on the first request.
 */
#include "app/cats/CatCursor.h"

#include "core/cats/CatClickAction.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <cmath>
#include <functional>
#include <map>

namespace purrlot::CatCursor {

namespace {

// Everything below is in points, y down from the picture's top left.
constexpr double rim = 1.5;

using Make = std::function<void(QPainter&, const QColor&)>;
using Details = std::function<void(QPainter&, QPointF offset)>;

// Takes a size in points and allocates pixels, rounding up so that no fraction is cut off: 17 pt
// at ratio 1.5 is 25.5, so 26 pixels. The fill is needed because a new QImage holds uninitialised
// data.
QImage blank(QSizeF size, qreal ratio)
{
    QImage image(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// Each call paints on an image of its own, so a routine may erase with CompositionMode_Clear
// without touching anything but its own shape.
QImage drawn(QSizeF size, qreal ratio, const Make& make, const QColor& colour)
{
    QImage image = blank(size, ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    make(painter, colour);
    return image;
}

// The picture in black over eight copies in white, shifted by up to twice the rim: a white
// edge 1.5 pt wide all round.
QImage edged(QSizeF size, qreal ratio, const Make& make, const Details& details = {})
{
    const QImage black = drawn(size, ratio, make, Qt::black);
    const QImage white = drawn(size, ratio, make, Qt::white);
    // The rim is added on both sides, so a 20 × 17 pt shape gets a 23 × 20 pt picture and the
    // outermost white copies still fit.
    QImage image = blank(size + QSizeF(2 * rim, 2 * rim), ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QPointF offset : {QPointF(0, 0), QPointF(0, rim), QPointF(0, 2 * rim),
                                 QPointF(rim, 0), QPointF(rim, 2 * rim), QPointF(2 * rim, 0),
                                 QPointF(2 * rim, rim), QPointF(2 * rim, 2 * rim)})
        painter.drawImage(offset, white);
    // At one rim in from the corner the black lies in the middle of the white copies, whose shifts
    // run from 0 to 3 pt.
    painter.drawImage(QPointF(rim, rim), black);
    if (details)
        details(painter, QPointF(rim, rim));
    return image;
}

// The hot spot is the middle of the picture, measured on the finished image because rounding up to
// whole pixels can make it slightly larger than asked for.
Picture symbol(QSizeF size, qreal ratio, const Make& make)
{
    QImage image = edged(size, ratio, make);
    const QSizeF points = image.deviceIndependentSize();
    return {image, QPointF(points.width() / 2, points.height() / 2)};
}

// A house with a chimney and a door, 20 × 17 pt.
void house(QPainter& painter, const QColor& colour)
{
    QPainterPath shape;
    shape.setFillRule(Qt::OddEvenFill);
    shape.moveTo(0.5, 9);
    shape.lineTo(10, 0.5);
    shape.lineTo(19.5, 9);
    shape.closeSubpath();
    shape.addRect(14, 1.5, 2.5, 5);
    QPainterPath body;
    body.addRoundedRect(QRectF(3.5, 7, 13, 10), 1.5, 1.5);
    QPainterPath door;
    // The door ends at 17.5, below the body's edge at 17, so subtracting it leaves an opening at
    // the bottom and no thin strip.
    door.addRoundedRect(QRectF(8.2, 11, 3.6, 6.5), 1, 1);
    painter.fillPath(shape.united(body).subtracted(door), colour);
}

// A bell struck through, 19 × 19 pt.
void bellSlash(QPainter& painter, const QColor& colour)
{
    QPainterPath bell;
    bell.moveTo(2.5, 14.5);
    bell.lineTo(4.5, 12);
    bell.lineTo(4.5, 8);
    bell.cubicTo(4.5, 4.8, 6.6, 2.6, 9.5, 2.2);
    bell.cubicTo(12.4, 2.6, 14.5, 4.8, 14.5, 8);
    bell.lineTo(14.5, 12);
    bell.lineTo(16.5, 14.5);
    bell.closeSubpath();
    bell.addEllipse(QPointF(9.5, 16.3), 2.2, 2.2);
    bell.addEllipse(QPointF(9.5, 1.8), 1.3, 1.3);
    painter.fillPath(bell, colour);
    // A gap either side of the stroke, so the stroke reads on the bell.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // Clearing 4.6 wide and then stroking 2 wide leaves 1.3 pt free on each side.
    painter.setPen(QPen(Qt::transparent, 4.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2, 1.5), QPointF(17, 17.5));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2, 1.5), QPointF(17, 17.5));
}

// The clock's face centre, y down in its 22 × 23 pt picture.
constexpr QPointF face(11, 12);

void clock(QPainter& painter, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The bells, their flat sides toward the face.
    for (const auto& [centre, start] : {std::pair{QPointF(face.x() - 6.8, face.y() - 8), 45.0},
                                        std::pair{QPointF(face.x() + 6.8, face.y() - 8), -45.0}}) {
        const double r = 3.8;
        QPainterPath bell;
        // Qt counts angles anticlockwise from three o'clock: the left bell runs from 45 to 225
        // degrees, bulging to the upper left, and closing the path draws its flat side.
        bell.arcMoveTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), start);
        bell.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), start, 180);
        bell.closeSubpath();
        painter.drawPath(bell);
    }
    painter.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap));
    // The feet start inside the face's radius of 9, so they join it without a gap.
    painter.drawLine(QPointF(face.x() - 5.3, face.y() + 6.4),
                     QPointF(face.x() - 7.4, face.y() + 9));
    painter.drawLine(QPointF(face.x() + 5.3, face.y() + 6.4),
                     QPointF(face.x() + 7.4, face.y() + 9));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(face, 9, 9);
}

Picture alarmClock(int minutes, qreal ratio)
{
    const Details digits = [minutes](QPainter& painter, QPointF offset) {
        QFont font = QGuiApplication::font();
        // Sized through a large pixel size and scaled down: point sizes follow the screen's
        // dots per inch, and half points do not exist in pixels.
        font.setPixelSize(100);
        font.setWeight(QFont::ExtraBold);
        QPainterPath text;
        text.addText(0, 0, font, QString::number(minutes));
        const double scale = digitSize(minutes) / 100;
        text = QTransform::fromScale(scale, scale).map(text);
        const QRectF bounds = text.boundingRect();
        // Centres the outline that is really painted, not the font's line box, on the face; the
        // offset accounts for the rim.
        text.translate(offset + face - bounds.center());
        painter.fillPath(text, Qt::white);
    };
    const QImage image = edged(QSizeF(22, 23), ratio, clock, digits);
    const QSizeF points = image.deviceIndependentSize();
    // Without rounding the picture is 26 pt high, so this gives 13.5, the face centre at 12 plus
    // the rim.
    return {image, QPointF(rim + face.x(), points.height() - 12.5)};
}

} // namespace

double digitSize(int minutes)
{
    return minutes <= 9 ? 12.5 : 10.5;
}

// An action that carries snooze minutes gets the clock; whatever is neither that nor stopNagging
// falls through to the house.
Picture picture(CatClickAction action, qreal ratio)
{
    if (const std::optional<int> minutes = CatClickActions::snoozeMinutes(action))
        return alarmClock(*minutes, ratio);
    if (action == CatClickAction::stopNagging)
        return symbol(QSizeF(19, 19), ratio, bellSlash);
    return symbol(QSizeF(20, 17), ratio, house);
}

// The reference stays valid as more actions are added, since std::map does not move its entries.
// The pixel ratio is read only when an action's cursor is first made.
const QCursor& cursor(CatClickAction action)
{
    static std::map<CatClickAction, QCursor> made;
    if (auto found = made.find(action); found != made.end())
        return found->second;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const Picture shown = picture(action, screen ? screen->devicePixelRatio() : 1);
    QCursor cursor(Qt::ArrowCursor);
    if (!shown.image.isNull())
        cursor = QCursor(QPixmap::fromImage(shown.image), qRound(shown.hotSpot.x()),
                         qRound(shown.hotSpot.y()));
    return made.emplace(action, cursor).first->second;
}

} // namespace purrlot::CatCursor
