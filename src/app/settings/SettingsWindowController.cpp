#include "app/settings/SettingsWindowController.h"

#include "app/settings/AdvancedSettings.h"
#include "app/settings/AlertSettings.h"
#include "app/settings/AppearanceSettings.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SettingsForm.h"
#include "app/settings/SourceSettings.h"
#include "app/settings/TabIcon.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace purrlot {

namespace {

// The height a title bar takes, assumed before the window is on screen and its frame known.
constexpr int assumedTitleBar = 32;

QToolButton* tabButton(SettingsPage page, const QPalette& palette)
{
    auto* button = new QToolButton;
    button->setText(SettingsPages::label(page));
    button->setAccessibleName(SettingsPages::label(page));
    button->setIcon(
        TabIcon::make(SettingsPages::symbol(page), palette.color(QPalette::WindowText)));
    button->setIconSize(QSize(TabIcon::size, TabIcon::size));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setMinimumWidth(72);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

QWidget* makePage(SettingsPage page, const SettingsWindowController::Context& context)
{
    switch (page) {
    case SettingsPage::general: {
        auto* general = new GeneralSettings(context.settings, context.loginItem, context.hotKey);
        if (context.hasTrayHost)
            general->setHasTrayHost(context.hasTrayHost());
        return general;
    }
    case SettingsPage::appearance:
        return new AppearanceSettings(context.settings, context.composited);
    case SettingsPage::alerts:
        return new AlertSettings(context.settings, context.syncCats);
    case SettingsPage::sources:
        if (context.model)
            return new SourceSettings(context.settings, *context.model);
        break;
    case SettingsPage::advanced: {
        AdvancedSettings::Hooks hooks;
        hooks.canRaiseWindows = context.canRaiseWindows;
        hooks.updatesConfigured = context.updatesConfigured;
        return new AdvancedSettings(context.settings, hooks);
    }
    }
    return new SettingsForm;
}

SettingsWindowController::SettingsWindowController(Context context, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_syncCats(std::move(m_context.syncCats))
{
    // The pages keep what they were built with: they reach the herd through here, so a herd
    // made after them is still told.
    m_context.syncCats = [this] {
        if (m_syncCats)
            m_syncCats();
    };
}

SettingsWindowController::~SettingsWindowController() = default;

QWidget* SettingsWindowController::page(SettingsPage page) const
{
    const int index = SettingsPages::index(page);
    return index < 0 ? nullptr : m_pages[std::size_t(index)];
}

QAbstractButton* SettingsWindowController::tab(SettingsPage page) const
{
    return m_tabs ? m_tabs->button(SettingsPages::index(page)) : nullptr;
}

void SettingsWindowController::show(std::optional<SettingsPage> page)
{
    const bool first = !m_window;
    if (first)
        build();
    if (page && SettingsPages::index(*page) >= 0)
        select(*page);
    nameTheWindow();
    if (first) {
        // Centred once; afterwards it stays where the user put it.
        m_window->layout()->activate();
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = m_window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    }
    // Minimised along with the board (Hide Purrlot), it comes back into view.
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    // The keyboard starts on the page, unless it was left on something still shown (a tab).
    const QWidget* focus = m_window->focusWidget();
    if (!focus || !focus->isVisibleTo(m_window.get()))
        focusFirstControl();
    m_window->raise();
    m_window->activateWindow();
}

void SettingsWindowController::focusFirstControl()
{
    QWidget* shown = m_current ? page(*m_current) : nullptr;
    if (!shown)
        return;
    // The page's Tab order, from its start.
    for (QWidget* each = shown->nextInFocusChain(); each != shown;
         each = each->nextInFocusChain()) {
        if (!shown->isAncestorOf(each))
            continue;
        if ((each->focusPolicy() & Qt::TabFocus) && each->isEnabled() && each->isVisibleTo(shown)) {
            each->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void SettingsWindowController::trayHostChanged()
{
    auto* general = qobject_cast<GeneralSettings*>(page(SettingsPage::general));
    if (general && m_context.hasTrayHost)
        general->setHasTrayHost(m_context.hasTrayHost());
}

void SettingsWindowController::nameTheWindow()
{
    if (!m_window || !m_current)
        return;
    m_window->setWindowTitle(SettingsPages::label(*m_current));
}

void SettingsWindowController::build()
{
    // A plain titled window that can be closed, not resized or minimised. It stands above the
    // board as the board's own window (a dialog, which the shell makes the board's), not above
    // every program.
    m_window =
        std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::CustomizeWindowHint |
                                               Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_window->setObjectName(QStringLiteral("settingsWindow"));
    // The desktop's key for closing a dialog, beside the main menu's Ctrl+W.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window.get());
    connect(escape, &QShortcut::activated, m_window.get(), &QWidget::close);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the size of the page on show, and changes with it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* bar = new QWidget;
    m_bar = bar;
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    barLayout->setSpacing(2);
    barLayout->addStretch();
    m_tabs = new QButtonGroup(m_window.get());
    m_tabs->setExclusive(true);
    for (SettingsPage each : SettingsPages::allCases) {
        QToolButton* button = tabButton(each, m_window->palette());
        m_tabs->addButton(button, SettingsPages::index(each));
        barLayout->addWidget(button);
    }
    barLayout->addStretch();
    layout->addWidget(bar);
    auto* line = new QFrame;
    m_line = line;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    // The pages scroll only where the screen's work area is shorter than the page. The scroll
    // area is no stop of the Tab order: it shows nothing when it has the keyboard.
    m_scroll = new QScrollArea;
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    auto* stack = new QWidget;
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->setSpacing(0);
    for (SettingsPage each : SettingsPages::allCases) {
        QWidget* view = makePage(each, m_context);
        view->setParent(stack);
        view->hide();
        view->installEventFilter(this);
        stackLayout->addWidget(view);
        m_pages[std::size_t(SettingsPages::index(each))] = view;
    }
    m_scroll->setWidget(stack);
    layout->addWidget(m_scroll);
    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) {
        if (id >= 0 && id < int(SettingsPages::allCases.size()))
            select(SettingsPages::allCases[std::size_t(id)]);
    });
    select(SettingsPage::general);
}

void SettingsWindowController::select(SettingsPage page)
{
    const int index = SettingsPages::index(page);
    if (index < 0 || !m_window)
        return;
    // The keyboard on the page left goes to the page chosen; on a tab it stays there.
    const QWidget* focus = m_window->focusWidget();
    const bool onPage = focus && m_scroll->isAncestorOf(focus);
    m_current = page;
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(int(i) == index);
    if (QAbstractButton* button = m_tabs->button(index))
        button->setChecked(true);
    fitPage(m_pages[std::size_t(index)]);
    m_window->layout()->activate();
    nameTheWindow();
    if (onPage)
        focusFirstControl();
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::LayoutRequest || type == QEvent::Resize) && m_current && m_window &&
        watched == page(*m_current) && !m_refitQueued) {
        // Once the page's layout has taken in the change.
        m_refitQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_refitQueued = false;
            QWidget* shown = m_current ? page(*m_current) : nullptr;
            // The page settling on the size it was fitted for changes nothing.
            if (!shown || !m_window || contentHeight(shown) == m_fittedHeight)
                return;
            fitPage(shown);
            m_window->layout()->activate();
        });
    }
    return QObject::eventFilter(watched, event);
}

int SettingsWindowController::contentHeight(QWidget* page)
{
    const int width = page->sizeHint().width();
    return page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height();
}

void SettingsWindowController::fitPage(QWidget* page)
{
    if (QLayout* pageLayout = page->layout())
        pageLayout->activate();
    const int width = page->sizeHint().width();
    const int height = contentHeight(page);
    m_fittedHeight = height;
    // The work area less the tab row and the window manager's frame (a title bar's worth
    // before the window has been shown).
    int room = height;
    const QScreen* screen =
        m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    std::optional<QRect> area;
    if (m_workArea)
        area = m_workArea();
    else if (screen)
        area = screen->availableGeometry();
    if (area) {
        const int frame = m_window->isVisible()
                              ? m_window->frameGeometry().height() - m_window->height()
                              : assumedTitleBar;
        const int chrome = m_bar->sizeHint().height() + m_line->sizeHint().height();
        room = area->height() - frame - chrome;
    }
    if (height <= room) {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setFixedSize(width, height);
        return;
    }
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int bar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    m_scroll->setFixedSize(width + bar, std::max(room, 1));
}

} // namespace purrlot
