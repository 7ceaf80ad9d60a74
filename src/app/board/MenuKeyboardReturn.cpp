#include "app/board/MenuKeyboardReturn.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace purrlot {

namespace {

// Long enough for the window manager to say which window took the keyboard.
constexpr int deactivateSettle = 150;

} // namespace

MenuKeyboardReturn::MenuKeyboardReturn(QWidget& board, KeyboardFocus& keyboard, QObject* parent)
    : QObject(parent), m_board(&board), m_keyboard(keyboard)
{
}

bool MenuKeyboardReturn::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the program passes here, the cats' timers among them: the board's window
    // is looked up only for the two kinds that need it.
    const auto onBoard = [this, watched] { return m_board && watched == m_board->windowHandle(); };
    switch (event->type()) {
    case QEvent::Enter:
        // The window manager may hand the board the keyboard on the press itself, before we
        // hear of it: who has it is asked as the pointer comes over the board too.
        if (onBoard())
            m_atEnter = m_keyboard.active();
        break;
    case QEvent::MouseButtonPress: {
        // The board's window sees each press before the widget under the pointer does.
        if (!onBoard())
            break;
        const std::optional<KeyboardFocus::Window> board = m_keyboard.idOf(m_board->windowHandle());
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton) {
            m_previous.reset();
            m_atEnter = board;
            break;
        }
        std::optional<KeyboardFocus::Window> before = m_keyboard.active();
        if (!before || before == board)
            before = m_atEnter;
        // A press that came with the pointer, the keyboard already the board's as we heard of
        // the pointer's arrival: the window manager remembers who had it.
        if (!before || before == board)
            before = m_keyboard.lastOther();
        before = before && before != board ? before : std::nullopt;
        // Only the right button opens a menu, whose closing gives the keyboard back; a press
        // of another button does nothing, so whatever the window manager did on it is undone
        // at once.
        if (button != Qt::RightButton) {
            m_previous.reset();
            if (before)
                QTimer::singleShot(0, this, [this, window = *before] {
                    m_keyboard.activate(window);
                });
            break;
        }
        m_previous = before;
        m_chosen = false;
        break;
    }
    case QEvent::WindowDeactivate:
        // The keyboard left the board, for a terminal a click on a tile brought forward or a
        // window the user turned to: that window is the one to give it back to later. The
        // window manager names it only once it has moved.
        if (watched == m_board)
            QTimer::singleShot(deactivateSettle, this, [this] {
                const std::optional<KeyboardFocus::Window> now = m_keyboard.active();
                if (now && m_board && now != m_keyboard.idOf(m_board->windowHandle()))
                    m_atEnter = now;
            });
        break;
    case QEvent::Show:
        if (auto* menu = qobject_cast<QMenu*>(watched))
            connect(menu, &QMenu::triggered, this, &MenuKeyboardReturn::chosen,
                    Qt::UniqueConnection);
        else if (isDialog(watched))
            dialogShown();
        break;
    case QEvent::Hide:
        if (m_previous && qobject_cast<QMenu*>(watched)) {
            // After the menu's choice, if any, has run; a submenu closing inside its menu is
            // not the end.
            QTimer::singleShot(0, this, &MenuKeyboardReturn::menuClosed);
        } else if (isDialog(watched)) {
            dialogHidden();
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

bool MenuKeyboardReturn::isDialog(QObject* watched)
{
    // Settings, the report, the rename prompt and the alerts: titled windows of ours.
    if (!watched->isWidgetType())
        return false;
    const auto* widget = static_cast<const QWidget*>(watched);
    return widget->isWindow() && widget->windowType() == Qt::Dialog &&
           !(widget->windowFlags() & Qt::FramelessWindowHint);
}

bool MenuKeyboardReturn::dialogOpen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget* window) {
        return window->isVisible() && isDialog(window);
    });
}

bool MenuKeyboardReturn::isOurs(KeyboardFocus::Window window) const
{
    const QWindowList ours = QGuiApplication::allWindows();
    return std::any_of(ours.begin(), ours.end(), [this, window](QWindow* each) {
        return each->handle() && m_keyboard.idOf(each) == window;
    });
}

void MenuKeyboardReturn::dialogShown()
{
    // A dialog over another keeps the first one's; one shown while another program has the
    // keyboard (from the tray) gives it back there; one a choice in the board's menu opened
    // gives it back where the menu would have.
    if (m_afterDialogs)
        return;
    const std::optional<KeyboardFocus::Window> now = m_keyboard.active();
    if (now && !isOurs(*now))
        m_afterDialogs = now;
    else if (m_previous)
        m_afterDialogs = m_previous;
}

void MenuKeyboardReturn::dialogHidden()
{
    if (!m_afterDialogs)
        return;
    // Once the window manager has given the keyboard to the window it falls back to.
    QTimer::singleShot(deactivateSettle, this, [this] {
        if (!m_afterDialogs || dialogOpen())
            return;
        const KeyboardFocus::Window back = *m_afterDialogs;
        m_afterDialogs.reset();
        // The user may have turned to another program meanwhile: that one keeps it.
        const std::optional<KeyboardFocus::Window> now = m_keyboard.active();
        if (!now || isOurs(*now))
            m_keyboard.activate(back);
    });
}

void MenuKeyboardReturn::clickFoundNothing()
{
    QTimer::singleShot(deactivateSettle, this, [this] {
        const std::optional<KeyboardFocus::Window> other = m_keyboard.lastOther();
        const std::optional<KeyboardFocus::Window> now = m_keyboard.active();
        if (other && now && isOurs(*now) && !dialogOpen())
            m_keyboard.activate(*other);
    });
}

} // namespace purrlot
