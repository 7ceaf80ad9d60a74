#include "app/cats/CatRigPainter.h"

#include "app/cats/CatLayerRig.h"

#include <QPainter>
#include <QTransform>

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

void paint(QPainter& painter, const CatLayerRig& rig, double t, double windowHeight,
           const QRectF& within)
{
    paint(painter, rig, rig.timeline().shown(t), windowHeight, within);
}

void paint(QPainter& painter, const CatLayerRig& rig, const CatRigTimeline::Shown& shown,
           double windowHeight, const QRectF& within)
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
