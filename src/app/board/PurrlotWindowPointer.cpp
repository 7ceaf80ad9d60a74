#include "app/board/PurrlotWindow.h"
#include "app/board/PurrlotWindowController.h"
#include "app/board/ResizeHandles.h"
#include "app/board/TileView.h"
#include "core/model/PurrlotModel.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <cmath>

namespace purrlot {

bool PurrlotWindow::event(QEvent* event)
{
    if (event->type() == QEvent::UngrabMouse && m_press) {
        // The drag was taken away (a popup, the window hidden): it ends without a drop.
        m_press.reset();
        if (m_dragging) {
            m_dragging.reset();
            scheduleRender();
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = tooltipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Titles and folders are the user's text: shown as they are, never as markup.
            QString escaped = text.toHtmlEscaped();
            escaped.replace(u'\n', QStringLiteral("<br>"));
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("<p style='white-space:pre'>") + escaped +
                                   QStringLiteral("</p>"),
                               this);
        }
        return true;
    }
    return QWidget::event(event);
}

void PurrlotWindow::pointerEntered()
{
    if (!BoardHold::tracksPointer(m_controller.transparency()))
        return;
    m_leaving.stop();
    if (!m_hold.pointerIsOver()) {
        m_hold.setPointerOver(true, currentSlots());
        scheduleRender();
    }
}

void PurrlotWindow::pointerLeft()
{
    if (!BoardHold::tracksPointer(m_controller.transparency()))
        return;
    m_leaving.start();
}

void PurrlotWindow::enterEvent(QEnterEvent* event)
{
    pointerEntered();
    QWidget::enterEvent(event);
}

void PurrlotWindow::leaveEvent(QEvent* event)
{
    pointerLeft();
    QWidget::leaveEvent(event);
}

void PurrlotWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        // A control-click is a right-click, as on the Mac.
        showContextMenu(event->position().toPoint());
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (const TileView* view = tileAt(event->position())) {
        event->accept();
        const Session& session = view->inputs().item.session;
        m_press = Press{session.providerID, session.id, event->position()};
        return;
    }
    // The background moves the window: that is the window's own business.
    event->ignore();
}

void PurrlotWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF moved = event->position() - m_press->start;
    if (!m_press->dragging && std::hypot(moved.x(), moved.y()) < TileDrag::minimumDistance)
        return;
    m_press->dragging = true;
    dragMoved(QSizeF(moved.x(), moved.y()));
}

void PurrlotWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_press || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const Press press = *m_press;
    m_press.reset();
    if (press.dragging) {
        const QPointF moved = event->position() - press.start;
        dragEnded(QSizeF(moved.x(), moved.y()));
    } else {
        tileClicked(press);
    }
}

void PurrlotWindow::tileClicked(const Press& press)
{
    if (m_renaming || m_dragging)
        return;
    if (const std::optional<Session> session = currentSession(press.providerID, press.id))
        m_model.open(*session);
}

void PurrlotWindow::dragMoved(const QSizeF& translation)
{
    // A rename keeps the board still: no drag state, no preview.
    if (m_renaming || !m_press)
        return;
    if (!m_dragging) {
        // The lifted tile passes over the others.
        if (TileView* view = tile(m_press->id))
            view->raise();
        m_handles->place(size());
    }
    const qint64 origin = m_dragging ? m_dragging->origin : drawnSlot(m_press->id);
    m_dragging =
        TileDrag{m_press->id, translation, origin, m_layout.dropTarget(origin, translation)};
    renderNow();
}

void PurrlotWindow::dragEnded(const QSizeF& translation)
{
    // A drag that began during a rename recorded nothing, and drops nothing.
    if (!m_dragging)
        return;
    const TileDrag drag = *m_dragging;
    m_dragging.reset();
    const qint64 target = m_layout.dropTarget(drag.origin, translation);
    const TileView* view = tile(drag.id);
    const std::optional<Session> session =
        view ? currentSession(view->inputs().item.session.providerID, drag.id) : std::nullopt;
    if (session && target != drag.origin) {
        // The model's edit makes a held board take the new arrangement.
        m_model.pin(*session, target);
    }
    renderNow();
}
} // namespace purrlot
