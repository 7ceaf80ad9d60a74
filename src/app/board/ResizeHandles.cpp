/*
 * Turns mouse drags on two small widgets laid over the board into resize calls on the window
 * controller. A press only notes a point; moveTo starts the drag once the pointer has gone far
 * enough, then reports its offset, and release ends it. Whether a drag is under way rests on
 * m_origin alone, which also lights the glyph. The board is the parent of both handles, and place
 * must run again when its size or stacking changes.
 */
#include "app/board/ResizeHandles.h"

#include "core/board/BoardGrid.h"
#include "core/board/ResizeRules.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace purrlot {

ResizeHandle::ResizeHandle(PurrlotWindowController::Handle kind,
                           PurrlotWindowController& controller, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_controller(controller)
{
    setAttribute(Qt::WA_Hover);
    // The hover lights up and dims along an ease-out curve.
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_hoverFade.setEasingCurve(easeOut);
    m_hoverFade.setDuration(120);
    m_hoverFade.setStartValue(0.0);
    m_hoverFade.setEndValue(0.0);
    connect(&m_hoverFade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setCursor(kind == PurrlotWindowController::Handle::columns ? Qt::SizeHorCursor
                                                               : Qt::SizeFDiagCursor);
}

double ResizeHandle::glyphOpacity() const
{
    if (isDragging())
        return litOpacity;
    const double hover = m_hoverFade.currentValue().toDouble();
    // Halfway through a fade this gives 0.13 + 0.29 * 0.5 = 0.275.
    return idleOpacity + (litOpacity - idleOpacity) * hover;
}

void ResizeHandle::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    // Read before the ends change, so a fade turned back at 0.4 goes on from 0.4 instead of
    // jumping.
    const double from = m_hoverFade.currentValue().toDouble();
    m_hoverFade.stop();
    m_hoverFade.setStartValue(from);
    m_hoverFade.setEndValue(hovering ? 1.0 : 0.0);
    m_hoverFade.start();
}

void ResizeHandle::press(const QPointF& screen)
{
    m_pressedAt = screen;
}

void ResizeHandle::moveTo(const QPointF& screen)
{
    if (!m_pressedAt)
        return;
    if (!m_origin) {
        const QPointF moved = screen - *m_pressedAt;
        if (std::hypot(moved.x(), moved.y()) < ResizeRules::minimumDistance)
            return;
        // The first movement only marks where the drag starts.
        m_origin = screen;
        // Called once per drag, before its first dragHandle, and matched by endHandleDrag in
        // release.
        m_controller.beginHandleDragIfNeeded();
        update();
        return;
    }
    // Screen coordinates already grow downward here.
    const QPointF moved = screen - *m_origin;
    // The whole offset since the start, not the step since the last move: with a press at x 100
    // and a drag started at 110, a pointer at 112 reports 2.
    m_controller.dragHandle(m_kind, QSizeF(moved.x(), moved.y()));
}

void ResizeHandle::release()
{
    // Noted before the reset: a click that never became a drag had no begin, so it must send no
    // end.
    const bool dragged = m_origin.has_value();
    m_pressedAt.reset();
    m_origin.reset();
    if (dragged)
        m_controller.endHandleDrag();
    update();
}

void ResizeHandle::paintEvent(QPaintEvent* event)
{
    // The handle lies over the tiles in the board's margin: a frame of a tile beside it
    // repaints part of the handle's strip but none of its glyph, which paints nothing there.
    const QRectF glyph = glyphRect();
    // The 2 pixels take in the round caps, which reach 0.8 past the strokes' ends, and the soft
    // edges.
    if (!event->region().intersects(glyph.toAlignedRect().adjusted(-2, -2, 2, 2)))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor white = Qt::white;
    white.setAlphaF(float(glyphOpacity()));
    if (m_kind == PurrlotWindowController::Handle::columns) {
        // The bar, centred in the board's right margin.
        QPainterPath capsule;
        capsule.addRoundedRect(glyph, glyph.width() / 2, glyph.width() / 2);
        painter.fillPath(capsule, white);
        return;
    }
    // Two strokes rising to the right, the shorter from the middle of the bottom edge.
    const double g = gripSize;
    painter.setPen(QPen(white, 1.6, Qt::SolidLine, Qt::RoundCap));
    // With g at 7 the short stroke starts 3.5 in from the left and ends 3.5 below the top,
    // parallel to the full diagonal.
    for (double offset : {g * 0.5, 0.0})
        painter.drawLine(QPointF(glyph.left() + offset, glyph.bottom()),
                         QPointF(glyph.right(), glyph.top() + offset));
}

QRectF ResizeHandle::glyphRect() const
{
    if (m_kind == PurrlotWindowController::Handle::columns) {
        const double right = width() - (BoardGrid::margin - barWidth) * 0.5;
        return QRectF(right - barWidth, (height() - barHeight) / 2.0, barWidth, barHeight);
    }
    const double g = gripSize;
    return QRectF(width() - gripPadding - g, height() - gripPadding - g, g, g);
}

void ResizeHandle::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void ResizeHandle::leaveEvent(QEvent* event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void ResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Taken on screen, since the handle itself moves as the board resizes and a local position
    // would shift with it.
    press(event->globalPosition());
    event->accept();
}

void ResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    moveTo(event->globalPosition());
    event->accept();
}

void ResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        release();
    event->accept();
}

ResizeHandles::ResizeHandles(PurrlotWindowController& controller, QWidget* board)
    : QObject(board),
      m_edge(new ResizeHandle(PurrlotWindowController::Handle::columns, controller, board)),
      m_corner(new ResizeHandle(PurrlotWindowController::Handle::scale, controller, board))
{
    place(board->size());
    m_edge->show();
    m_corner->show();
}

void ResizeHandles::place(const QSize& board)
{
    m_edge->setGeometry(ResizeRules::edgeFrame(board));
    m_corner->setGeometry(ResizeRules::cornerFrame(board));
    // Raised only over a tile that came later: a raise repaints the handle, and the board
    // places them at each render.
    QWidget* last = nullptr;
    QWidget* before = nullptr;
    const QObjectList& siblings = m_corner->parentWidget()->children();
    // Walks from the top of the stack down to the two uppermost widgets, passing over children
    // that are not widgets. With edge, corner, tile in the list the two are tile and corner, so
    // both handles are raised.
    for (auto it = siblings.crbegin(); it != siblings.crend() && !before; ++it) {
        if (auto* widget = qobject_cast<QWidget*>(*it))
            (last ? before : last) = widget;
    }
    if (last == m_corner && before == m_edge)
        return;
    // The corner goes last to match the test above; the other way round, every call would raise
    // both again.
    m_edge->raise();
    m_corner->raise();
}

} // namespace purrlot
