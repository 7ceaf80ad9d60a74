#include "app/cats/CatRigPainter.h"

#include "app/cats/CatLayerRig.h"

#include <QPainter>
#include <QTransform>
#include <array>

namespace purrlot::CatRigPainter {

namespace {

using Layer = CatRigTimeline::Layer;

QTransform qt(const CatAffine& m)
{
    return QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty);
}

// Pixel (u, v) of a layer's picture, top row first, to the layer's own y-up coordinates.
QTransform fromPixels(const QRectF& bounds, QSize pixels)
{
    return QTransform(bounds.width() / pixels.width(), 0, 0, -bounds.height() / pixels.height(),
                      bounds.left(), bounds.bottom());
}

} // namespace

double screenDoorLevel(int x, int y)
{
    // An ordered (Bayer) pattern: any share of its 64 places is spread evenly over them.
    static constexpr std::array<std::array<int, 8>, 8> bayer{{
        {0, 32, 8, 40, 2, 34, 10, 42},
        {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},
        {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},
        {63, 31, 55, 23, 61, 29, 53, 21},
    }};
    return (bayer[std::size_t(y & 7)][std::size_t(x & 7)] + 0.5) / 64;
}

namespace {

// Draws a layer's picture through `toDevice` at full strength (but for `opacity`) on the
// share `fade` of the pixels that the screen-door pattern gives, leaving the others as they
// were.
void drawScreenDoor(QPainter& painter, const QImage& image, const QRectF& drawn,
                    const QTransform& toDevice, double opacity, double fade)
{
    const QPaintDevice* device = painter.device();
    const qreal ratio = device->devicePixelRatio();
    // The painter's device pixels, and where the window's pixel (0, 0) lies among them.
    const QTransform scale = QTransform::fromScale(ratio, ratio);
    const QTransform pixels = toDevice * scale;
    QRect area = pixels.mapRect(drawn).toAlignedRect() & QRect(0, 0, device->width() * ratio,
                                                                device->height() * ratio);
    if (painter.hasClipping())
        area &= (painter.transform() * scale).mapRect(painter.clipBoundingRect()).toAlignedRect();
    if (area.isEmpty())
        return;
    const QPointF origin = (painter.transform() * scale).map(QPointF(0, 0));
    const QPoint window(qRound(origin.x()), qRound(origin.y()));
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter on(&layer);
        on.setRenderHint(QPainter::SmoothPixmapTransform);
        on.setTransform(pixels * QTransform::fromTranslate(-area.left(), -area.top()));
        on.setOpacity(opacity);
        on.drawImage(drawn, image, drawn);
    }
    for (int y = 0; y < layer.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
        const int wy = area.top() + y - window.y();
        for (int x = 0; x < layer.width(); ++x) {
            if (row[x] != 0 && fade <= screenDoorLevel(area.left() + x - window.x(), wy))
                row[x] = 0;
        }
    }
    layer.setDevicePixelRatio(ratio);
    painter.save();
    painter.setOpacity(1);
    painter.resetTransform();
    painter.setClipping(false);
    painter.drawImage(QPointF(area.topLeft()) / ratio, layer);
    painter.restore();
}

} // namespace

void paint(QPainter& painter, const CatLayerRig& rig, double t, double windowHeight,
           const QRectF& within, Fades fades)
{
    paint(painter, rig, rig.timeline().shown(t), windowHeight, within, fades);
}

void paint(QPainter& painter, const CatLayerRig& rig, const CatRigTimeline::Shown& shown,
           double windowHeight, const QRectF& within, Fades fades)
{
    if (shown.removed)
        return;
    const QTransform flip(1, 0, 0, -1, 0, windowHeight);
    painter.save();
    const QTransform base = painter.transform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (Layer layer :
         {Layer::ground, Layer::front, Layer::back, Layer::nameTag, Layer::heart, Layer::zzz}) {
        const CatRigTimeline::LayerState& state = shown[layer];
        if (state.contents < 0 || state.bounds.isEmpty())
            continue;
        const double opacity = shown.opacity(layer);
        if (opacity <= 0)
            continue;
        const QImage image = rig.image(state.contents);
        const QRectF part = rig.drawnPart(state.contents);
        if (image.isNull() || part.isEmpty())
            continue;
        const QTransform toWindow =
            fromPixels(state.bounds, image.size()) * qt(shown.toWindow(layer)) * flip;
        if (!within.isEmpty() && !toWindow.mapRect(part).adjusted(-1, -1, 1, 1).intersects(within))
            continue;
        const QTransform toDevice = toWindow * base;
        // Only the drawn rows, while the picture stays level: the clear rows of a sprite's
        // frame would be filtered and blended for nothing. A turned picture's rows would
        // start elsewhere, and smooth scaling steps along a row from its start, so a turned
        // one is drawn whole to come out the same.
        const QRectF drawn = toDevice.type() <= QTransform::TxScale ? part : QRectF(image.rect());
        if (fades == Fades::screenDoor) {
            // The fades: the whole cat's, and the heart's and the letters' own. A layer's own
            // look (the facing's turn, the shadow under a hop) stays blended.
            const bool ownFade = layer == Layer::heart || layer == Layer::zzz;
            const double own = state.opacity;
            const double fade = ownFade ? opacity : (own > 0 ? opacity / own : 0);
            if (fade < 1) {
                painter.setTransform(base);
                drawScreenDoor(painter, image, drawn, toDevice, ownFade ? 1 : own, fade);
                continue;
            }
        }
        painter.setTransform(toDevice);
        painter.setOpacity(opacity);
        painter.drawImage(drawn, image, drawn);
    }
    painter.restore();
}

namespace {

QRect windowRect(const QRectF& drawn, double windowHeight)
{
    if (drawn.isEmpty())
        return {};
    const QRectF down(drawn.left(), windowHeight - drawn.bottom(), drawn.width(), drawn.height());
    return down.toAlignedRect().adjusted(-1, -1, 1, 1);
}

} // namespace

QRect drawnRect(const CatLayerRig& rig, double t, double windowHeight)
{
    return windowRect(rig.timeline().drawnRect(t), windowHeight);
}

std::array<QRect, 6> shownRects(const CatLayerRig& rig, const CatRigTimeline::Shown& shown,
                                double windowHeight)
{
    std::array<QRect, 6> rects;
    if (shown.removed)
        return rects;
    size_t i = 0;
    for (Layer layer :
         {Layer::front, Layer::back, Layer::nameTag, Layer::heart, Layer::zzz, Layer::ground}) {
        QRect& rect = rects[i++];
        const CatRigTimeline::LayerState& state = shown[layer];
        if (state.contents < 0 || state.bounds.isEmpty() || shown.opacity(layer) <= 0)
            continue;
        const QRect part = rig.drawnPart(state.contents);
        if (part.isEmpty())
            continue;
        const QRectF drawn =
            fromPixels(state.bounds, rig.image(state.contents).size()).mapRect(QRectF(part));
        rect = windowRect(shown.toWindow(layer).mapRect(drawn), windowHeight);
    }
    return rects;
}

} // namespace purrlot::CatRigPainter
