/*
 * Turns the model's sessions into tiles on a grid and keeps them in step with it. Changes in the
 * model, the window controller, the bounce count and the desktop's motion setting reach the screen
 * through scheduleRender(), which folds them into one queued render(). That pass rebuilds the
 * layout, makes, updates or deletes tile views, and starts a glide for a tile whose place changed;
 * the shared clock then drives advanceGlides(). The hold object decides which order and
 * transparency are drawn, so the model may move on while the board stands still. Call appear() and
 * watchCover() once the board is in its panel, since both look for it there.
 */
#include "app/board/PurrlotWindow.h"

#include "app/board/CatAnchors.h"
#include "app/board/PurrlotPanel.h"
#include "app/board/PurrlotWindowController.h"
#include "app/board/ResizeHandles.h"
#include "app/board/TilePaint.h"
#include "app/board/TileView.h"
#include "app/cats/CatNags.h"
#include "app/shell/AnimationClock.h"
#include "app/shell/SettingsWatch.h"
#include "core/base/PurrlotLog.h"
#include "core/base/Settings.h"
#include "core/board/BoardGrid.h"
#include "core/board/BoardSettings.h"
#include "core/board/EmptyBoardLook.h"
#include "core/board/TileTexts.h"
#include "core/model/PurrlotModel.h"
#include "core/system/SystemServices.h"
#include "core/system/WindowCover.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <ranges>

