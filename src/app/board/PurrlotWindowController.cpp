#include "app/board/PurrlotWindowController.h"

#include "core/base/PurrlotLog.h"
#include "core/base/Settings.h"
#include "core/board/BoardGrid.h"
#include "core/board/BoardSettings.h"
#include "core/system/OwnWindow.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace purrlot {

PurrlotWindowController::~PurrlotWindowController()
{
    // A move that had not come to rest yet is still the user's.
    storePosition();
}

PurrlotWindowController::PurrlotWindowController(Settings& settings, OwnWindow& ownWindow,
                                                 QObject* parent)
    : QObject(parent), m_settings(settings), m_ownWindow(ownWindow),
      m_transparency(settings.get(BoardSettings::backdropTransparency))
{
    connect(&m_settings, &Settings::changed, this, &PurrlotWindowController::settingChanged);
    m_settling.setSingleShot(true);
    m_settling.setInterval(int(BoardGrid::settleDelay * 1000));
    connect(&m_settling, &QTimer::timeout, this, [this] {
        m_isMoving = false;
        Q_EMIT isMovingChanged();
        storePosition();
    });
    m_screens = [] {
        std::vector<QRectF> frames;
        for (QScreen* screen : QGuiApplication::screens())
            frames.push_back(QRectF(screen->availableGeometry()));
        return frames;
    };
}

QSizeF PurrlotWindowController::contentSize(qint64 columns, qint64 rows,
                                            std::optional<double> scale) const
{
    return BoardGrid::contentSize(columns, rows, scale.value_or(m_geometry.scale()));
}

void PurrlotWindowController::change(const std::function<void()>& edit)
{
    const BoardGeometry before = m_geometry;
    m_geometry.setScreenWidth(screenWidth());
    edit();
    const BoardGeometry& after = m_geometry;
    if (before.scale() != after.scale())
        Q_EMIT scaleChanged();
    if (before.tileCount() != after.tileCount())
        Q_EMIT tileCountChanged();
    if (before.preferredColumns() != after.preferredColumns())
        Q_EMIT preferredColumnsChanged();
    if (before.singleRow() != after.singleRow())
        Q_EMIT singleRowChanged();
    if (before.columns() != after.columns())
        Q_EMIT columnsChanged();
    if (before.isResizing() != after.isResizing())
        Q_EMIT isResizingChanged();
    if (before.columns() != after.columns() || before.scale() != after.scale() ||
        before.rows() != after.rows())
        fit();
    if (m_adopted)
        storeGeometry(before);
}

namespace {

// Whether the stored value already is `value`, so that writing it would tell nothing new.
template <typename T>
bool holds(const Settings& settings, const Setting<T>& setting, const T& value)
{
    return settings.value(setting.key) == QVariant::fromValue(value);
}

} // namespace

void PurrlotWindowController::storeGeometry(const BoardGeometry& before)
{
    const BoardGeometry& after = m_geometry;
    if (before.preferredColumns() != after.preferredColumns() &&
        !holds(m_settings, BoardSettings::columns, after.preferredColumns()))
        m_settings.set(BoardSettings::columns, after.preferredColumns());
    if (before.singleRow() != after.singleRow() &&
        !holds(m_settings, BoardSettings::singleRow, after.singleRow()))
        m_settings.set(BoardSettings::singleRow, after.singleRow());
    // A corner drag changes the scale at every step: it is stored once, when the drag ends.
    const bool scaleSettled = before.scale() != after.scale() || before.isResizing();
    if (scaleSettled && !after.isResizing() &&
        !holds(m_settings, BoardSettings::scale, after.scale()))
        m_settings.set(BoardSettings::scale, after.scale());
}

