#include "app/board/PixelPainter.h"

#include <QPaintEngine>
#include <cmath>
#include <cwchar>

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
    m_origin = QPoint(int(placed.dx()), int(placed.dy()));
    return true;
}

bool PixelPainter::fillOpaque(const QRegion& region, QRgb colour)
{
    if (!m_painter.isActive())
        return false;
    switch (m_view.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        return false;
    }
    // An opaque colour is the same premultiplied or not, and RGB32 keeps its alpha byte full.
    const QRgb pixel = colour | 0xff000000u;
    const QRect image = m_view.rect();
    const qsizetype stride = m_view.bytesPerLine();
    // The image's own bytes, which are the widget's: bits() would copy a view's.
    auto* bits = const_cast<uchar*>(m_view.constBits());
    for (const QRect& rect : region) {
        const QRect part = rect.translated(m_origin) & image;
        if (part.isEmpty())
            continue;
        // A 32-bit pixel is a wide character here: the C library's fill of those is the
        // vectorised one.
        static_assert(sizeof(wchar_t) == sizeof(QRgb));
        for (int y = part.top(); y <= part.bottom(); ++y) {
            auto* row = reinterpret_cast<wchar_t*>(bits + y * stride) + part.left();
            std::wmemset(row, wchar_t(pixel), std::size_t(part.width()));
        }
    }
    return true;
}

void PixelPainter::end()
{
    if (m_painter.isActive())
        m_painter.end();
}

} // namespace purrlot
