#include "app/board/MenuKeyboardReturn.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace purrlot {

MenuKeyboardReturn::MenuKeyboardReturn(QWidget& board, KeyboardFocus& keyboard, QObject* parent)
    : QObject(parent), m_board(&board), m_keyboard(keyboard)
{
}

bool MenuKeyboardReturn::eventFilter(QObject* watched, QEvent* event)
{
    const bool onBoard = m_board && watched == m_board->windowHandle();
    switch (event->type()) {
    case QEvent::Enter:
        // The window manager may hand the board the keyboard on the press itself, before we
        // hear of it: who has it is asked as the pointer comes over the board too.
        if (onBoard)
            m_atEnter = m_keyboard.active();
        break;
    case QEvent::MouseButtonPress: {
        // The board's window sees each press before the widget under the pointer does.
        if (!onBoard)
            break;
        const std::optional<KeyboardFocus::Window> board = m_keyboard.idOf(m_board->windowHandle());
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton) {
            m_previous.reset();
            m_atEnter = board;
            break;
        }
        // Only the right button opens a menu; another leaves nothing to give back later.
        if (button != Qt::RightButton) {
            m_previous.reset();
            break;
        }
        std::optional<KeyboardFocus::Window> before = m_keyboard.active();
        if (!before || before == board)
            before = m_atEnter;
        m_previous = before && before != board ? before : std::nullopt;
        m_chosen = false;
        break;
    }
    case QEvent::Show:
        if (auto* menu = qobject_cast<QMenu*>(watched))
            connect(menu, &QMenu::triggered, this, &MenuKeyboardReturn::chosen,
                    Qt::UniqueConnection);
        break;
    case QEvent::Hide:
        if (m_previous && qobject_cast<QMenu*>(watched)) {
            // After the menu's choice, if any, has run; a submenu closing inside its menu is
            // not the end.
            QTimer::singleShot(0, this, &MenuKeyboardReturn::menuClosed);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MenuKeyboardReturn::chosen()
{
    m_chosen = true;
}

void MenuKeyboardReturn::menuClosed()
{
    if (!m_previous || QApplication::activePopupWidget())
        return;
    const KeyboardFocus::Window previous = *m_previous;
    m_previous.reset();
    if (!m_chosen)
        m_keyboard.activate(previous);
}

} // namespace purrlot
