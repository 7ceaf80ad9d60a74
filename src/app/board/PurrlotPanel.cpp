#include "app/board/PurrlotPanel.h"

#include "app/board/PurrlotWindowController.h"
#include "core/base/Settings.h"
#include "core/board/BoardMenuRules.h"
#include "core/board/BoardSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

namespace purrlot {

PurrlotPanel::PurrlotPanel(PurrlotWindowController& controller, const Settings& settings,
                           bool composited)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_controller(controller),
      m_settings(settings), m_composited(composited)
{
    setWindowTitle(QStringLiteral("Purrlot"));
    // Shown without taking the keyboard from the application in front; a press activates it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (m_composited)
        setAttribute(Qt::WA_TranslucentBackground);
    else
        setAttribute(Qt::WA_OpaquePaintEvent);

    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_backdrop = value.value<QColor>();
        update();
    });
    applyTransparency(std::nullopt, 0);
    // A new backdrop shows at once, without a fade: the user is watching the slider.
    connect(&m_controller, &PurrlotWindowController::transparencyChanged, this,
            [this] { applyTransparency(std::nullopt, 0); });
    // The grid may grow or shrink inside a window that the screen keeps at its size.
    for (auto signal :
         {&PurrlotWindowController::columnsChanged, &PurrlotWindowController::scaleChanged,
          &PurrlotWindowController::tileCountChanged})
        connect(&m_controller, signal, this, &PurrlotPanel::placeContent);
}

void PurrlotPanel::setContent(QWidget* content)
{
    m_content = content;
    content->setParent(this);
    // The content always covers the whole panel: without a compositor it paints the black
    // under its tiles itself, so a frame of the tiles does not paint the panel beneath too.
    content->setAttribute(Qt::WA_OpaquePaintEvent, !m_composited);
    placeContent();
    content->show();
}

void PurrlotPanel::placeContent()
{
    if (!m_content)
        return;
    const QSize grid = m_controller.contentSize().toSize().expandedTo(size());
    const QPoint most(grid.width() - width(), grid.height() - height());
    m_scroll = QPoint(std::clamp(m_scroll.x(), 0, most.x()), std::clamp(m_scroll.y(), 0, most.y()));
    m_content->setGeometry(QRect(-m_scroll, grid));
}

bool PurrlotPanel::scroll(const QPoint& by)
{
    const QPoint before = m_scroll;
    m_scroll += by;
    placeContent();
    return m_scroll != before;
}

void PurrlotPanel::applyTransparency(std::optional<double> transparency, double duration)
{
    const double t = transparency.value_or(m_settings.get(BoardSettings::backdropTransparency));
    QColor target = Qt::black;
    target.setAlphaF(float(std::clamp(1 - t, 0.0, 1.0)));
    m_fade.stop();
    if (duration > 0) {
        m_fade.setStartValue(m_backdrop);
        m_fade.setEndValue(target);
        m_fade.setDuration(int(std::lround(duration * 1000)));
        m_fade.start();
    } else {
        m_backdrop = target;
        update();
    }
}

bool PurrlotPanel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WinIdChange:
    case QEvent::Show:
        watchHandle();
        break;
    case QEvent::Hide:
        endMove();
        Q_EMIT exposureChanged(false);
        break;
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate:
        endMove();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PurrlotPanel::watchHandle()
{
    if (m_watchingHandle || !windowHandle())
        return;
    m_watchingHandle = true;
    // The window sees every press before the widget under the pointer does.
    windowHandle()->installEventFilter(this);
}

bool PurrlotPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle()) {
        // A left click takes the keyboard; a right-click only opens a menu.
        if (event->type() == QEvent::MouseButtonPress && !isActiveWindow() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            activateWindow();
        // A pinch anywhere on the board: each update multiplies the scale by one plus the
        // magnification since the one before; its start and end change nothing.
        // Ctrl+wheel over any part of the board: one notch scales as Bigger or Smaller Tiles.
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                const double notches = wheel->angleDelta().y() / 120.0;
                if (notches != 0)
                    m_controller.adjustScale(std::pow(BoardMenuRules::sizeStep, notches));
                return true;
            }
            // A grid cut to the screen: the wheel scrolls it, a notch at a time (Shift across).
            QPoint by =
                wheel->pixelDelta().isNull() ? wheel->angleDelta() * 40 / 120 : wheel->pixelDelta();
            if (wheel->modifiers() & Qt::ShiftModifier)
                by = QPoint(by.y(), by.x());
            if (scroll(-by))
                return true;
        }
        if (event->type() == QEvent::NativeGesture) {
            auto* gesture = static_cast<QNativeGestureEvent*>(event);
            if (gesture->gestureType() == Qt::ZoomNativeGesture) {
                m_controller.adjustScale(1 + gesture->value());
                return true;
            }
        } else if (event->type() == QEvent::Expose)
            Q_EMIT exposureChanged(windowHandle()->isExposed());
    }
    return QWidget::eventFilter(watched, event);
}

void PurrlotPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!m_composited) {
        // No compositor: translucent pixels would come out black anyway, and the shape mask
        // rounds the corners.
        fillOpaque(painter, event->region());
        return;
    }
    // Rect by rect, as fillOpaque: a frame of the tiles asks for a few small rects, and one
    // fill of the whole panel, or of its whole rounded outline, under their clip walks every
    // line of the panel at every frame. Away from the rounded corners the outline covers each
    // pixel whole, so a plain fill there gives the very pixels its fill would.
    const int corner = int(std::ceil(cornerRadius));
    const QRect across = rect().adjusted(0, corner, 0, -corner);
    const QRect down = rect().adjusted(corner, 0, -corner, 0);
    std::optional<QPainterPath> outline;
    for (const QRect& part : event->region()) {
        if (across.contains(part) || down.contains(part)) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(part, m_backdrop);
            continue;
        }
        if (!outline) {
            outline.emplace();
            outline->addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        }
        painter.setClipRect(part);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(part, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillPath(*outline, m_backdrop);
        painter.setClipping(false);
    }
}

void PurrlotPanel::fillOpaque(QPainter& painter, const QRegion& region)
{
    // Rect by rect: one fill of the whole panel under a clip of many small rects walks every
    // line of the panel.
    for (const QRect& part : region)
        painter.fillRect(part, QColor::fromRgba(opaqueBlack));
}

void PurrlotPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeContent();
    m_controller.windowDidResize();
    if (m_composited) {
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void PurrlotPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    m_controller.windowDidMove();
}

// The background moves the window here rather than through the window manager: a move handed
// to it after the button was already up (a tap, or a press and release that arrive together)
// would follow the pointer until the next click. Ours ends on the release, or on the first
// motion that comes without the button.
void PurrlotPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        endMove();
        QWidget::mousePressEvent(event);
        return;
    }
    m_move = Move{event->globalPosition().toPoint(), pos()};
    event->accept();
}

void PurrlotPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_move) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        endMove();
        return;
    }
    event->accept();
    move(m_move->window + event->globalPosition().toPoint() - m_move->pointer);
}

void PurrlotPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_move && event->button() == Qt::LeftButton) {
        event->accept();
        move(m_move->window + event->globalPosition().toPoint() - m_move->pointer);
        endMove();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PurrlotPanel::endMove()
{
    m_move.reset();
}

void PurrlotPanel::closeEvent(QCloseEvent* event)
{
    // Closing the board would stop the model that the tray and the cats live on. The program's
    // own quit closes it without asking.
    if (!event->spontaneous()) {
        event->accept();
        return;
    }
    event->ignore();
    QApplication::beep();
}

} // namespace purrlot