namespace purrlot {

// Only wires things up: the model is not started here, and the first render waits for appear() or
// an earlier signal.
PurrlotWindow::PurrlotWindow(PurrlotModel& model, PurrlotWindowController& controller,
                             SettingsWatch& settings, AnimationClock& clock,
                             const PowerState* power, QWidget* parent)
    : QWidget(parent), m_model(model), m_controller(controller), m_settings(settings),
      m_clock(clock), m_power(power)
{
    setMouseTracking(false);
    // Cached so that settingChanged() can tell a new value from a signal that repeats the old one.
    m_bounceCount = m_settings.settings().get(BoardSettings::bounceCount);
    m_leaving.setSingleShot(true);
    // BoardHold counts in seconds and QTimer in whole milliseconds, hence the factor and the cast.
    m_leaving.setInterval(int(BoardHold::leaveDelay * 1000));
    connect(&m_leaving, &QTimer::timeout, this, [this] {
        // The hold gets the slots as they are at the end of the delay, not as they were when the
        // pointer left.
        m_hold.setPointerOver(false, currentSlots());
        scheduleRender();
    });

    // Started by renameEnded() and stopped by startRename(), so the wait after one rename cannot
    // run out during the next.
    m_newNameHold.setSingleShot(true);
    m_newNameHold.setInterval(int(BoardHold::newNameHold * 1000));
    connect(&m_newNameHold, &QTimer::timeout, this, [this] {
        PurrlotLog::note(m_hold.newNameShown());
        scheduleRender();
    });

    // The loop deduces a single pointer type for the whole list, so it compiles only while these
    // signals share one signature; a signal with other parameters needs a connect of its own.
    for (auto signal : {&PurrlotModel::sessionsChanged, &PurrlotModel::needsAttentionChanged,
                        &PurrlotModel::nicknamesChanged, &PurrlotModel::pinsChanged,
                        &PurrlotModel::highlightsChanged, &PurrlotModel::collidingTitlesChanged,
                        &PurrlotModel::emptyBoardChanged})
        connect(&m_model, signal, this, &PurrlotWindow::scheduleRender);
    // An edit the user made shows at once, even on a held board, and is then held.
    connect(&m_model, &PurrlotModel::arrangementEditsChanged, this, [this] {
        // render() takes its order from the hold, not straight from the model, so the hold must
        // take over the edited slots for the edit to be drawn.
        m_hold.adopt(currentSlots());
        scheduleRender();
    });
    for (auto signal :
         {&PurrlotWindowController::columnsChanged, &PurrlotWindowController::scaleChanged,
          &PurrlotWindowController::isMovingChanged, &PurrlotWindowController::isResizingChanged})
        connect(&m_controller, signal, this, &PurrlotWindow::scheduleRender);
    // The window shows the new backdrop itself; the tiles are laid out again with it.
    connect(&m_controller, &PurrlotWindowController::transparencyChanged, this, [this] {
        // A negative value means none shown yet: the next render records the new transparency for
        // the tiles without asking the panel for a fade on top of its own change.
        m_shownTransparency = -1;
        scheduleRender();
    });
    connect(&m_settings, &SettingsWatch::changed, this, &PurrlotWindow::settingChanged);

    // resizeEvent() and render() use the handles unchecked, and render() and paintEvent() the
    // stage, so both are made before an event or a queued render can arrive.
    m_handles = new ResizeHandles(m_controller, this);
    m_stage = new TileStage(*this, m_clock);
}

PurrlotWindow::~PurrlotWindow()
{
    // While tiles glide the clock holds a callback that captures `this`, so it has to be withdrawn
    // before the board is gone.
    m_clock.remove(this);
    // A board that never appeared did not start the model, so it does not stop it either.
    if (m_appeared)
        m_model.stop();
}

void PurrlotWindow::appear()
{
    if (m_appeared)
        return;
    m_appeared = true;
    // Comes before the first render, which reads columns, scale and transparency from the
    // controller.
    m_controller.adoptSettings();
    // The model is still there when the board is destroyed, so its test captures a guarded pointer
    // and answers false from then on.
    QPointer<PurrlotWindow> self(this);
    m_model.setIsBeingWatched([self] {
        if (!self)
            return false;
        const QWidget* board = self->window();
        // All of these must hold at once. The native window is tested for null before its exposure
        // is asked, as a widget has none until it is created.
        return QGuiApplication::applicationState() == Qt::ApplicationActive && board->isVisible() &&
               !board->isMinimized() && board->windowHandle() && board->windowHandle()->isExposed();
    });
    m_model.start();
    // Nothing moves while the board cannot be seen.
    if (PurrlotPanel* board = panel()) {
        connect(board, &PurrlotPanel::exposureChanged, &m_clock, &AnimationClock::setExposed);
        // A board kept to the tray is never shown, so no Hide or Expose would say so.
        const QWindow* handle = board->windowHandle();
        // No native window counts as not exposed.
        m_clock.setExposed(handle && handle->isExposed());
    }
    // Rendered at once, not queued, so that m_slotCount is up to date for the next line.
    renderNow();
    // render() reports the count only when it changes, and m_slotCount starts at 1. A board with
    // one slot or none would therefore never be reported without this call.
    m_controller.setTileCount(m_slotCount);
}

void PurrlotWindow::watchCover(WindowCover& cover)
{
    m_cover = &cover;
    // The connection alone would miss a window that is already exposed, so the present state is
    // passed on by hand right after it.
    if (PurrlotPanel* board = panel()) {
        connect(board, &PurrlotPanel::exposureChanged, this, &PurrlotWindow::exposureChanged);
        exposureChanged(board->windowHandle() && board->windowHandle()->isExposed());
    }
}

void PurrlotWindow::exposureChanged(bool exposed)
{
    if (!m_cover)
        return;
    const QWindow* handle = panel() ? panel()->windowHandle() : nullptr;
    if (!exposed || !handle) {
        // Whatever covered the board before it was hidden, it shows uncovered until told.
        coverChanged(false);
        return;
    }
    // A native window made anew has lost what was asked of the old one.
    if (handle->winId() == m_coverWindow)
        return;
    // The id is kept when the board is hidden, so showing the same native window again adds no
    // second watch.
    m_coverWindow = handle->winId();
    // What was last reported concerned the old window, so the new one starts as uncovered.
    coverChanged(false);
    QPointer<PurrlotWindow> self(this);
    m_cover->watch(panel()->windowHandle(), [self](bool covered) {
        if (self)
            self->coverChanged(covered);
    });
}

void PurrlotWindow::coverChanged(bool covered)
{
    // The clock holds the covered state and the board keeps no copy, so the two cannot disagree.
    if (m_clock.isCovered() == covered)
        return;
    m_clock.setCovered(covered);
    // Nor is anything painted that no one could see; the first pixel uncovered paints the
    // whole board anew, before the window system asks for it.
    if (QWidget* board = window())
        board->setUpdatesEnabled(!covered);
}

// Null until the board sits in a panel: for a widget without a parent, window() is the widget
// itself and the cast fails.
PurrlotPanel* PurrlotWindow::panel() const
{
    return qobject_cast<PurrlotPanel*>(window());
}

void PurrlotWindow::settingChanged(const QString& key)
{
    // The window controller applies the board's geometry, level and backdrop.
    if (key != BoardSettings::bounceCount.key)
        return;
    const qint64 bounceCount = m_settings.settings().get(BoardSettings::bounceCount);
    if (bounceCount == m_bounceCount)
        return;
    m_bounceCount = bounceCount;
    scheduleRender();
}

// An empty slot keeps its entry, so positions match the model's: a board of a, an empty slot and b
// gives three entries, the middle one without a value.
SlotIds PurrlotWindow::currentSlots() const
{
    SlotIds ids;
    for (const std::optional<TrackedSession>& slot : m_model.board())
        ids.push_back(slot ? std::optional<QString>(slot->id()) : std::nullopt);
    return ids;
}

// Without a power source or an accessibility display the matching flag stays false.
TileEnvironment PurrlotWindow::environment() const
{
    TileEnvironment environment;
    environment.lowPower = m_power && m_power->isLowPowerMode();
    environment.reduceMotion = m_display && m_display->shouldReduceMotion();
    return environment;
}

void PurrlotWindow::setAccessibilityDisplay(AccessibilityDisplay* display)
{
    // The old subscription goes before the pointer changes. Passing null leaves the board
    // unsubscribed, and environment() then reports no reduced motion.
    m_displayWatch.reset();
    m_display = display;
    if (m_display)
        m_displayWatch = m_display->subscribe([this] { scheduleRender(); });
    scheduleRender();
}

// Reads the layout of the last render, so render() has to replace m_layout before it asks for
// targets.
QPointF PurrlotWindow::slotOrigin(qint64 slot) const
{
    return QPointF(BoardGrid::margin, BoardGrid::margin) + m_layout.origin(slot);
}

// Several signals in one turn of the event loop cost one render: the first sets the flag and
// queues the call, the rest return here.
void PurrlotWindow::scheduleRender()
{
    if (m_renderPending)
        return;
    m_renderPending = true;
    QMetaObject::invokeMethod(this, &PurrlotWindow::render, Qt::QueuedConnection);
}

// Does not withdraw a render already queued; that one still runs later, from the state it finds
// then.
void PurrlotWindow::renderNow()
{
    render();
}

// The order of the steps matters: the layout comes before the targets, a dead drag is dropped
// before transparency and order are worked out from it, and tiles are updated before leftover ones
// are deleted.
void PurrlotWindow::render()
{
    // Cleared first, so a change that arrives during this pass queues another one instead of being
    // lost.
    m_renderPending = false;
    const std::vector<std::optional<TrackedSession>> slots = m_model.board();
    SlotIds current;
    for (const auto& slot : slots)
        current.push_back(slot ? std::optional<QString>(slot->id()) : std::nullopt);
    // An empty board still counts as one slot for the controller, while the layout below gets the
    // true number, which may be 0.
    const qint64 slotCount = std::max<qint64>(qint64(slots.size()), 1);
    if (slotCount != m_slotCount) {
        m_slotCount = slotCount;
        // Before appear() the count is only remembered; appear() hands it over itself.
        if (m_appeared)
            m_controller.setTileCount(slotCount);
    }
    const qint64 columns = std::max<qint64>(m_controller.columns(), 1);
    m_layout = BoardLayout(qsizetype(slots.size()), columns, m_controller.scale());

    // A drag ends when its session leaves the board.
    if (m_press && std::none_of(m_model.sessions().begin(), m_model.sessions().end(),
                                [this](const TrackedSession& item) {
                                    return item.session.providerID == m_press->providerID &&
                                           item.id() == m_press->id;
                                })) {
        // Both go together, as the transparency, the order and the placements below are worked out
        // from m_dragging.
        m_press.reset();
        m_dragging.reset();
    }

    const double shown =
        m_hold.shownTransparency(m_controller.transparency(), m_controller.isResizing(),
                                 m_controller.isMoving(), m_dragging.has_value());
    if (shown != m_shownTransparency) {
        const bool first = m_shownTransparency < 0;
        m_shownTransparency = shown;
        if (PurrlotPanel* board = panel(); board && !first)
            board->applyTransparency(shown, BoardHold::fadeDuration);
    }

    // Kept as a member because drawnSlot() answers from it between renders.
    m_displayIndex = BoardOrder::displayIndex(m_hold.order(current), m_dragging);
    const QHash<QString, qint64>& displayIndex = m_displayIndex;
    const TileEnvironment env = environment();
    // Hashed: every session of the board goes in at every render, whose names share long
    // beginnings that an ordered set compares again and again.
    QSet<QString> shownIDs;
    shownIDs.reserve(qsizetype(m_model.sessions().size()));
    bool moved = false;
    for (const TrackedSession& item : m_model.sessions()) {
        const QString& id = item.id();
        // A session without a place in the drawn order is left out of shownIDs, so a tile it still
        // has is deleted further down.
        if (!displayIndex.contains(id))
            continue;
        shownIDs.insert(id);
        TileView::Inputs inputs;
        inputs.item = item;
        inputs.scale = m_controller.scale();
        inputs.transparency = m_shownTransparency;
        inputs.bouncing = m_model.needsAttention().contains(id);
        inputs.bounceCount = m_bounceCount;
        inputs.name = m_model.displayName(item.session);
        // Looks up the title as displayed, so the name must be filled in first.
        inputs.showsTag = m_model.collidingTitles().contains(inputs.name.title);
        inputs.isPinned = m_model.pins().isPinned(item.session);
        inputs.isHighlighted = m_model.highlights().contains(item.session);
        inputs.isRenaming = m_renaming == id;
        inputs.catOut = m_catsOut.contains(id);
        // The offset stays null for the other tiles; the test for a drop below relies on that.
        if (m_dragging && m_dragging->id == id)
            inputs.dragOffset = m_dragging->offset;

        // A changed motion key is what starts a glide. A target that shifts under an unchanged key
        // is applied at once, or becomes the new end of a glide under way.
        const BoardOrder::Placement placement = BoardOrder::placement(id, displayIndex, m_dragging);
        const QPointF target = slotOrigin(placement.slot);
        auto found = m_tiles.find(id);
        if (found == m_tiles.end()) {
            auto* view = new TileView(m_clock, inputs, env, this);
            // A new tile has nowhere to come from, so it is put straight in its place.
            view->placeAt(target);
            connect(view, &TileView::moved, this, &PurrlotWindow::tileRectsChanged);
            connect(view, &TileView::renameEnded, this, &PurrlotWindow::renameEnded);
            // The session is read from the view when the signal arrives, so the rename goes to the
            // one last rendered, not the one the tile was built with.
            connect(view, &TileView::renamed, this, [this, view](const CustomName& name) {
                m_model.rename(view->inputs().item.session, name);
            });
            view->setStage(m_stage);
            m_tiles.emplace(id, view);
            if (m_anchors)
                m_anchors->add(id, view);
            // Recorded now, or the next render would take the tile's first place for a change and
            // start a glide.
            m_motionKeys[id] = placement.motionKey;
            moved = true;
            continue;
        }
        TileView* view = found->second;
        // Repeated at each render, so anchors that were set after a tile was built still learn of
        // it.
        if (m_anchors)
            m_anchors->add(id, view);
        // The old offset and the card's drawn position must both be read before setInputs()
        // replaces them.
        const bool dropped = !view->inputs().dragOffset.isNull() && inputs.dragOffset.isNull();
        const QPointF drawnBefore = view->cardRect().topLeft();
        // The desktop's setting first: a session that starts waiting in this very render hops
        // only when motion is not to be reduced.
        view->setEnvironment(env);
        view->setInputs(inputs);
        if (dropped) {
            // A dropped tile leaves from where the user let it go, not from where it was lifted.
            m_motionKeys[id] = placement.motionKey;
            // The difference is how far the card jumped when the offset went. A tile placed at x
            // 100 whose card was drawn 30 further right starts its glide at x 130.
            const QPointF from = view->placedAt() + (drawnBefore - view->cardRect().topLeft());
            m_glides[id] = Glide{from, target, m_clock.now()};
            // Placed there now, or the card would show at its old place until the clock's next
            // tick.
            view->placeAt(from, true);
            moved = true;
        } else if (m_motionKeys[id] != placement.motionKey) {
            // A new place: glide there from wherever the tile is now.
            m_motionKeys[id] = placement.motionKey;
            // Replaces a glide already under way: the time starts again from 0 and from where the
            // tile stands.
            m_glides[id] = Glide{view->placedAt(), target, m_clock.now()};
            moved = true;
        } else if (auto glide = m_glides.find(id); glide != m_glides.end()) {
            // Only the end moves; start point and time stay, so the motion is not restarted.
            glide->second.to = target;
        } else if (view->placedAt() != target) {
            view->placeAt(target);
            moved = true;
        }
    }
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (shownIDs.contains(it->first)) {
            ++it;
            continue;
        }
        // A rename cannot outlive its tile. Ending it here also releases the hold, which would
        // otherwise wait for a view that is gone.
        if (m_renaming == it->first)
            renameEnded();
        m_motionKeys.erase(it->first);
        // advanceGlides() looks tiles up with at(), which throws on a missing id, so a glide must
        // go with its tile.
        m_glides.erase(it->first);
        // The stage paints the tiles into the board, so it is told of the vacated area while the
        // view still exists to give it.
        m_stage->dirty(it->second->geometry());
        delete it->second;
        it = m_tiles.erase(it);
        moved = true;
    }
    // One registration serves all the glides; advanceGlides() gives it up when the last has ended.
    if (!m_glides.empty() && !m_clock.has(this))
        m_clock.add(
            this, [this](double now) { advanceGlides(now); }, AnimationClock::Pace::smooth);
    m_handles->place(size());

