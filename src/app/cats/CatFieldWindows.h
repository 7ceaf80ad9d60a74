#pragma once

#include "core/cats/CatClickAction.h"
#include "core/cats/CatFields.h"

#include <QMetaObject>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWindow;

namespace purrlot {

class Cat;
class CatFieldPanel;
class CatHerdActions;
class OwnWindow;
class PointerWatch;
class ScreenSpace;
class Settings;

// The cat windows: one transparent window over each screen a cat visits, made on demand and
// closed a little after the last cat has gone. The mouse passes through them except while the
// pointer is over a cat, and the pointer then shows what a modifier-click would do.
//
// Points are screen points with y growing upward, the origin at the bottom left of the first
// screen. Main thread only.
class CatFieldWindows final : public QObject, public CatFields {
    Q_OBJECT

public:
    struct Services {
        // The herd makes its cats with these windows, so it may come later (`setHerd`);
        // until then no cat is out.
        CatHerdActions* herd = nullptr;
        PointerWatch* pointer = nullptr;
        OwnWindow* ownWindow = nullptr;     // input shapes and whether translucency shows
        const Settings* settings = nullptr; // the modifier-clicks' actions
        // Seconds on the monotonic clock the rigs and walks run on.
        std::function<double()> now;
        // The screens' geometries in Qt's global coordinates, the primary one first; Qt's
        // screens when empty.
        std::function<std::vector<QRect>()> screens;
        // Our windows that stand above the cats (the search panel); none when empty.
        std::function<std::vector<QWindow*>()> above;
    };

    // How long the windows stay after `closeAll()`, in seconds.
    static constexpr double closeDelay = 0.6;

    explicit CatFieldWindows(Services services, QObject* parent = nullptr);
    ~CatFieldWindows() override;

    std::shared_ptr<CatField> field(QPointF at) const override;
    void updateClicks(QPointF pointer) override;
    void ticked() override;
    void closeAll() override;
    bool reportsPointerMoves() const override { return m_reportsMoves; }

    // The screens' layout changed: every window closes and every cat settles where its walk
    // had got to and is placed again, which makes the windows of the new layout. Qt's screen
    // signals call it; so may whoever supplies the screens.
    void screensChanged();

    // The open windows, in the order they were made.
    const std::vector<std::shared_ptr<CatFieldPanel>>& panels() const { return m_panels; }
    // The action whose cursor shows; none for the normal pointer.
    std::optional<CatClickAction> cursorShown() const { return m_cursorShown; }
    int menusOpen() const { return m_menusOpen; }

    void setHerd(CatHerdActions* herd) { m_services.herd = herd; }

    // For the windows.
    CatHerdActions* herd() const { return m_services.herd; }
    std::vector<Cat*> catsOut() const;
    // What the windows show: the cats out and those home whose fade still shows.
    std::vector<Cat*> catsShown() const;
    OwnWindow* ownWindow() const { return m_services.ownWindow; }
    // Puts a window over every ordinary one, but under the pop-ups shown now and our windows
    // that stand above the cats.
    void stackUnderPopups(QWindow* window) const;
    // One of our windows that stand above the cats was shown: every window goes back under it.
    void restack() const;
    // Whether the window system's window is one of ours that stand above the cats.
    bool standsAbove(quint64 id) const;
    double now() const { return m_services.now(); }
    // Between Qt's global coordinates and screen points.
    ScreenSpace space() const;
    // A menu of ours opens or closes: the pointer shows no action meanwhile.
    void menuShown();
    void menuHidden();
    // The pointer's place in screen points.
    QPointF pointerPoint() const;
    // The pointer came into one of the windows: it is asked where it is, and the windows and
    // the herd hear of it as of a move.
    void pointerArrived();

private:
    std::vector<QRect> screenRects() const;
    // The same, into `rects`, whose room is used again.
    void screenRectsInto(std::vector<QRect>& rects) const;
    void watch();
    void closeNow();
    void showCursor(std::optional<CatClickAction> action);
    bool pointerBusy() const;
    bool catWindowIsOnTop(QPointF at) const;

    Services m_services;
    mutable std::vector<std::shared_ptr<CatFieldPanel>> m_panels;
    // Room for the screens that `field` reads, asked for every sample of every walk planned.
    mutable std::vector<QRect> m_screensRoom;
    QTimer m_closing;
    bool m_watching = false;
    bool m_reportsMoves = false;
    std::vector<QMetaObject::Connection> m_screenWatch;
    QTimer m_screensSettle;
    int m_menusOpen = 0;
    std::optional<CatClickAction> m_cursorShown;
};

} // namespace purrlot
