/*
 * Keeps one window per screen that cats visit, and tells those windows and the herd where the
 * pointer is. Asking for the field at a point finds the screen holding it and opens its window if
 * none is there; the first window also starts the watch on pointer and screens. Each pointer move
 * then decides which windows take clicks and which cursor they show. Closing goes through a delay
 * that a returning cat cancels, while a screen change drops the windows at once and lets the cats
 * that are out ask for new ones.
 */
#include "app/cats/CatFieldWindows.h"

#include "app/cats/CatFieldPanel.h"
#include "core/cats/Cat.h"
#include "core/cats/CatClickModifier.h"
#include "core/cats/CatHerdActions.h"
#include "core/system/OwnWindow.h"
#include "core/system/PointerWatch.h"
#include "platform/x11/ScreenSpace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace purrlot {

namespace {

// The platform's mouse-in-rectangle test with y up: the left and top edges belong to the
// rectangle, the right and bottom ones to its neighbours.
bool inRect(QPointF p, const QRectF& r)
{
    // QRectF's top() is its smallest y, which is the lower edge here: for y from 0 to 100, a point
    // at 100 is inside and one at 0 is not, so two screens stacked edge to edge never both claim
    // it.
    return p.x() >= r.left() && p.x() < r.right() && p.y() > r.top() && p.y() <= r.bottom();
}

} // namespace

CatFieldWindows::CatFieldWindows(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    m_closing.setSingleShot(true);
    m_closing.setTimerType(Qt::PreciseTimer);
    // Gives 600 ms. The herd is asked again when the time is up, so a cat that came out meanwhile
    // keeps the windows open.
    m_closing.setInterval(int(closeDelay * 1000));
    connect(&m_closing, &QTimer::timeout, this, [this] {
        if (catsOut().empty())
            closeNow();
    });
    // A screen change comes as several signals; the windows are remade once for all.
    m_screensSettle.setSingleShot(true);
    // Zero fires on the next turn of the event loop, and starting a running timer restarts it, so
    // a burst of signals ends in one rebuild.
    m_screensSettle.setInterval(0);
    connect(&m_screensSettle, &QTimer::timeout, this, &CatFieldWindows::screensChanged);
}

CatFieldWindows::~CatFieldWindows()
{
    // Also takes back the pointer callback, which holds `this`.
    closeNow();
}

std::vector<QRect> CatFieldWindows::screenRects() const
{
    std::vector<QRect> rects;
    screenRectsInto(rects);
    return rects;
}

void CatFieldWindows::screenRectsInto(std::vector<QRect>& rects) const
{
    if (m_services.screens) {
        rects = m_services.screens();
        return;
    }
    rects.clear();
    // The primary screen has to lead the list: space() and field() put the origin of screen points
    // at the first entry.
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        rects.push_back(primary->geometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            rects.push_back(screen->geometry());
    }
}

std::vector<Cat*> CatFieldWindows::catsOut() const
{
    return m_services.herd ? m_services.herd->catsOut() : std::vector<Cat*>();
}

std::vector<Cat*> CatFieldWindows::catsShown() const
{
    if (!m_services.herd)
        return {};
    std::vector<Cat*> cats = m_services.herd->catsFading();
    const std::vector<Cat*> out = m_services.herd->catsOut();
    cats.insert(cats.end(), out.begin(), out.end());
    return cats;
}

ScreenSpace CatFieldWindows::space() const
{
    const std::vector<QRect> screens = screenRects();
    return ScreenSpace(screens.empty() ? QRectF() : QRectF(screens.front()));
}

QPointF CatFieldWindows::pointerPoint() const
{
    return space().fromQt(QPointF(m_services.pointer->state().position));
}

void CatFieldWindows::pointerArrived()
{
    if (!m_services.pointer)
        return;
    m_services.pointer->refresh();
    updateClicks(pointerPoint());
    if (m_services.herd)
        m_services.herd->pointerMoved();
}

// Finds the window of the screen under `at`, or makes it; null when the point is on no screen. It
// is const for its callers, yet it may add to the mutable list of panels.
std::shared_ptr<CatField> CatFieldWindows::field(QPointF at) const
{
    // Nothing reads the list once a window is made and shown below, so a call made while it
    // shows may read into the same room.
    screenRectsInto(m_screensRoom);
    const std::vector<QRect>& screens = m_screensRoom;
    if (screens.empty())
        return nullptr;
    const ScreenSpace points(screens.front());
    for (const QRect& screen : screens) {
        const QRectF frame = points.fromQt(QRectF(screen));
        if (!inRect(at, frame))
            continue;
        for (const auto& panel : m_panels) {
            if (panel->screenRect() == screen)
                return panel;
        }
        auto* self = const_cast<CatFieldWindows*>(this);
        // Deleted through the event loop: a cat's walk may still hold a closed window.
        std::shared_ptr<CatFieldPanel> panel(new CatFieldPanel(*self, screen, frame.topLeft()),
                                             [](CatFieldPanel* p) { p->deleteLater(); });
        // Listed before it is shown, so a call for the same screen made while it shows finds this
        // window and makes no second one.
        m_panels.push_back(panel);
        panel->show();
        // Over every window, but under the menus and pop-ups already shown.
        stackUnderPopups(panel->windowHandle());
        self->watch();
        return panel;
    }
    return nullptr;
}

void CatFieldWindows::stackUnderPopups(QWindow* window) const
{
    if (m_services.ownWindow)
        m_services.ownWindow->stackUnderPopups(window, m_services.above ? m_services.above()
                                                                        : std::vector<QWindow*>());
}