    // The empty board explains itself.
    std::optional<QString> title;
    QString detail;
    // Goes by the sessions, not the slots.
    if (m_model.sessions().empty()) {
        title = m_model.emptyBoard().title();
        detail = m_model.emptyBoard().detail();
    }
    // With nothing to arrange the columns bar would stand by the words like a stray scroll
    // bar; the scale grip still sizes the empty slot.
    m_handles->edge()->setVisible(!title);
    // Compared first, so the phrases are broken and the board repainted only when the words
    // change.
    if (title != m_emptyTitle || detail != m_emptyDetail) {
        m_emptyTitle = title;
        m_emptyDetail = detail;
        m_emptyPhrases = title ? m_model.emptyBoard().detailByPhrase() : QString();
        update();
    }
    // Sent once for the whole pass, however many tiles were placed, set gliding or removed.
    if (moved)
        Q_EMIT tileRectsChanged();
}

// Each position follows from the time since the glide began, not from the last frame, so a late
// tick does not slow the motion down.
void PurrlotWindow::advanceGlides(double now)
{
    const Spring spring = BoardOrder::glide();
    const double settle = spring.settlingTime();
    for (auto it = m_glides.begin(); it != m_glides.end();) {
        const Glide& glide = it->second;
        const double t = now - glide.start;
        TileView* view = m_tiles.at(it->first);
        // Once the spring counts as settled the tile is put exactly on its target, which removes
        // any small remainder.
        if (t >= settle) {
            view->placeAt(glide.to);
            it = m_glides.erase(it);
            continue;
        }
        view->placeAt(QPointF(spring.position(glide.from.x(), glide.to.x(), t),
                              spring.position(glide.from.y(), glide.to.y(), t)),
                      true);
        ++it;
    }
    if (m_glides.empty())
        m_clock.remove(this);
}

