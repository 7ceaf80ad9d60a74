#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace purrlot {

// Every dialog and alert of the program comes up in front of the board and takes the keyboard.
// The board floats above other windows, so a dialog without an owner would open behind it and
// block the program unseen: each one that shows without an owner of its own is made the board's
// (the window manager then keeps it above the board), raised and activated. Installed on the
// application, so that alerts built anywhere need nothing of their own.
class DialogsInFront : public QObject {
public:
    explicit DialogsInFront(QWidget& board, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_board;
};

} // namespace purrlot