void PurrlotWindowController::settingChanged(const QString& key)
{
    if (key == BoardSettings::scale.key) {
        const double scale = m_settings.get(BoardSettings::scale);
        change([&] { m_geometry.setScale(scale); });
    } else if (key == BoardSettings::columns.key) {
        const qint64 columns = std::max<qint64>(m_settings.get(BoardSettings::columns), 1);
        change([&] {
            m_geometry.setPreferredColumns(columns);
            m_geometry.applyColumns();
        });
    } else if (key == BoardSettings::singleRow.key) {
        const bool on = m_settings.get(BoardSettings::singleRow);
        change([&] { m_geometry.setSingleRow(on); });
    } else if (key == BoardSettings::alwaysOnTop.key) {
        // The level belongs to the window: without one there is nothing to apply, and
        // adoptSettings() reads it when the board shows.
        if (m_window)
            setAlwaysOnTop(m_settings.get(BoardSettings::alwaysOnTop));
    } else if (key == BoardSettings::backdropTransparency.key) {
        const double transparency = m_settings.get(BoardSettings::backdropTransparency);
        if (transparency != m_transparency) {
            m_transparency = transparency;
            Q_EMIT transparencyChanged();
        }
    }
}

double PurrlotWindowController::scaledBy(double factor) const
{
    BoardGeometry scaled = m_geometry;
    scaled.adjustScale(factor);
    return scaled.scale();
}

BoardGeometry PurrlotWindowController::nudgedBy(qint64 step) const
{
    BoardGeometry nudged = m_geometry;
    nudged.nudgeColumns(step);
    return nudged;
}

void PurrlotWindowController::setColumns(qint64 columns)
{
    change([&] { m_geometry.setColumns(columns); });
}
void PurrlotWindowController::setScale(double scale)
{
    // Every caller (the menus, the settings slider, the stored value) gets the board's limits.
    const double clamped = BoardGrid::clampScale(scale);
    change([&] { m_geometry.setScale(clamped); });
}
void PurrlotWindowController::setTileCount(qint64 count)
{
    change([&] { m_geometry.setTileCount(count); });
}
void PurrlotWindowController::setSingleRow(bool on)
{
    change([&] { m_geometry.setSingleRow(on); });
}
void PurrlotWindowController::setPreferredColumns(qint64 columns)
{
    change([&] { m_geometry.setPreferredColumns(columns); });
}
void PurrlotWindowController::adoptSettings()
{
    m_adopted = true;
    const double scale = m_settings.get(BoardSettings::scale);
    const qint64 columns = m_settings.get(BoardSettings::columns);
    const bool singleRow = m_settings.get(BoardSettings::singleRow);
    change([&] { m_geometry.adoptSettings(scale, columns, singleRow); });
    setAlwaysOnTop(m_settings.get(BoardSettings::alwaysOnTop));
}
void PurrlotWindowController::applyColumns()
{
    change([&] { m_geometry.applyColumns(); });
}
void PurrlotWindowController::nudgeColumns(qint64 step)
{
    change([&] { m_geometry.nudgeColumns(step); });
}
void PurrlotWindowController::adjustScale(double factor)
{
    change([&] { m_geometry.adjustScale(factor); });
}
void PurrlotWindowController::beginHandleDragIfNeeded()
{
    change([&] { m_geometry.beginHandleDragIfNeeded(); });
}
void PurrlotWindowController::dragHandle(Handle handle, const QSizeF& moved)
{
    change([&] { m_geometry.dragHandle(handle, moved); });
}
void PurrlotWindowController::endHandleDrag()
{
    change([&] { m_geometry.endHandleDrag(); });
}

void PurrlotWindowController::setAlwaysOnTop(bool on)
{
    const bool changed = on != m_alwaysOnTop;
    m_alwaysOnTop = on;
    applyLevel();
    if (changed)
        Q_EMIT alwaysOnTopChanged();
}

