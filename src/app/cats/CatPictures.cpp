/*
 * Makes the tag, heart, sleep letter and ground shadow images of a cat and keeps them by what they
 * depend on. A request looks in its cache first; on a miss it renders at the backing scale times
 * the cat size's scale, and `painted` turns the pixels into a picture measured in points. Null
 * results are kept too, so a failed rendering is not tried again until its entry is dropped.
 * `forget` trims all four caches to one cat size.
 */
#include "app/cats/CatPictures.h"

#include "app/cats/CatShadow.h"
#include "app/cats/CatSprites.h"
#include "app/cats/NameTag.h"
#include "app/cats/Zzz.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

namespace purrlot {

namespace {

constexpr double tagPadding = 2;

QImage blank(QSizeF points, qreal scale)
{
    // Rounds up so that a partly covered last pixel is kept; the small subtraction stops floating
    // point noise just above a whole number from adding an empty row or column.
    const int width = int(std::ceil(points.width() * scale - 1e-9));
    const int height = int(std::ceil(points.height() * scale - 1e-9));
    if (scale <= 0 || width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

// The look-alike of the "heart.fill" symbol at 10 points, bold: two lobes and a point.
QPainterPath heartShape(QRectF box)
{
    // Maps fractions of the box to points, y downwards. The outline runs from the notch over the
    // left lobe to the tip and back up the right; the right half mirrors the left (x becomes 1 -
    // x), so change both together.
    const auto at = [&](double x, double y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    QPainterPath path;
    path.moveTo(at(0.5, 0.2));
    path.cubicTo(at(0.42, 0.02), at(0, -0.02), at(0, 0.32));
    path.cubicTo(at(0, 0.6), at(0.32, 0.78), at(0.5, 1));
    path.cubicTo(at(0.68, 0.78), at(1, 0.6), at(1, 0.32));
    path.cubicTo(at(1, -0.02), at(0.58, 0.02), at(0.5, 0.2));
    path.closeSubpath();
    return path;
}

} // namespace

CatPictures::CatPictures(qreal scale) : m_scale(scale) {}

CatPictures& CatPictures::shared()
{
    // Built on the first call, with the scale worked out from the screens at that moment; later
    // calls do not work it out again.
    static CatPictures pictures(CatSprites::backingScale(CatSprites::screenScales()));
    return pictures;
}

double CatPictures::tagFontSize(CatSize size)
{
    // In points before the cat size's scale, which `scaleFor` applies on top.
    return size == CatSize::small ? 12 : 10;
}

qreal CatPictures::scaleFor(CatSize size) const
{
    return m_scale * CatSizes::scale(size);
}

CatPictures::Picture CatPictures::painted(const QImage& image, qreal scale)
{
    if (image.isNull() || scale <= 0)
        return {};
    QImage shown = image;
    shown.setDevicePixelRatio(scale);
    // A 24 pixel wide image at scale 2 is 12 points wide. Because the scale includes the cat size,
    // these points are the same for each size, apart from rounding.
    return Picture{shown, QSizeF(image.width() / scale, image.height() / scale)};
}

CatPictures::Picture CatPictures::tag(const CustomName& name, TriageState state, CatSize size)
{
    // The size must stay last, after a separator: `forget` picks entries by that ending.
    const QString key = name.title + u'|' + toString(state) + u'|' + toString(size);
    if (const auto found = m_tags.constFind(key); found != m_tags.constEnd())
        return *found;
    const qreal scale = scaleFor(size);
    const NameTag view{name, state, tagFontSize(size)};
    const Picture picture = painted(view.render(scale, tagPadding), scale);
    // Checked before inserting, so the cache can reach one entry more than `maxTags` before it is
    // emptied whole.
    if (m_tags.size() > maxTags)
        m_tags.clear();
    m_tags.insert(key, picture);
    return picture;
}

CatPictures::Picture CatPictures::heart(CatSize size)
{
    if (const auto found = m_hearts.constFind(size); found != m_hearts.constEnd())
        return *found;
    const qreal scale = scaleFor(size);
    QImage image = blank(QSizeF(12, 12), scale);
    if (!image.isNull()) {
        {
            // The inner block ends the painter before the image is moved into the shadow step; an
            // image must not be handed on while it is being painted.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            painter.fillPath(heartShape(QRectF(0.75, 1.25, 10.5, 9.5)),
                             QColor::fromRgbF(1, 0.45f, 0.6f, 1));
        }
        image = CatShadow::beneath(std::move(image), 1 * scale, QColor::fromRgbF(0, 0, 0, 0.3f), 0);
    }
    const Picture picture = painted(image, scale);
    m_hearts.insert(size, picture);
    return picture;
}

CatPictures::Picture CatPictures::zzz(int phase, CatSize size)
{
    const QString key = QString::number(phase) + u'|' + toString(size);
    if (const auto found = m_zzzs.constFind(key); found != m_zzzs.constEnd())
        return *found;
    const qreal scale = scaleFor(size);
    const Picture picture = painted(Zzz{phase}.render(scale), scale);
    m_zzzs.insert(key, picture);
    return picture;
}

QImage CatPictures::groundShadow(CatSize size)
{
    if (const auto found = m_shadows.constFind(size); found != m_shadows.constEnd())
        return found->image;
    const qreal scale = scaleFor(size);
    // The rig's ground layer is 76 × 18 points; the ellipse sits in its middle.
    QImage image = blank(QSizeF(76, 18), scale);
    if (!image.isNull()) {
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.26f));
            // Centred with room for the soft edge: 9 + 58 + 9 = 76 across and 5 + 8 + 5 = 18 down.
            // Changing the layer's size means changing these too.
            painter.drawEllipse(QRectF(9, 5, 58, 8));
        }
        image = CatShadow::of(image, 3 * scale, Qt::black);
    }
    const Picture picture = painted(image, scale);
    m_shadows.insert(size, picture);
    return picture.image;
}

void CatPictures::forget(CatSize keep)
{
    // The separator is part of the ending, so a size whose name ends in another's cannot match by
    // accident.
    const QString ending = u'|' + toString(keep);
    m_tags.removeIf([&](const auto& entry) { return !entry.key().endsWith(ending); });
    m_zzzs.removeIf([&](const auto& entry) { return !entry.key().endsWith(ending); });
    m_hearts.removeIf([&](const auto& entry) { return entry.key() != keep; });
    m_shadows.removeIf([&](const auto& entry) { return entry.key() != keep; });
}

} // namespace purrlot
