/*
 * Paints the board's slot states into transparent bitmaps. Where the shapes go and which colours
 * they take is worked out by the core functions (`plate`, `cells`, `layout`); the code here turns
 * their results into painter calls. Each `render` starts from `blankImage` and fills borderless
 * rounded squares, and the row and the tray icon then add the count as text. Nothing is kept
 * between calls, but the font and the default text colour come from the running application, so it
 * has to exist first.
 */
#include "app/tray/BoardImages.h"

#include "app/board/TilePaint.h"
#include "core/board/BoardIcon.h"
#include "core/board/MenuBarRow.h"
#include "core/board/StatePalette.h"
#include "core/board/TrayIcon.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPolygonF>
#include <cmath>

namespace purrlot {

namespace {

QImage blankImage(const QSizeF& size, qreal devicePixelRatio)
{
    // Zero, a negative ratio and NaN all fall back to 1.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // Rounding up keeps a fractional last pixel: a side of 22 at ratio 1.25 is 27.5 pixels and
    // gets 28. The minimum of 1 avoids a null image, on which no painter can start.
    QImage image(std::max(1, int(std::ceil(size.width() * ratio))),
                 std::max(1, int(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    // From here on a painter scales by itself, so the renderers draw in device-independent units
    // and never multiply by the ratio.
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);
    return image;
}

QFont rowFont(double scale)
{
    QFont font = QGuiApplication::font();
    // QFont rejects a pixel size of zero or less, which a very small scale would round to.
    font.setPixelSize(std::max(1, int(std::lround(MenuBarRow::fontSize * scale))));
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

QImage BoardIcon::render(const SlotStates& states, double size, int columns, int rows,
                         qreal devicePixelRatio)
{
    QImage image = blankImage(QSizeF(size, size), devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const std::vector<QPointF> outline = plate(size);
    QPainterPath path;
    // Should the outline overlap itself in one direction, the overlap stays filled; the default
    // odd-even rule would cut a hole there.
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(QPolygonF(QList<QPointF>(outline.begin(), outline.end())));
    path.closeSubpath();
    painter.fillPath(path, TilePaint::colour(plateColour));

    for (const Cell& cell : cells(states, size, columns, rows)) {
        painter.setBrush(TilePaint::colour(cell.colour));
        painter.drawRoundedRect(cell.rect, cell.radius, cell.radius);
    }
    return image;
}

QColor MenuBarRow::secondaryTextColour()
{
    QColor colour = QGuiApplication::palette().color(QPalette::WindowText);
    colour.setAlphaF(0.5f);
    return colour;
}

QImage MenuBarRow::render(const SlotStates& states, qint64 overflow, qint64 waiting, int cells,
                          double scale, qreal devicePixelRatio, const QColor& secondary)
{
    const QFont font = rowFont(scale);
    const QFontMetricsF metrics(font);
    const QString text = countText(overflow, waiting);
    // The layout needs the count's measured width, and the image needs the layout's size, which
    // fixes the order of these steps.
    const Layout row =
        layout(states, overflow, waiting, cells, scale, metrics.horizontalAdvance(text));

    QImage image = blankImage(row.size, devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    QColor empty = secondary;
    // Multiplies the alpha `secondary` already has: at the default 0.5, empty squares get half of
    // `emptyOpacity`.
    empty.setAlphaF(float(secondary.alphaF() * emptyOpacity));
    for (const Square& square : row.squares) {
        painter.setBrush(square.colour ? TilePaint::colour(*square.colour) : empty);
        painter.drawRoundedRect(square.rect, square.radius, square.radius);
    }

    if (!row.text.isEmpty()) {
        painter.setFont(font);
        // The squares were drawn with no pen, and text drawn that way would not show.
        painter.setPen(row.textInDoneAccent ? TilePaint::colour(palette(TriageState::done).accent)
                                            : secondary);
        const double top = textTop(scale, metrics.ascent(), metrics.descent());
        // drawText takes the baseline here, not the top edge, hence the added ascent.
        painter.drawText(QPointF(row.textX, top + metrics.ascent()), row.text);
    }
    return image;
}

QImage TrayIcon::render(const SlotStates& states, qint64 overflow, qint64 waiting, double size,
                        qreal devicePixelRatio, const QColor& secondary)
{
    const Layout icon = layout(states, overflow, waiting, size);
    QImage image = blankImage(QSizeF(size, size), devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor empty = secondary;
    empty.setAlphaF(float(secondary.alphaF() * MenuBarRow::emptyOpacity));
    for (const MenuBarRow::Square& square : icon.squares) {
        painter.setBrush(square.colour ? TilePaint::colour(*square.colour) : empty);
        painter.drawRoundedRect(square.rect, square.radius, square.radius);
    }
    if (!icon.text.isEmpty()) {
        QFont font = QGuiApplication::font();
        font.setWeight(QFont::DemiBold);
        // As high as the room below the squares, narrowed where a long count would not fit.
        font.setPixelSize(std::max(1, int(std::floor(icon.textRect.height()))));
        const double advance = QFontMetricsF(font).horizontalAdvance(icon.text);
        // Stretch is a percentage: 20 wide in a room of 15 gives 75. It stops at 50, so a count
        // over twice the room's width stays too wide.
        if (advance > icon.textRect.width())
            font.setStretch(std::max(50, int(100 * icon.textRect.width() / advance)));
        painter.setFont(font);
        painter.setPen(icon.textInDoneAccent ? TilePaint::colour(palette(TriageState::done).accent)
                                             : secondary);
        painter.drawText(icon.textRect, Qt::AlignCenter, icon.text);
    }
    return image;
}

} // namespace purrlot