void PurrlotWindowController::applyLevel()
{
    bool above = false;
    bool sticky = false;
    if (m_window) {
        QWindow* handle = m_window->windowHandle();
        if (!handle) {
            m_window->winId();
            handle = m_window->windowHandle();
        }
        m_ownWindow.setKeptAbove(handle, m_alwaysOnTop);
        // A floating board follows the user to every desktop; a normal one stays on its own.
        m_ownWindow.setOnEveryDesktop(handle, m_alwaysOnTop);
        above = m_alwaysOnTop;
        sticky = m_alwaysOnTop;
    }
    PurrlotLog::note(QStringLiteral("always on top: ") +
                     (m_alwaysOnTop ? QStringLiteral("true") : QStringLiteral("false")) +
                     QStringLiteral(" → level ") +
                     (m_window ? QString::number(above ? 3 : 0) : QStringLiteral("-1")) +
                     QStringLiteral(" spaces ") +
                     (m_window ? QString::number(sticky ? 273 : 258) : QStringLiteral("0")));
}

void PurrlotWindowController::attach(QWidget* window)
{
    if (!window || window == m_window)
        return;
    m_window = window;
    PurrlotLog::note(QStringLiteral("attach ") + BoardGrid::formatRect(QRectF(window->geometry())) +
                     QStringLiteral(" style ") + QString::number(int(window->windowFlags())));
    window->setMinimumSize(BoardGrid::minimumSize.toSize());
    window->setMaximumSize(BoardGrid::maximumSize.toSize());
    window->installEventFilter(this);
    applyLevel();
    fit();
    restorePosition();
    QPointer<QWidget> weak(window);
    QTimer::singleShot(2000, this, [weak] {
        if (weak)
            PurrlotLog::note(QStringLiteral("settled frame ") +
                             BoardGrid::formatSize(QSizeF(weak->size())));
    });
}

bool PurrlotWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The window manager forgets a window's states when it is hidden (tray only): each
    // showing, before the window is mapped, gives them back.
    if (watched == m_window && event->type() == QEvent::Show) {
        applyLevel();
        placeFirstTime();
        // Qt asks the server where a window newly mapped stands when it hears of its own last
        // configure; while the window manager is still framing it, that may be before the
        // frame is in place, and nothing tells Qt of the frame's move. The place is asked
        // again once the window manager is done, and again in case Qt was slow to hear.
        for (const int ms : {300, 1000, 2500})
            QTimer::singleShot(ms, this, &PurrlotWindowController::followPlaceOnScreen);
    }
    return QObject::eventFilter(watched, event);
}

void PurrlotWindowController::fit()
{
    if (!m_window)
        return;
    const QSizeF target = m_geometry.contentSize();
    const QRectF frame(m_window->geometry());
    QRectF fitted = BoardGrid::fittedFrame(frame, target).value_or(frame);
    // The whole board stays on the window's screen: a grid that grew past its bottom or right
    // edge moves the window up or left, and what still does not fit is scrolled to.
    if (const std::optional<QRectF> area = windowScreenArea())
        fitted = BoardGrid::constrainedFrame(fitted, *area);
    if (fitted.toRect() == frame.toRect())
        return;
    m_isSnapping = true;
    m_window->setGeometry(fitted.toRect());
    m_ourPlace = m_window->pos();
    m_isSnapping = false;
    PurrlotLog::note(BoardGrid::fitLogLine(m_geometry.columns(), m_geometry.rows(),
                                           m_geometry.scale(), target, QSizeF(m_window->size())));
}

void PurrlotWindowController::windowDidResize()
{
    if (m_isSnapping || m_refitQueued || !m_window)
        return;
    // After the window manager's change has fully arrived; an equal frame changes nothing.
    m_refitQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refitQueued = false;
        fit();
    });
}

void PurrlotWindowController::restorePosition()
{
    if (!m_window)
        return;
    const std::optional<QPointF> saved = m_settings.get(BoardSettings::windowTopLeft);
    const std::optional<QRectF> frame =
        BoardGrid::restoredFrame(saved, QSizeF(m_window->size()), visibleFrames());
    m_isSnapping = true;
    if (frame) {
        m_window->move(frame->topLeft().toPoint());
    } else if (const std::optional<QRectF> area = windowScreenArea()) {
        m_unplaced = true;
        m_window->move(BoardGrid::firstFrame(QSizeF(m_window->size()), *area).topLeft().toPoint());
    }
    m_ourPlace = m_window->pos();
    m_isSnapping = false;
}