void CatFieldWindows::restack() const
{
    for (const auto& panel : m_panels)
        stackUnderPopups(panel->windowHandle());
}

bool CatFieldWindows::standsAbove(quint64 id) const
{
    if (!m_services.above || id == 0)
        return false;
    const std::vector<QWindow*> above = m_services.above();
    return std::any_of(above.begin(), above.end(), [id](const QWindow* window) {
        return window && quint64(window->winId()) == id;
    });
}

void CatFieldWindows::watch()
{
    if (m_watching)
        return;
    m_watching = true;
    if (m_services.pointer) {
        // Without a pointer service m_reportsMoves stays false, and that is what
        // reportsPointerMoves() answers.
        m_reportsMoves = m_services.pointer->watch([this] {
            updateClicks(pointerPoint());
            if (m_services.herd)
                m_services.herd->pointerMoved();
        });
    }
    // Whoever supplies the screens has to call screensChanged() too, since Qt's signals are not
    // followed then.
    if (!m_services.screens) {
        auto settle = [this] { m_screensSettle.start(); };
        m_screenWatch.push_back(connect(qGuiApp, &QGuiApplication::screenAdded, this, settle));
        m_screenWatch.push_back(connect(qGuiApp, &QGuiApplication::screenRemoved, this, settle));
        m_screenWatch.push_back(
            connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, settle));
        for (QScreen* screen : QGuiApplication::screens())
            m_screenWatch.push_back(connect(screen, &QScreen::geometryChanged, this, settle));
    }
}

// Every panel is told, even after a hit, so the one the pointer has just left lets clicks through
// again.
void CatFieldWindows::updateClicks(QPointF pointer)
{
    bool hit = false;
    for (const auto& panel : m_panels) {
        const QRectF frame(panel->origin(), QSizeF(panel->screenRect().size()));
        const bool over = inRect(pointer, frame) && panel->cat(pointer - panel->origin());
        panel->setClickable(over);
        hit = hit || over;
    }
    if (!hit) {
        showCursor(std::nullopt);
        return;
    }
    // The window system is asked last, and only when an action would otherwise show.
    if (!pointerBusy()) {
        const PointerWatch::State held = m_services.pointer->state();
        const std::optional<CatClickModifier> modifier =
            CatClickModifiers::held(held.ctrl, held.alt, held.super);
        // A cat under another program's menu or pop-up shows no action: the click is the
        // pop-up's.
        if (modifier && m_services.settings && catWindowIsOnTop(pointer)) {
            showCursor(CatClickModifiers::action(*modifier, *m_services.settings));
            return;
        }
    }
    showCursor(std::nullopt);
}

void CatFieldWindows::ticked()
{
    for (const auto& panel : m_panels)
        panel->frameInStep();
}

bool CatFieldWindows::catWindowIsOnTop(QPointF at) const
{
    // Without a window service the cat's window counts as being in front.
    return !m_services.ownWindow || m_services.ownWindow->frontIsOurs(space().toQt(at).toPoint());
}

bool CatFieldWindows::pointerBusy() const
{
    return m_services.pointer->state().buttonDown || m_menusOpen > 0 ||
           QApplication::activePopupWidget() != nullptr;
}

void CatFieldWindows::showCursor(std::optional<CatClickAction> action)
{
    // This runs on each pointer move, so the panels hear only of changes.
    if (action == m_cursorShown)
        return;
    m_cursorShown = action;
    for (const auto& panel : m_panels)
        panel->showCursor(action);
}

void CatFieldWindows::closeAll()
{
    // Calling again starts the delay over: a second call after 0.4 s closes the windows 1 s after
    // the first.
    m_closing.start();
}

void CatFieldWindows::closeNow()
{
    m_closing.stop();
    // Has to come before the list is emptied, as the panels in it are the ones told.
    showCursor(std::nullopt);
    for (const auto& panel : m_panels)
        panel->close();
    m_panels.clear();
    if (m_watching && m_services.pointer)
        m_services.pointer->watch({});
    m_reportsMoves = false;
    // With the connections gone and m_watching false, the next window made by field() sets up the
    // whole watch afresh.
    for (const QMetaObject::Connection& connection : m_screenWatch)
        disconnect(connection);
    m_screenWatch.clear();
    m_watching = false;
    m_menusOpen = 0;
}

void CatFieldWindows::screensChanged()
{
    // The old windows leave the list before any cat is placed; otherwise field() could hand one
    // back for a screen whose geometry did not change.
    for (const auto& panel : m_panels)
        panel->close();
    m_panels.clear();
    // A screen that came along is watched too.
    if (m_watching && !m_services.screens) {
        // watch() connects every screen again, so the old connections go first or each signal
        // would arrive twice.
        for (const QMetaObject::Connection& connection : m_screenWatch)
            disconnect(connection);
        m_screenWatch.clear();
        m_watching = false;
        watch();
    }
    for (Cat* cat : catsOut()) {
        // A walk laid out over the old screens ends where it had got to; the cat then finds
        // the window of the new layout, and the seating decides where it goes from there.
        cat->stopPlan();
        cat->place();
    }
}

void CatFieldWindows::menuShown()
{
    ++m_menusOpen;
    showCursor(std::nullopt);
}

void CatFieldWindows::menuHidden()
{
    // Stops at zero because closeNow() may have reset the count while a menu was still open.
    m_menusOpen = std::max(0, m_menusOpen - 1);
}

} // namespace purrlot
