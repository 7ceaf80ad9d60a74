#include "app/search/SearchPanelController.h"

#include "app/search/FilterButton.h"
#include "app/search/ScopeButton.h"
#include "app/search/SearchPanel.h"
#include "app/search/SearchView.h"
#include "core/base/Clock.h"
#include "core/base/PurrlotLog.h"
#include "core/search/SearchCopy.h"
#include "core/search/SearchKeyCommand.h"
#include "core/search/SearchPanelPlace.h"
#include "core/system/KeyboardLayout.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QVariantAnimation>
#include <QWindow>
#include <utility>

namespace purrlot {

namespace {

// The key's text as the key map compares it: the character of the key itself, whatever Ctrl
// or Shift made of the event's text; empty for keys without one. With Shift held that is the
// character the key writes without it, on every layout (the period key is "." whether Shift
// makes ">" or ":" of it).
QString keyText(const QKeyEvent& event, const KeyboardLayout* layout)
{
    const int key = event.key();
    if (key <= 0 || key >= Qt::Key_Escape) // Qt's keys without characters start at Escape
        return {};
    if (layout && event.modifiers().testFlag(Qt::ShiftModifier)) {
        const QString plain = layout->unshifted(event.nativeScanCode(), event.nativeVirtualKey());
        if (!plain.isEmpty())
            return plain.toLower();
    }
    const char32_t character = char32_t(key);
    return QString::fromUcs4(&character, 1).toLower();
}

bool isSpecialKey(const QKeyEvent& event)
{
    return event.key() <= 0 || event.key() >= Qt::Key_Escape;
}

} // namespace

SearchPanelController::SearchPanelController(Context context, QObject* parent)
    : QObject(parent), m_c(std::move(context)), m_model(std::make_unique<SearchModel>(m_c.model)),
      m_fade(new QVariantAnimation(this)), m_appear(new QVariantAnimation(this))
{
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_panel)
            m_panel->setWindowOpacity(value.toDouble());
    });
    m_appear->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_appear, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_panel)
            m_panel->setContentScale(value.toDouble());
    });
    connect(m_appear, &QVariantAnimation::finished, this, [this] {
        if (m_panel)
            m_panel->setContentScale(1);
    });
    m_popupWait.setInterval(100);
    connect(&m_popupWait, &QTimer::timeout, this, [this] {
        if (QApplication::activePopupWidget())
            return;
        m_popupWait.stop();
        if (m_panel && m_panel->isVisible() && !m_closing && !m_panel->isActiveWindow())
            close();
    });
}

SearchPanelController::~SearchPanelController()
{
    m_fadeOutDone.reset();
    delete m_panel;
}

SearchPanelController::State SearchPanelController::state() const
{
    if (!m_panel)
        return State::notMade;
    if (!m_panel->isVisible())
        return State::hidden;
    return m_closing ? State::closing : State::visible;
}

bool SearchPanelController::isAppearing() const
{
    return m_appear->state() == QAbstractAnimation::Running;
}

void SearchPanelController::prepare()
{
    if (m_panel)
        return;
    makePanel();
    // The native window (and the taskbar icon sent with it), and the controls' styles and
    // layouts, as the first showing would make them.
    m_panel->winId();
    m_panel->ensurePolished();
    const QList<QWidget*> controls = m_panel->findChildren<QWidget*>();
    for (QWidget* control : controls)
        control->ensurePolished();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The controls' first drawing loads their fonts and fills the glyph caches: drawn once now
    // into a picture thrown away, the first showing draws from warm caches.
    QImage scratch(m_panel->size(), QImage::Format_ARGB32_Premultiplied);
    m_panel->content()->render(&scratch);
    // The rows' dates: the first list drawn would otherwise load the locale's formats.
    SearchCopy::prepareDates(QLocale());
}

