/*
 * Draws a title in a capsule of its state's accent colour. Measuring leads: the title is elided to
 * the width left between the side paddings, the tag's size follows from the elided text, and
 * painting fills, outlines and letters that size. Rendering adds clear padding, paints into a
 * transparent bitmap and puts a shadow beneath. Measuring and drawing build their lettering from
 * the same font size, so the two agree.
 */
#include "app/cats/NameTag.h"

#include "app/board/TilePaint.h"
#include "app/cats/CatLettering.h"
#include "app/cats/CatShadow.h"
#include "core/board/StatePalette.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

namespace purrlot {

namespace {

constexpr double sidePadding = 7;
constexpr double endPadding = 2;
constexpr double borderWidth = 0.5;
constexpr double shadowOpacity = 0.35;
constexpr double shadowRadius = 2;
constexpr double shadowDrop = 1;

CatLettering lettering(double fontSize)
{
    return CatLettering(fontSize, QFont::ExtraBold);
}

} // namespace

QString NameTag::shownTitle() const
{
    return lettering(fontSize).elided(name.title, maxWidth - 2 * sidePadding);
}

QSizeF NameTag::size() const
{
    const CatLettering text = lettering(fontSize);
    // The limit of 108 less 14 of padding leaves 94 for the text: a title 50 wide gives a tag 64
    // wide. The min holds the limit even if the elided text measures wider.
    const double width = std::min(text.width(shownTitle()), maxWidth - 2 * sidePadding);
    return {width + 2 * sidePadding, text.lineHeight() + 2 * endPadding};
}

void NameTag::paint(QPainter& painter) const
{
    const QSizeF tag = size();
    const double radius = std::min(tag.width(), tag.height()) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(QPointF(0, 0), tag), radius, radius);
    painter.fillPath(capsule, TilePaint::colour(palette(state).accent));

    // A stroke straddles its path. Moved in by 0.25, the 0.5 wide line ends at the capsule's edge
    // instead of spilling past it.
    const double inset = borderWidth / 2;
    QPainterPath border;
    border.addRoundedRect(QRectF(QPointF(0, 0), tag).adjusted(inset, inset, -inset, -inset),
                          radius - inset, radius - inset);
    painter.strokePath(border, QPen(TilePaint::colour(Rgb::white().opacity(0.35)), borderWidth));

    painter.setPen(Qt::white);
    lettering(fontSize).draw(painter, QPointF(sidePadding, endPadding), shownTitle());
    painter.restore();
}

QImage NameTag::render(qreal scale, double padding) const
{
    const QSizeF frame = size() + QSizeF(2 * padding, 2 * padding);
    const int width = int(std::ceil(frame.width() * scale - 1e-9));
    const int height = int(std::ceil(frame.height() * scale - 1e-9));
    if (scale <= 0 || width <= 0 || height <= 0)
        return {};
    QImage tag(width, height, QImage::Format_ARGB32_Premultiplied);
    if (tag.isNull())
        return {};
    tag.fill(Qt::transparent);
    {
        QPainter painter(&tag);
        painter.scale(scale, scale);
        painter.translate(padding, padding);
        paint(painter);
    }
    // Shadow measures turn from points into pixels here: at scale 2 the radius is 4 and the drop
    // 2.
    QImage picture = CatShadow::beneath(std::move(tag), shadowRadius * scale,
                                        QColor::fromRgbF(0, 0, 0, float(shadowOpacity)),
                                        int(std::lround(shadowDrop * scale)));
    picture.setDevicePixelRatio(scale);
    return picture;
}

} // namespace purrlot
