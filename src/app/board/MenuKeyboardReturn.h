#pragma once

#include "core/system/KeyboardFocus.h"

#include <QObject>
#include <QPointer>
#include <optional>

class QWidget;

namespace purrlot {

// The board takes the keyboard on a left click only. A right-click opens one of its menus, and
// the window manager may hand the board the keyboard on that press; a menu closed without a
// choice (Escape, a click elsewhere) gives it back to the window that had it, so that what the
// user types next lands where it was going. A press of another button (the middle one, a side
// button) gives it back at once. A choice may open a window of ours, which then keeps the
// keyboard while it is open; once the last of them closes, the keyboard goes back to the window
// that had it before, not to the board the window manager falls back to. The same holds for a
// dialog opened from the tray while another program had the keyboard. Installed on the
// application: it sees the presses on the board, every menu and every dialog of the program.
class MenuKeyboardReturn : public QObject {
    Q_OBJECT

public:
    MenuKeyboardReturn(QWidget& board, KeyboardFocus& keyboard, QObject* parent = nullptr);

    // A click that asked for another program's window found none to bring forward: the
    // keyboard the board took with the click goes back to the window that had it.
    void clickFoundNothing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chosen();
    void menuClosed();
    void dialogShown();
    void dialogHidden();
    bool isOurs(KeyboardFocus::Window window) const;
    static bool isDialog(QObject* watched);
    static bool dialogOpen();

    QPointer<QWidget> m_board;
    KeyboardFocus& m_keyboard;
    std::optional<KeyboardFocus::Window> m_atEnter;  // who had it as the pointer came, or since
    std::optional<KeyboardFocus::Window> m_previous; // who had the keyboard before the press
    bool m_chosen = false;
    // Who gets the keyboard back once the dialogs of ours that are open have closed.
    std::optional<KeyboardFocus::Window> m_afterDialogs;
};

} // namespace purrlot