void SearchPanelController::show()
{
    if (m_panel && !m_shown && m_c.translucent && m_c.translucent() != m_panel->isTranslucent()) {
        m_displayWatch.reset();
        delete m_panel;
    }
    if (!m_panel)
        makePanel();
    m_shown = true;
    if (m_panel->isVisible() && !m_closing) {
        activate();
        m_model->requestFocus();
        return;
    }
    if (m_closing) {
        // The fade-out's end must not hide the panel shown again.
        ++m_closeGeneration;
        m_closing = false;
        m_fadeOutDone.reset();
    }
    if (m_c.keyboard) {
        const std::optional<KeyboardFocus::Window> before = m_c.keyboard->active();
        if (before && before != m_c.keyboard->idOf(m_panel->windowHandle()))
            m_previous = before;
    }
    place();
    PurrlotLog::note(QStringLiteral("search: panel opened"));
    m_model->opened();
    const bool still = m_c.display && m_c.display->shouldReduceMotion();

    m_fade->stop();
    m_appear->stop();
    m_panel->setWindowOpacity(0);
    m_panel->setContentScale(still ? 1 : appearScale);
    m_panel->show();
    m_panel->raise();
    activate();
    m_keyViews.focusField();

    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(int(fadeIn * 1000));
    m_fade->start();
    if (!still) {
        m_appear->setStartValue(appearScale);
        m_appear->setEndValue(1.0);
        m_appear->setDuration(int(fadeIn * 1000));
        m_appear->start();
    }
}

void SearchPanelController::close(std::function<void()> then)
{
    const bool givesFocusBack = std::exchange(m_givesFocusBack, false);
    if (!m_panel || !m_panel->isVisible() || m_closing) {
        if (then)
            then();
        return;
    }
    m_closing = true;
    const int generation = ++m_closeGeneration;
    m_model->closed();
    if (givesFocusBack && m_c.keyboard && m_previous)
        giveFocusBack(*m_previous);

    if (then) {
        if (generation == m_closeGeneration && m_closing)
            finishClose();
        then();
        return;
    }
    m_appear->stop();
    m_fade->stop();
    m_fade->setStartValue(m_panel->windowOpacity());
    m_fade->setEndValue(0.0);
    m_fade->setDuration(int(fadeOut * 1000));
    m_fade->start();
    m_fadeOutDone = m_c.scheduler->after(fadeOut, [this, generation] {
        if (generation == m_closeGeneration && m_closing)
            finishClose();
    });
}

void SearchPanelController::giveFocusBack(KeyboardFocus::Window previous)
{
    // One of our windows (the board) takes it straight from the panel: asked through the
    // window manager, it would be raised over every other window, the cats' included.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window != m_panel->windowHandle() && window->isVisible() &&
            m_c.keyboard->idOf(window) == previous && m_c.keyboard->handTo(window))
            return;
    }
    m_c.keyboard->activate(previous);
}

void SearchPanelController::toggle()
{
    if (m_panel && m_panel->isVisible()) {
        if (m_closing) {
            show();
        } else {
            m_givesFocusBack = true;
            close();
        }
        return;
    }
    show();
}

void SearchPanelController::finishClose()
{
    m_fade->stop();
    m_appear->stop();
    m_panel->hide();
    m_panel->setWindowOpacity(1);
    m_panel->setContentScale(1);
    m_closing = false;
}

void SearchPanelController::makePanel()
{
    auto* view = new SearchView(*m_model, m_keyViews, *m_c.clock);
    m_panel = new SearchPanel(view, m_c.translucent && m_c.translucent());
    m_panel->keyEquivalents = [this](QKeyEvent* event, bool act) {
        return keyEquivalent(event, act);
    };
    m_panel->cancel = [this] { cancel(); };
    m_panel->escaping = [this] {
        // Escape gives the keyboard back when it closes the panel, whichever control has it.
        m_givesFocusBack = true;
        QTimer::singleShot(0, this, [this] { m_givesFocusBack = false; });
    };
    m_panel->resigned = [this] { resigned(); };
    m_panel->painted = [this] {
        // Now that the window is mapped, the window manager can hand it the keyboard.
        if (m_c.keyboard && !m_closing)
            m_c.keyboard->activate(m_panel->windowHandle());
        Q_EMIT painted();
    };
    m_model->setClose([this](std::function<void()> then) { close(std::move(then)); });
    if (m_c.display)
        m_displayWatch = m_c.display->subscribe([this] { showContrast(); });
    showContrast();
}