TileView* PurrlotWindow::tile(const QString& sessionID) const
{
    const auto found = m_tiles.find(sessionID);
    return found == m_tiles.end() ? nullptr : found->second;
}

// Gives the drawn card, not the whole tile widget, in screen coordinates rounded to whole pixels.
std::optional<QRect> PurrlotWindow::tileRect(const QString& sessionID) const
{
    const TileView* view = tile(sessionID);
    if (!view)
        return std::nullopt;
    const QRectF card = view->cardRect();
    return QRect(mapToGlobal(card.topLeft().toPoint()), card.size().toSize());
}

QHash<QString, QRect> PurrlotWindow::tileRects() const
{
    QHash<QString, QRect> rects;
    for (const auto& [id, view] : m_tiles) {
        if (const std::optional<QRect> rect = tileRect(id))
            rects.insert(id, *rect);
    }
    return rects;
}

// Qt lists child widgets from the bottom of the stack to the top, hence the walk in reverse. A
// tile that does not take the pointer is passed over, so one beneath it can be found.
TileView* PurrlotWindow::tileAt(const QPointF& point) const
{
    // The topmost tile wins where a lifted or hopping tile overlaps another.
    for (QObject* child : std::views::reverse(children())) {
        auto* view = qobject_cast<TileView*>(child);
        if (view && view->takesPointer() && view->cardRect().contains(point))
            return view;
    }
    return nullptr;
}

