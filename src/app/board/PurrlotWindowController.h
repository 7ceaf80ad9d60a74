#pragma once

#include "core/board/BoardGeometry.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace purrlot {

class OwnWindow;
class Settings;

// The one owner of the board window's geometry: the slots it shows, the columns the user
// wants, the tile scale, single-row mode, whether it floats above other windows and how
// see-through its backdrop is. It fits the window to its grid keeping the top edge still and
// the whole window inside its screen's usable area (moved first, then cut to the screen, the
// grid scrolling inside), puts it back on its grid when the window manager resized it,
// keeps it on top and on every desktop, saves the top-left corner when the user moves it and
// puts it back at start, and turns the resize handles' drags into columns and scale.
//
// It applies each of its settings when it hears that the setting changed, whoever wrote it
// (a menu, a settings page, another program); menus and pages only write. Changes of its own
// (drags, pinches) it applies at once and stores, once the board has shown.
class PurrlotWindowController : public QObject {
    Q_OBJECT

public:
    using Handle = BoardGeometry::Handle;

    // `ownWindow` keeps the board above other windows and on every desktop.
    PurrlotWindowController(Settings& settings, OwnWindow& ownWindow, QObject* parent = nullptr);
    ~PurrlotWindowController() override;

    qint64 columns() const { return m_geometry.columns(); }
    double scale() const { return m_geometry.scale(); }
    qint64 tileCount() const { return m_geometry.tileCount(); }
    qint64 preferredColumns() const { return m_geometry.preferredColumns(); }
    bool singleRow() const { return m_geometry.singleRow(); }
    bool alwaysOnTop() const { return m_alwaysOnTop; }
    bool isMoving() const { return m_isMoving; }
    bool isResizing() const { return m_geometry.isResizing(); }
    qint64 rows() const { return m_geometry.rows(); }
    double transparency() const { return m_transparency; }
    QWidget* window() const { return m_window; }

    QSizeF contentSize() const { return m_geometry.contentSize(); }
    QSizeF contentSize(qint64 columns, qint64 rows, std::optional<double> scale = {}) const;

    void setColumns(qint64 columns);
    void setScale(double scale);
    void setTileCount(qint64 count);
    void setSingleRow(bool on);
    void setPreferredColumns(qint64 columns);
    // What the menus store for Bigger or Smaller Tiles and for More or Fewer Columns: the
    // geometry after the change, which is applied once the settings tell of it.
    double scaledBy(double factor) const;
    BoardGeometry nudgedBy(qint64 step) const;

    // The stored scale, columns, single-row mode and level, taken together when the board
    // first shows, so that the window is fitted once; from then on its own changes are stored.
    void adoptSettings();
    // Applies the window's level and desktops on every call, an equal value included.
    void setAlwaysOnTop(bool on);

    // Takes the board window once: its size limits, level, grid size and saved place.
    void attach(QWidget* window);
    void fit();
    void applyColumns();
    void nudgeColumns(qint64 step);
    void adjustScale(double factor);
    void showBoard();

    // The resize handles' drag: the first call records the start; each drag call gets the
    // pointer's movement since then (x to the right, y downward); the end clears both.
    void beginHandleDragIfNeeded();
    void dragHandle(Handle handle, const QSizeF& moved);
    void endHandleDrag();

    // The window moved (the panel reports every move).
    void windowDidMove();
    // The window's size changed (the panel reports every resize): one the window manager made
    // is taken back to the grid.
    void windowDidResize();

    // The screens' usable areas, in Qt's screen coordinates; tests replace them.
    void setScreens(std::function<std::vector<QRectF>()> screens)
    {
        m_screens = std::move(screens);
    }

Q_SIGNALS:
    void columnsChanged();
    void scaleChanged();
    void tileCountChanged();
    void preferredColumnsChanged();
    void singleRowChanged();
    void alwaysOnTopChanged();
    void isMovingChanged();
    void isResizingChanged();
    void transparencyChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs a change of the geometry, then tells what changed and refits the window when the
    // grid did.
    void change(const std::function<void()>& edit);
    void applyLevel();
    void settingChanged(const QString& key);
    // Stores what a change of its own made of the columns, single-row mode and (once a drag
    // ends) the scale, where that differs from the stored value.
    void storeGeometry(const BoardGeometry& before);
    void restorePosition();
    // A board without a saved place goes to its first place at its first showing.
    void placeFirstTime();
    // Stores where the user moved the window, if that is not stored yet.
    void storePosition();
    // Qt's idea of where the shown window stands follows the display's, which the menus,
    // the tiles' places and the cats go by.
    void followPlaceOnScreen();
    std::optional<double> screenWidth() const;
    std::vector<QRectF> visibleFrames() const;
    // The usable area of the screen that holds most of the window, else the main screen's;
    // none without a screen.
    std::optional<QRectF> windowScreenArea() const;

    Settings& m_settings;
    OwnWindow& m_ownWindow;
    BoardGeometry m_geometry;
    bool m_alwaysOnTop = true;
    double m_transparency = 0;
    bool m_adopted = false;
    QPointer<QWidget> m_window;
    bool m_isSnapping = false;
    bool m_unplaced = false; // no saved place, not shown yet
    QPoint m_ourPlace;       // where the controller itself last put the window
    bool m_isMoving = false;
    QTimer m_settling;
    std::optional<QPointF> m_movedTo; // the user's last move, not stored yet
    bool m_refitQueued = false;
    std::function<std::vector<QRectF>()> m_screens;
};

} // namespace purrlot