void SearchPanelController::showContrast()
{
    const bool on = m_c.display && m_c.display->shouldIncreaseContrast();
    for (SearchKeyViews::Slot slot : {SearchKeyViews::source, SearchKeyViews::time})
        if (auto* button = qobject_cast<ScopeButton*>(m_keyViews.filter(slot)))
            button->setIncreaseContrast(on);
}

std::optional<QRectF> SearchPanelController::placeUnderPointer()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<SearchPanelPlace::Screen> list;
    int primary = 0;
    for (QScreen* screen : screens) {
        if (screen == QGuiApplication::primaryScreen())
            primary = int(list.size());
        list.push_back({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
    }
    return SearchPanelPlace::frame(QPointF(QCursor::pos()), list, primary);
}

void SearchPanelController::place()
{
    const std::optional<QRectF> frame = m_c.place ? m_c.place() : placeUnderPointer();
    if (frame)
        m_panel->move(frame->topLeft().toPoint());
}

void SearchPanelController::activate()
{
    if (m_c.keyboard && m_panel->windowHandle() && m_panel->isVisible())
        m_c.keyboard->activate(m_panel->windowHandle());
    else
        m_panel->activateWindow();
}

void SearchPanelController::resigned()
{
    if (m_closing)
        return;
    // The filter menus take the keyboard while they are open; the panel has not lost it.
    if (QApplication::activePopupWidget()) {
        m_popupWait.start();
        return;
    }
    close();
}

void SearchPanelController::cancel()
{
    if (qobject_cast<FilterButton*>(m_panel->focusWidget())) {
        m_keyViews.focusField();
        return;
    }
    m_model->cancel();
}

bool SearchPanelController::keyEquivalent(QKeyEvent* event, bool act)
{
    const Qt::KeyboardModifiers held = event->modifiers();
    // Ctrl is the Mac's command key here, and Super its control key.
    const SearchKeyCommand command = SearchKeyCommand::of(
        held & Qt::ControlModifier, held & Qt::MetaModifier, held & Qt::AltModifier,
        held & Qt::ShiftModifier, keyText(*event, m_c.layout), isSpecialKey(*event));
    if (command.kind == SearchKeyCommand::Kind::passThrough)
        return false;
    if (!act)
        return true;
    switch (command.kind) {
    case SearchKeyCommand::Kind::source:
        if (SearchSourceFilters::isAvailable(command.source, m_model->enabled()))
            m_model->setSource(command.source);
        else if (m_c.beep)
            m_c.beep();
        break;
    case SearchKeyCommand::Kind::edit:
        // To the focused control, as the application's standard action of that name.
        if (QWidget* focus = m_panel->focusWidget()) {
            QByteArray slot = command.edit.toLatin1();
            slot.chop(slot.endsWith(':') ? 1 : 0);
            QMetaObject::invokeMethod(focus, slot.constData());
        }
        break;
    case SearchKeyCommand::Kind::close:
        close();
        break;
    case SearchKeyCommand::Kind::showInFinder:
        m_model->showInFinder();
        break;
    case SearchKeyCommand::Kind::focusField:
        m_model->requestFocus();
        break;
    case SearchKeyCommand::Kind::copyCommand:
        m_model->copyCommand();
        break;
    case SearchKeyCommand::Kind::toggleHidden:
        m_model->toggleHidden();
        break;
    case SearchKeyCommand::Kind::swallow:
    case SearchKeyCommand::Kind::passThrough:
        break;
    }
    event->accept();
    return true;
}

} // namespace purrlot
