#include "app/board/PixelPainter.h"

#include <QPaintEngine>
#include <cmath>

namespace purrlot {

bool PixelPainter::begin(const QPainter& painter)
{
    end();
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping())
        return false;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    const auto* image = static_cast<const QImage*>(device);
    const QTransform& placed = painter.deviceTransform();
    if (image->isNull() || image->devicePixelRatio() != 1 ||
        placed.type() > QTransform::TxTranslate || placed.dx() != std::round(placed.dx()) ||
        placed.dy() != std::round(placed.dy()))
        return false;
    // The same bytes, never a copy: constBits() leaves the image as it is.
    const uchar* bits = image->constBits();
    if (m_view.constBits() != bits || m_view.size() != image->size() ||
        m_view.bytesPerLine() != image->bytesPerLine() || m_view.format() != image->format())
        m_view = QImage(const_cast<uchar*>(bits), image->width(), image->height(),
                        image->bytesPerLine(), image->format());
    if (!m_painter.begin(&m_view))
        return false;
    m_painter.translate(placed.dx(), placed.dy());
    return true;
}

void PixelPainter::end()
{
    if (m_painter.isActive())
        m_painter.end();
}

} // namespace purrlot
