#include "app/search/SearchPanel.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <chrono>
#include <cstdio>

namespace purrlot {

namespace {

// Paints its widget scaled about the centre; off (and costing nothing) at scale 1.
class ScaleEffect final : public QGraphicsEffect {
public:
    explicit ScaleEffect(QObject* parent) : QGraphicsEffect(parent) {}

    void setScale(double scale)
    {
        m_scale = scale;
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    double m_scale = 1;
};

QPainterPath sheet(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, SearchPanel::cornerRadius, SearchPanel::cornerRadius);
    return path;
}

// Benchmarks time the search key to the panel on screen: with PURRLOT_PAINT_CLOCK set, each
// showing's first paint, once handed to the display server, writes its moment on the steady
// clock (CLOCK_MONOTONIC, in ms) to standard error.
void tellPaintClock()
{
    static const bool asked = qEnvironmentVariableIsSet("PURRLOT_PAINT_CLOCK");
    if (!asked)
        return;
    // Queued, so that it runs after the paint under way has been flushed.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(stderr, "search panel painted %.3f\n",
                         std::chrono::duration<double, std::milli>(now).count());
        },
        Qt::QueuedConnection);
}

bool withinPanel(QObject* watched, const QWidget* panel)
{
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == panel;
}

} // namespace

SearchPanel::SearchPanel(QWidget* content, bool translucent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_content(content), m_translucent(translucent)
{
    setWindowTitle(QStringLiteral("Find Session"));
    setAccessibleName(QStringLiteral("Find Session"));
    setFixedSize(width, height);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    if (m_translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        // Without a compositor translucent pixels come out black: cut the window instead.
        setMask(QRegion(sheet(QRectF(rect())).toFillPolygon().toPolygon()));
    }

    m_content->setParent(this);
    m_content->setGeometry(rect());
    m_content->show();

    // An announcement needs a visible object to come from; this one is a single pixel that
    // takes neither the pointer nor the focus.
    m_speaker = new QWidget(this);
    m_speaker->setGeometry(0, 0, 1, 1);
    m_speaker->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_speaker->setFocusPolicy(Qt::NoFocus);
    m_speaker->show();

    qApp->installEventFilter(this);
}

SearchPanel::~SearchPanel()
{
    qApp->removeEventFilter(this);
}

void SearchPanel::setContentScale(double scale)
{
    m_scale = scale;
    if (scale >= 1) {
        if (m_scaleEffect) {
            m_content->setGraphicsEffect(nullptr); // deletes it
            m_scaleEffect = nullptr;
        }
        return;
    }
    if (!m_scaleEffect) {
        auto* effect = new ScaleEffect(m_content);
        m_content->setGraphicsEffect(effect);
        m_scaleEffect = effect;
    }
    static_cast<ScaleEffect*>(m_scaleEffect)->setScale(scale);
}

bool SearchPanel::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && isVisible() && resigned)
        resigned();
    return QWidget::event(event);
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A key equivalent comes before the focused control and before any shortcut: Qt asks with
    // a shortcut override first, then sends the press.
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) ||
        !withinPanel(watched, this))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A press is offered again to each parent that it reaches; only its first receiver counts.
    if (type == QEvent::KeyPress && key->key() == Qt::Key_Escape && escaping &&
        watched == QApplication::focusWidget())
        escaping();
    if (!(key->modifiers() & Qt::ControlModifier) || !keyEquivalents)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claim the key without acting: the press follows.
        if (!keyEquivalents(key, false))
            return false;
        key->accept();
        return true;
    }
    return keyEquivalents(key, true);
}

void SearchPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // The key goes no further, with or without a cancel.
        if (cancel)
            cancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SearchPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = palette().color(QPalette::Window);
    QColor edge = palette().color(QPalette::WindowText);
    if (m_translucent) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        fill.setAlphaF(0.94f);
    }
    edge.setAlphaF(0.18f);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawPath(sheet(bounds));
    if (!m_paintedSinceShow) {
        m_paintedSinceShow = true;
        tellPaintClock();
        if (painted)
            painted();
    }
}

void SearchPanel::showEvent(QShowEvent* event)
{
    m_paintedSinceShow = false;
    QWidget::showEvent(event);
}

} // namespace purrlot
