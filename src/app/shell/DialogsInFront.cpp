#include "app/shell/DialogsInFront.h"

#include "core/system/OwnWindow.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace purrlot {

namespace {

constexpr int framedAfter = 300; // ms
// How long after a dialog the window manager may still tell of the board going down with it.
constexpr int takenDownWithin = 1000; // ms

} // namespace

DialogsInFront::DialogsInFront(QWidget& board, OwnWindow* ownWindow, QObject* parent)
    : QObject(parent), m_board(&board), m_ownWindow(ownWindow)
{
}

void DialogsInFront::ownAgain()
{
    if (!m_board || !m_board->isVisible() || !m_board->windowHandle())
        return;
    QWindow* board = m_board->windowHandle();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == m_board || !window->isVisible() || window->parentWidget() ||
            !isOwnedWindow(*window) || !window->windowHandle())
            continue;
        QWindow* handle = window->windowHandle();
        if (handle->transientParent() != board)
            handle->setTransientParent(board);
        if (m_ownWindow)
            m_ownWindow->setOwner(handle, board);
        window->raise();
    }
}

bool DialogsInFront::isOwnedWindow(const QWidget& window)
{
    // Dialogs and alerts (Settings and the report are dialogs: only a dialog can be owned on
    // X11) and other titled windows, kept on screen; not the board, the cats' windows or the
    // frameless panels, which keep their own places.
    const Qt::WindowType type = window.windowType();
    if (type != Qt::Dialog && type != Qt::Window)
        return false;
    const Qt::WindowFlags flags = window.windowFlags();
    return !(flags & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint));
}

void DialogsInFront::minimisedByWindowManager(QWidget& widget)
{
    if (widget.windowState() & Qt::WindowMinimized) {
        if (&widget == m_board) {
            // Taken down with a dialog of its own: it comes back as it was.
            if (m_boardTakenDown) {
                m_boardTakenDown = false;
                widget.showNormal();
            }
            return;
        }
        // The window manager offers every window a minimise button, and takes the owner down
        // with a dialog: the dialog is put away as if closed (its menu item shows it again),
        // the board stays.
        QPointer<QWidget> dialog(&widget);
        QTimer::singleShot(0, this, [this, dialog] {
            if (!dialog)
                return;
            // Its minimised state stays until it shows again: undone now, it would map it.
            dialog->hide();
            if (!m_board)
                return;
            if (m_board->isMinimized()) {
                m_board->showNormal();
                return;
            }
            // The board's own minimising may be told a moment later.
            m_boardTakenDown = true;
            QTimer::singleShot(takenDownWithin, this, [this] { m_boardTakenDown = false; });
        });
    }
}

bool DialogsInFront::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A minimising the program asked for itself (Hide Purrlot) is not the window manager's.
    if (type == QEvent::WindowStateChange && event->spontaneous() && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (widget->isWindow() && !(change->oldState() & Qt::WindowMinimized) &&
            (widget == m_board || isOwnedWindow(*widget)))
            minimisedByWindowManager(*widget);
        return false;
    }
    if ((type != QEvent::Show && type != QEvent::Resize) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget == m_board && type == QEvent::Show) {
        // The show event comes before the board is mapped; the window manager hears of the
        // owners after it has taken the board back.
        QTimer::singleShot(0, this, &DialogsInFront::ownAgain);
        return false;
    }
    if (!widget->isWindow() || widget == m_board || !isOwnedWindow(*widget))
        return false;
    if (type == QEvent::Resize) {
        // A window that grew (a taller settings page) may now reach past the screen's bottom:
        // looked at once the layout has settled on its last size.
        if (widget->isVisible()) {
            QPointer<QWidget> grown(widget);
            QTimer::singleShot(0, widget, [grown] {
                if (grown && grown->isVisible())
                    keepInside(*grown);
            });
        }
        return false;
    }
    // The show event comes before the window is mapped, in time for the window manager to
    // read its owner.
    QWindow* handle = widget->windowHandle();
    if (handle && !widget->parentWidget() && m_board && m_board->isVisible() &&
        m_board->windowHandle() && handle->transientParent() != m_board->windowHandle())
        handle->setTransientParent(m_board->windowHandle());
    QPointer<QWidget> dialog(widget);
    QTimer::singleShot(0, widget, [dialog] {
        if (dialog && dialog->isVisible()) {
            keepInside(*dialog);
            dialog->raise();
            dialog->activateWindow();
        }
    });
    // The frame's size is known only once the window manager has put one around the window.
    QTimer::singleShot(framedAfter, widget, [dialog] {
        if (dialog && dialog->isVisible())
            keepInside(*dialog);
    });
    return false;
}

QPoint DialogsInFront::insideMove(const QRect& frame, const QRect& area)
{
    // Up (or left) first, so that the bottom comes inside; never past the top (or left), where
    // the title bar is.
    auto along = [](int start, int length, int areaStart, int areaLength) {
        int by = 0;
        if (start + length > areaStart + areaLength)
            by = areaStart + areaLength - (start + length);
        if (start + by < areaStart)
            by = areaStart - start;
        return by;
    };
    return QPoint(along(frame.x(), frame.width(), area.x(), area.width()),
                  along(frame.y(), frame.height(), area.y(), area.height()));
}

void DialogsInFront::centreOnPointersScreen(QWidget& window)
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(window.pos() + (frame.topLeft() - window.frameGeometry().topLeft()));
}

void DialogsInFront::keepInside(QWidget& window)
{
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A window that may be smaller (the report) is made to fit a small screen rather than run
    // past its bottom; the frame is the window manager's, the rest is ours to give up.
    const QRect frame = window.frameGeometry();
    const QSize extra = frame.size() - window.size();
    const QSize fitting =
        (area.size() - extra).boundedTo(window.size()).expandedTo(window.minimumSize());
    if (fitting != window.size())
        window.resize(fitting);
    const QPoint by = insideMove(QRect(frame.topLeft(), fitting + extra), area);
    if (!by.isNull())
        window.move(window.pos() + by);
}

} // namespace purrlot
