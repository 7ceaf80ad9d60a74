/*
 * Draws the letters of one phase into a small transparent bitmap. Phase and index give each letter
 * its size, place and opacity, and a letter that has faded out is skipped. The rest are painted in
 * translucent white, in points scaled to pixels, and a shadow is laid beneath them together.
 */
#include "app/cats/Zzz.h"

#include "app/cats/CatLettering.h"
#include "app/cats/CatShadow.h"
#include "core/cats/ZzzLetter.h"

#include <QPainter>
#include <cmath>
#include <utility>

namespace purrlot {

namespace {

constexpr double letterOpacity = 0.75;
constexpr double shadowOpacity = 0.35;
constexpr double shadowRadius = 1;

} // namespace

QImage Zzz::render(qreal scale) const
{
    const int width = int(std::ceil(frame.width() * scale - 1e-9));
    const int height = int(std::ceil(frame.height() * scale - 1e-9));
    if (scale <= 0 || width <= 0 || height <= 0)
        return {};
    QImage letters(width, height, QImage::Format_ARGB32_Premultiplied);
    if (letters.isNull())
        return {};
    letters.fill(Qt::transparent);
    {
        QPainter painter(&letters);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(scale, scale);
        painter.setPen(QColor::fromRgbF(1, 1, 1, float(letterOpacity)));
        for (int i = 0; i < 2; ++i) {
            const ZzzLetter letter = ZzzLetter::of(phase, i);
            if (letter.opacity <= 0)
                continue;
            const CatLettering text(letter.pointSize, QFont::DemiBold);
            // Multiplies with the alpha of the pen: a letter at opacity 0.5 shows at 0.5 × 0.75 =
            // 0.375.
            painter.setOpacity(letter.opacity);
            // The letter's box sits on the frame's bottom left corner, then rises.
            text.draw(painter,
                      QPointF(letter.right, frame.height() - letter.up - text.lineHeight()),
                      QStringLiteral("z"));
        }
    }
    // The inner scope has ended the painter, which must not be active on an image that is moved
    // away. The drop of 0 keeps the shadow directly behind the letters.
    QImage picture = CatShadow::beneath(std::move(letters), shadowRadius * scale,
                                        QColor::fromRgbF(0, 0, 0, float(shadowOpacity)), 0);
    picture.setDevicePixelRatio(scale);
    return picture;
}

} // namespace purrlot
