/*
 * Turns a sprite key into a bitmap. A request goes to the one process-wide cache, which on a miss
 * calls back into the renderer with a scale worked out from the screens present at that moment.
 * The renderer fills a vector drawing from the key, paints it on a transparent padded canvas and
 * lays a shadow beneath. A caller that needs its own scale can use the renderer directly, past the
 * cache.
 */
#include "app/cats/CatSprites.h"

#include "app/cats/CatDrawing.h"
#include "app/cats/CatShadow.h"
#include "app/cats/CatSpriteCache.h"
#include "core/cats/CatStride.h"

#include <QGuiApplication>
#include <QHashFunctions>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <utility>

namespace purrlot::CatSprites {

namespace {

// Without a screen the sprites are drawn for the common 2x display.
constexpr qreal scaleWithoutScreens = 2;
constexpr Rgb pink{1, 0.62, 0.68, 1};
constexpr double shadowOpacity = 0.3;
constexpr double shadowRadius = 3;
constexpr double shadowDrop = 2;

} // namespace

size_t qHash(const Key& key, size_t seed)
{
    // 0 and −0 compare equal; adding +0 turns −0 into +0 so they hash alike too.
    return qHashMulti(seed, key.coat, key.accent, int(key.pose), key.legFrame, key.leaping,
                      key.eyesShut, key.tail + 0.0, int(key.size));
}

QImage image(const Key& key, const CatCoat& coat, const Rgb& accent)
{
    return cache().image(key, coat, accent);
}

void forget(CatSize keep)
{
    cache().forget(keep);
}

CatSpriteCache& cache()
{
    static CatSpriteCache sprites([](const Key& key, const CatCoat& coat, const Rgb& accent) {
        return render(key, coat, accent, renderScale(screenScales(), key.size));
    });
    return sprites;
}

QImage render(const Key& key, const CatCoat& coat, const Rgb& accent, qreal scale)
{
    CatDrawing drawing;
    drawing.coat = coat;
    drawing.accent = accent;
    drawing.pose = key.pose;
    drawing.legSwing = CatStride::legSwing(key.pose, key.legFrame);
    drawing.leaping = key.leaping;
    drawing.eyesShut = key.eyesShut;
    drawing.tail = key.tail;
    drawing.pink = pink;
    drawing.white = CatCoat::white;

    // A part pixel rounds up so that no edge is cut. The 1e-9 keeps floating point noise from
    // adding a row: 90 × 1.1 comes out just above 99 and would give 100.
    const int width = int(std::ceil(canvas.width() * scale - 1e-9));
    const int height = int(std::ceil(canvas.height() * scale - 1e-9));
    if (scale <= 0 || width <= 0 || height <= 0)
        return {};
    QImage cat(width, height, QImage::Format_ARGB32_Premultiplied);
    if (cat.isNull())
        return {};
    cat.fill(Qt::transparent);
    {
        QPainter painter(&cat);
        painter.scale(scale, scale);
        painter.translate(padding, padding);
        drawing.paint(painter);
    }

    QImage sprite = CatShadow::beneath(std::move(cat), shadowRadius * scale,
                                       QColor::fromRgbF(0, 0, 0, float(shadowOpacity)),
                                       int(std::lround(shadowDrop * scale)));
    // Set only after painting: a ratio on the bitmap would make the painter scale a second time.
    sprite.setDevicePixelRatio(scale);
    return sprite;
}

qreal backingScale(const QList<qreal>& backingScales)
{
    // The empty list is handled first, as max_element would return the end iterator, which must
    // not be dereferenced.
    return backingScales.isEmpty() ? scaleWithoutScreens
                                   : *std::max_element(backingScales.begin(), backingScales.end());
}

qreal renderScale(const QList<qreal>& backingScales, CatSize size)
{
    return backingScale(backingScales) * CatSizes::scale(size);
}

QList<qreal> screenScales()
{
    QList<qreal> scales;
    // Without a GUI application the list stays empty, and backingScale falls back to 2.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens())
            scales.append(screen->devicePixelRatio());
    }
    return scales;
}

} // namespace purrlot::CatSprites
