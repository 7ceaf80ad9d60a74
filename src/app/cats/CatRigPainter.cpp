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

} // namespace

void paint(QPainter& painter, const CatLayerRig& rig, double t, double windowHeight,
           const QRectF& within)
{
    const CatRigTimeline::Shown shown = rig.timeline().shown(t);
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
        if (image.isNull())
            continue;
        // Pixel (u, v) of the image, top row first, to the layer's own y-up coordinates.
        const QRectF& b = state.bounds;
        const QTransform fromPixels(b.width() / image.width(), 0, 0, -b.height() / image.height(),
                                    b.left(), b.bottom());
        const QTransform toWindow = fromPixels * qt(shown.toWindow(layer)) * flip;
        if (!within.isEmpty() && !toWindow.mapRect(QRectF(0, 0, image.width(), image.height()))
                                      .adjusted(-1, -1, 1, 1)
                                      .intersects(within))
            continue;
        painter.setTransform(toWindow * base);
        painter.setOpacity(opacity);
        painter.drawImage(QRectF(0, 0, image.width(), image.height()), image,
                          QRectF(0, 0, image.width(), image.height()));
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
        if (state.contents < 0 || state.bounds.isEmpty() || shown.opacity(layer) <= 0 ||
            !rig.hasImage(state.contents))
            continue;
        rect = windowRect(shown.toWindow(layer).mapRect(state.bounds), windowHeight);
    }
    return rects;
}

} // namespace purrlot::CatRigPainter
