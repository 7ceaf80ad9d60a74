#include "app/board/TileView.h"
#include "app/shell/AnimationClock.h"

#include <QImage>
#include <QPainter>

namespace purrlot {

double TileView::awayOpacity() const
{
    return m_away.opacity(m_clock.now());
}

double TileView::awayScale() const
{
    return m_away.scale(m_clock.now());
}

void TileView::paintTile(QPainter& painter, const QRegion& region)
{
    const double now = m_clock.now();
    const double opacity = m_away.opacity(now);
    if (opacity >= 1) {
        paintShown(painter, region);
        return;
    }
    if (opacity <= 0)
        return;
    // Fading and shrinking: the tile as it shows at rest, drawn at its opacity and scaled
    // about the card's centre. Only for the moment the cat takes to go out or come back.
    const qreal ratio = devicePixelRatioF();
    QImage whole(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(ratio);
    whole.fill(Qt::transparent);
    {
        QPainter inner(&whole);
        paintShown(inner, QRegion(rect()));
    }
    const TileLayout& shown = layout();
    const QPointF centre = m_placedAt + shown.offset - QPointF(pos()) +
                           QPointF(shown.size.width() / 2, shown.size.height() / 2);
    const double scale = m_away.scale(now);
    painter.save();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    painter.setOpacity(opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPointF(0, 0), whole);
    painter.restore();
}
} // namespace purrlot
