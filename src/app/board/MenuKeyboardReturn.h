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
// button) gives it back at once. A choice may open a window of ours, which then
// keeps the keyboard. Installed on the application: it sees the presses on the board and every
// menu of the program.
class MenuKeyboardReturn : public QObject {
    Q_OBJECT

public:
    MenuKeyboardReturn(QWidget& board, KeyboardFocus& keyboard, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chosen();
    void menuClosed();

    QPointer<QWidget> m_board;
    KeyboardFocus& m_keyboard;
    std::optional<KeyboardFocus::Window> m_atEnter;  // who had it as the pointer came, or since
    std::optional<KeyboardFocus::Window> m_previous; // who had the keyboard before the press
    bool m_chosen = false;
};

} // namespace purrlot
