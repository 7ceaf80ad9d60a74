#pragma once

#include "app/board/TileStage.h"
#include "core/board/BoardHold.h"
#include "core/board/BoardLayout.h"
#include "core/board/TileLayout.h"
#include "core/system/AccessibilityDisplay.h"

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace purrlot {

class AnimationClock;
class CatAnchors;
class CatNags;
class PowerState;
class PurrlotModel;
class PurrlotPanel;
class PurrlotWindowController;
class ResizeHandles;
struct Session;
class SettingsWatch;
class TileView;
class WindowCover;

// The board: the model's slots as a grid of tiles in the board window. It keeps the tiles
// still while the pointer is over a see-through board, explains an empty board, makes the
// backdrop solid while the user works with the board, and ties the board's life to the
// model's: `appear()` has the window controller adopt the stored geometry and starts the
// model, and destroying the board stops it. The controller applies and stores the geometry;
// the board reads from it.
class PurrlotWindow : public QWidget {
    Q_OBJECT

public:
    PurrlotWindow(PurrlotModel& model, PurrlotWindowController& controller, SettingsWatch& settings,
                  AnimationClock& clock, const PowerState* power = nullptr,
                  QWidget* parent = nullptr);
    ~PurrlotWindow() override;

    // The board is in its window: the stored geometry adopted by the controller, the watched
    // test into the model, and the model started. Once.
    void appear();

    // Nothing moves while other windows cover the whole board window, as while it is hidden.
    // Call once the board is in its window.
    void watchCover(WindowCover& cover);

    // The board window it lives in, once it is in one.
    PurrlotPanel* panel() const;

    // Where each session's tile is on screen, for the cats that walk out of and back into it.
    std::optional<QRect> tileRect(const QString& sessionID) const;
    QHash<QString, QRect> tileRects() const;
    // The cat herd's answer to whether a tile nags; a checkable "Doz Ava" action for a tile's
    // menu, or none while no herd is there.
    void setCatNags(CatNags* nags) { m_nags = nags; }
    QAction* makeNagToggle(const Session& session, QObject* parent) const;
    // Where the cats find each tile; the board registers every tile it builds or updates.
    void setCatAnchors(CatAnchors* anchors) { m_anchors = anchors; }
    // The sessions whose cats are out on the desktop (walking home included): their tiles fade
    // away and ignore the pointer until the cat is home.
    void setCatsOut(const QSet<QString>& sessionIDs);
    const QSet<QString>& catsOut() const { return m_catsOut; }
    // The request for reduced motion as the tiles read it, for the cats to agree with them.
    bool reducesMotion() const { return environment().reduceMotion; }
    // The desktop's request for less motion; the tiles follow each change at once. Must
    // outlive the board.
    void setAccessibilityDisplay(AccessibilityDisplay* display);

    // What the board shows now.
    TileView* tile(const QString& sessionID) const;
    int tileCount() const { return int(m_tiles.size()); }
    const BoardLayout& layout() const { return m_layout; }
    double shownTransparency() const { return m_shownTransparency; }
    bool showsEmptyState() const { return m_emptyTitle.has_value(); }
    QString emptyTitle() const { return m_emptyTitle.value_or(QString()); }
    QString emptyDetail() const { return m_emptyDetail; }
    bool pointerIsOver() const { return m_hold.pointerIsOver(); }
    // Where a slot's tile goes, in the board's coordinates.
    QPointF slotOrigin(qint64 slot) const;

    // The pointer came over the board or left it (after the leave delay).
    void pointerEntered();
    void pointerLeft();

    // Renames a tile in place: the board holds still and solid until the rename ends, and
    // solid a moment longer so that the new name can be read.
    void startRename(const QString& sessionID);
    const std::optional<QString>& renaming() const { return m_renaming; }

    // The tile drawn at a point of the board (the topmost where two overlap), or none.
    TileView* tileAt(const QPointF& point) const;
    // The tile being dragged: where it was drawn when the drag began and where it would land.
    const std::optional<TileDrag>& dragging() const { return m_dragging; }

    // The context menu of a tile drawn at `slot`, built afresh for its session as the model
    // has it now; the menu belongs to `parent`.
    QMenu* tileMenu(const Session& session, qint64 slot, QWidget* parent);
    // The menu of the board's background, shown on a right-click or a control-click there.
    void setBoardMenu(QMenu* menu);

    // The tooltip of the tile under a point of the board (title or id, state and age, folder);
    // empty where there is no tile.
    QString tooltipAt(const QPoint& point) const;

    // Lays the board out now rather than at the next turn of the event loop.
    void renderNow();

Q_SIGNALS:
    void tileRectsChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    struct Glide {
        QPointF from;
        QPointF to;
        double start = 0;
    };

    void settingChanged(const QString& key);
    void scheduleRender();
    void render();
    void advanceGlides(double now);
    void renameEnded();
    void exposureChanged(bool exposed);
    void coverChanged(bool covered);
    // A press on a tile, until it ends as a click or a drop.
    struct Press {
        QString providerID;
        QString id;
        QPointF start;
        bool dragging = false; // moved far enough to be a drag
    };
    void dragMoved(const QSizeF& translation);
    void dragEnded(const QSizeF& translation);
    void tileClicked(const Press& press);
    void showContextMenu(const QPoint& point);
    // The session a tile or a menu stands for, as the model has it now: found by its provider
    // and its id together, since two sources may use the same id.
    std::optional<Session> currentSession(const QString& providerID, const QString& id) const;
    qint64 drawnSlot(const QString& id) const;
    SlotIds currentSlots() const;
    TileEnvironment environment() const;

    PurrlotModel& m_model;
    PurrlotWindowController& m_controller;
    SettingsWatch& m_settings;
    AnimationClock& m_clock;
    const PowerState* m_power;
    AccessibilityDisplay* m_display = nullptr;
    std::unique_ptr<AccessibilityDisplay::Subscription> m_displayWatch;
    CatNags* m_nags = nullptr;
    CatAnchors* m_anchors = nullptr;
    QSet<QString> m_catsOut;
    WindowCover* m_cover = nullptr;
    WId m_coverWindow = 0; // the native window the cover watch is on
    QPointer<QMenu> m_boardMenu;
    qint64 m_bounceCount = 3;
    bool m_appeared = false;
    bool m_renderPending = false;
    BoardHold m_hold;
    QTimer m_leaving;
    std::optional<QString> m_renaming;
    std::optional<Press> m_press;
    std::optional<TileDrag> m_dragging;
    QHash<QString, qint64> m_displayIndex;
    QTimer m_newNameHold;
    BoardLayout m_layout{0, 5, 1};
    qint64 m_slotCount = 1;
    double m_shownTransparency = -1; // none shown yet
    // Paints the tiles in the board's own paint, one a frame for all of them.
    TileStage* m_stage = nullptr;
    std::map<QString, TileView*> m_tiles;
    std::map<QString, qint64> m_motionKeys;
    std::map<QString, Glide> m_glides;
    std::optional<QString> m_emptyTitle;
    QString m_emptyDetail;
    QString m_emptyPhrases; // the detail as painted: broken between phrases only
    ResizeHandles* m_handles = nullptr;
};

} // namespace purrlot