QString PurrlotWindow::tooltipAt(const QPoint& point) const
{
    const TileView* view = tileAt(point);
    return view ? tileTooltip(view->inputs().item) : QString();
}

void PurrlotWindow::setCatsOut(const QSet<QString>& sessionIDs)
{
    if (sessionIDs == m_catsOut)
        return;
    m_catsOut = sessionIDs;
    scheduleRender();
}

// Returns a copy, so the result stays valid when the model's list changes.
std::optional<Session> PurrlotWindow::currentSession(const QString& providerID,
                                                     const QString& id) const
{
    for (const TrackedSession& item : m_model.sessions()) {
        if (item.session.providerID == providerID && item.session.id == id)
            return item.session;
    }
    return std::nullopt;
}

qint64 PurrlotWindow::drawnSlot(const QString& id) const
{
    // An id the last render gave no place also yields 0, which a caller cannot tell from a real
    // index of 0.
    return m_displayIndex.value(id, 0);
}

void PurrlotWindow::startRename(const QString& sessionID)
{
    if (!tile(sessionID) || m_renaming == sessionID)
        return;
    // Ending the earlier rename starts the new-name timer, so the stop below has to come after it.
    if (m_renaming)
        renameEnded();
    m_renaming = sessionID;
    m_newNameHold.stop();
    // The hold takes the slots before the render, which then draws the order it holds.
    PurrlotLog::note(m_hold.startRename(currentSlots()));
    renderNow();
}

