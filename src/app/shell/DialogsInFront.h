#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QWidget;

namespace purrlot {

class OwnWindow;

// Every dialog, alert and titled window of the program (Settings, the report, About) comes up in
// front of the board and takes the keyboard. The board floats above other windows, so a window
// without an owner would open behind it and block the program unseen; one kept above everything
// would float over every other program too. So each one that shows without an owner of its own
// is made the board's: the window manager keeps it above the board, and only as high as the
// board (a board that floats again takes it along). Installed on the application, so that
// alerts built anywhere need nothing of their own.
//
// Window managers forget the link while the board is hidden (the tray-only presence) and do
// not read it again when the board comes back: each time the board shows again, the windows
// that are open are made its own anew and stand above it.
//
// Window managers that offer a dialog a minimise button (openbox, whatever the window asks for)
// minimise its owner with it: a dialog minimised so is put away instead, as if closed, and the
// board stays (or comes back).
//
// Each of these windows also stays inside its screen's work area whenever it opens or grows:
// one that may be smaller is made to fit a small screen, down to its minimum size, then each is
// moved up (or left) until its frame fits; one that stays taller than the work area keeps its
// title bar on screen.
class DialogsInFront : public QObject {
public:
    // `ownWindow` tells the window manager again whose the open windows are; without one they
    // keep what Qt told it as they showed.
    explicit DialogsInFront(QWidget& board, OwnWindow* ownWindow = nullptr,
                            QObject* parent = nullptr);

    // The windows this applies to: dialogs and titled windows, not frameless panels.
    static bool isOwnedWindow(const QWidget& window);
    // How far a window's frame must move to lie inside the work area: up or left first, never
    // past its top or left edge.
    static QPoint insideMove(const QRect& frame, const QRect& area);
    static void keepInside(QWidget& window);
    // Centres the window on the work area of the screen the pointer is on (the main screen's
    // when the pointer is on none): where the user looks when a menu item opens it. Qt would
    // centre a dialog on its owner, the board, which may stand in a corner.
    static void centreOnPointersScreen(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ownAgain();
    // The window manager minimised the board or one of these windows, not the program.
    void minimisedByWindowManager(QWidget& widget);

    QPointer<QWidget> m_board;
    OwnWindow* m_ownWindow = nullptr;
    bool m_boardTakenDown = false; // a dialog was minimised and the board not yet with it
};

} // namespace purrlot
