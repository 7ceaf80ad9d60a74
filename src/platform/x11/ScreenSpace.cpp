/*
 * Converts points and rectangles between the two coordinate systems by shifting x and mirroring y
 * about the first screen's bottom edge.
 */
#include "platform/x11/ScreenSpace.h"

namespace purrlot {

ScreenSpace::ScreenSpace(const QRectF& firstScreen)
    : m_left(firstScreen.x()), m_bottom(firstScreen.y() + firstScreen.height())
{
}

QPointF ScreenSpace::fromQt(QPointF point) const
{
    return QPointF(point.x() - m_left, m_bottom - point.y());
}

QPointF ScreenSpace::toQt(QPointF point) const
{
    return QPointF(point.x() + m_left, m_bottom - point.y());
}

QRectF ScreenSpace::fromQt(const QRectF& rect) const
{
    // With m_bottom 1080, a rectangle at y 200 of height 400 gets y 480; toQt gives 200 again.
    return QRectF(rect.x() - m_left, m_bottom - (rect.y() + rect.height()), rect.width(),
                  rect.height());
}

QRectF ScreenSpace::toQt(const QRectF& rect) const
{
    return QRectF(rect.x() + m_left, m_bottom - (rect.y() + rect.height()), rect.width(),
                  rect.height());
}

} // namespace purrlot
