#include "app/shell/DialogsInFront.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace purrlot {

DialogsInFront::DialogsInFront(QWidget& board, QObject* parent) : QObject(parent), m_board(&board)
{
}

bool DialogsInFront::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes before the window is mapped, in time for the window manager to
    // read its owner.
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || widget == m_board || widget->windowType() != Qt::Dialog)
        return false;
    QWindow* handle = widget->windowHandle();
    if (handle && !widget->parentWidget() && m_board && m_board->isVisible() &&
        m_board->windowHandle() && handle->transientParent() != m_board->windowHandle())
        handle->setTransientParent(m_board->windowHandle());
    QPointer<QWidget> dialog(widget);
    QTimer::singleShot(0, widget, [dialog] {
        if (dialog && dialog->isVisible()) {
            dialog->raise();
            dialog->activateWindow();
        }
    });
    return false;
}

} // namespace purrlot