void PurrlotWindow::renameEnded()
{
    // A rename can end through its tile, through a new rename or through the tile's removal;
    // whichever comes second finds nothing to do.
    if (!m_renaming)
        return;
    m_renaming.reset();
    PurrlotLog::note(m_hold.endRename());
    m_newNameHold.start();
    scheduleRender();
}

void PurrlotWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The rectangles are in screen coordinates, so a move of the board shifts them though no tile
    // moved within it.
    Q_EMIT tileRectsChanged();
}

void PurrlotWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_handles->place(size());
}

void PurrlotWindow::paintEvent(QPaintEvent* event)
{
    // Opaque on a panel without a compositor (see PurrlotPanel::setContent): the panel's
    // black is ours to paint.
    const bool opaque = testAttribute(Qt::WA_OpaquePaintEvent);
    if (!m_tiles.empty()) {
        // Kept in this block so that it is closed before the painter for the words opens; a widget
        // takes one active painter at a time.
        QPainter tiles(this);
        m_stage->paint(tiles, event->region(), opaque);
    } else if (opaque) {
        // With no tiles the stage is not called, so the black is filled in here.
        QPainter backdrop(this);
        PurrlotPanel::fillOpaque(backdrop, event->region());
    }
    if (!m_emptyTitle)
        return;
    using Look = EmptyBoardLook;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area =
        QRectF(rect()).adjusted(Look::inset, Look::inset, -Look::inset, -Look::inset);
    // Both lines shrink together, down to 0.4 of their size, until they fit.
    double factor = 1;
    QFont titleFont;
    QFont detailFont;
    QRectF titleBox;
    QRectF detailBox;
    // The size falls in steps of 0.05 from 1: 0.95, 0.9 and so on. At the minimum the loop ends
    // even if the words still do not fit.
    for (;;) {
        titleFont = TilePaint::font({Look::titleFont.size * factor, Look::titleFont.weight, false});
        detailFont =
            TilePaint::font({Look::detailFont.size * factor, Look::detailFont.weight, false});
        const QFontMetricsF titleMetrics(titleFont);
        const QFontMetricsF detailMetrics(detailFont);
        titleBox = titleMetrics.boundingRect(*m_emptyTitle);
        // The height of 1e6 is in effect no limit, so the box reports the full height of the
        // wrapped text.
        detailBox = detailMetrics.boundingRect(QRectF(0, 0, area.width(), 1e6),
                                               Qt::AlignHCenter | Qt::TextWordWrap, m_emptyPhrases);
        // Part of a line counts as a whole one: a height of 50 at a line spacing of 20 gives 3
        // lines, unless detailLines is lower.
        const double lines = std::min<double>(
            Look::detailLines, std::ceil(detailBox.height() / detailMetrics.lineSpacing()));
        // The box is now cut to the permitted lines and can no longer show that there are too
        // many, so the test below measures the text again without the cut.
        detailBox.setHeight(lines * detailMetrics.lineSpacing());
        // A phrase is never broken, so a long one makes its line wider than the board.
        const bool fits =
            titleBox.width() <= area.width() && detailBox.width() <= area.width() &&
            titleBox.height() + Look::spacing + detailBox.height() <= area.height() &&
            std::ceil(detailMetrics
                          .boundingRect(QRectF(0, 0, area.width(), 1e6),
                                        Qt::AlignHCenter | Qt::TextWordWrap, m_emptyPhrases)
                          .height() /
                      detailMetrics.lineSpacing()) <= Look::detailLines;
        if (fits || factor <= Look::minimumScale)
            break;
        // Keeps the last step from going below the minimum.
        factor = std::max(Look::minimumScale, factor - 0.05);
    }
    const double total = titleBox.height() + Look::spacing + detailBox.height();
    // Centres the block: 120 high in an area of 200 starts 40 down. A block taller than the area
    // starts at its top instead of above it.
    const double top = area.top() + std::max(0.0, (area.height() - total) / 2);
    const QColor colour = TilePaint::colour(Look::colour);
    TilePaint::paintLine(painter, *m_emptyTitle, titleFont, colour,
                         QRectF(area.left(), top, area.width(), titleBox.height()),
                         Qt::AlignHCenter | Qt::AlignVCenter);
    painter.setFont(detailFont);
    painter.setPen(colour);
    // Wraps with the same width, text and word-wrap flag as when measured, so the lines break
    // where the loop expected.
    painter.drawText(QRectF(area.left(), top + titleBox.height() + Look::spacing, area.width(),
                            detailBox.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_emptyPhrases);
}

} // namespace purrlot