void PurrlotWindowController::placeFirstTime()
{
    // The board was placed when it was attached, empty; by its first showing it has read its
    // sessions and has its size, so its first place is found again for that size.
    if (!m_unplaced || !m_window)
        return;
    m_unplaced = false;
    const std::optional<QRectF> area = windowScreenArea();
    if (!area)
        return;
    const QRectF frame = BoardGrid::firstFrame(QSizeF(m_window->size()), *area);
    m_isSnapping = true;
    m_window->setGeometry(frame.toRect());
    m_ourPlace = m_window->pos();
    m_isSnapping = false;
}

void PurrlotWindowController::windowDidMove()
{
    const bool starting = !m_isMoving;
    if (starting) {
        m_isMoving = true;
        Q_EMIT isMovingChanged();
    }
    m_settling.start();
    // A window shown for the first time hears of the move made while it was hidden: that one
    // is ours, not the user's.
    if (m_window && !m_isSnapping && m_window->pos() != m_ourPlace) {
        m_unplaced = false;
        m_movedTo = QPointF(m_window->pos());
        // A drag reports every step: the first is stored at once, the last when the window
        // comes to rest, and none of those between rewrites the settings file.
        if (starting)
            storePosition();
    }
}

void PurrlotWindowController::followPlaceOnScreen()
{
    // A window on the move, by the user or by us, is where it is being put: asked now, the
    // server might still answer with a place it is leaving.
    if (!m_window || !m_window->isVisible() || m_isMoving || m_isSnapping)
        return;
    QWindow* handle = m_window->windowHandle();
    const std::optional<QPoint> real = handle ? m_ownWindow.placeOnScreen(handle) : std::nullopt;
    if (!real || (*real == handle->position() && *real == m_window->pos()))
        return;
    const QPoint stale = m_window->pos() != *real ? m_window->pos() : handle->position();
    m_isSnapping = true;
    m_window->move(*real);
    // The widget may have its place right and the window's handle not.
    if (handle->position() != *real)
        handle->setPosition(*real);
    m_ourPlace = m_window->pos();
    m_isSnapping = false;
    // The stale place was taken for a move of the user's: the place the user has is the real one.
    if (m_movedTo && m_movedTo->toPoint() == stale)
        m_movedTo = QPointF(*real);
    const std::optional<QPointF> stored = m_settings.get(BoardSettings::windowTopLeft);
    if (stored && stored->toPoint() == stale)
        m_settings.set(BoardSettings::windowTopLeft, QPointF(*real));
}

void PurrlotWindowController::storePosition()
{
    if (!m_movedTo)
        return;
    const QPointF topLeft = *m_movedTo;
    m_movedTo.reset();
    m_settings.set(BoardSettings::windowTopLeft, topLeft);
}

void PurrlotWindowController::showBoard()
{
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

std::optional<double> PurrlotWindowController::screenWidth() const
{
    const std::optional<QRectF> area = windowScreenArea();
    if (!area)
        return std::nullopt;
    return area->width();
}

std::optional<QRectF> PurrlotWindowController::windowScreenArea() const
{
    // By where the window stands, not by Qt's screen of the window: that one follows the
    // window only once it is shown, and a board put back on a second screen before its first
    // showing would be fitted to the first.
    if (m_window) {
        const QRectF frame(m_window->geometry());
        std::optional<QRectF> best;
        double bestShare = 0;
        for (const QRectF& visible : visibleFrames()) {
            const QRectF common = visible.intersected(frame);
            const double share = common.width() * common.height();
            if (share > bestShare) {
                bestShare = share;
                best = visible;
            }
        }
        if (best)
            return best;
    }
    QScreen* screen =
        m_window && m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return QRectF(screen->availableGeometry());
}

std::vector<QRectF> PurrlotWindowController::visibleFrames() const
{
    return m_screens();
}

} // namespace purrlot
