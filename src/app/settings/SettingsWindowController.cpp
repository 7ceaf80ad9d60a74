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
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace purrlot {

namespace {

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
    case SettingsPage::general:
        return new GeneralSettings(context.settings, context.loginItem, context.hotKey);
    case SettingsPage::appearance:
        return new AppearanceSettings(context.settings);
    case SettingsPage::alerts:
        return new AlertSettings(context.settings, context.syncCats);
    case SettingsPage::sources:
        if (context.model)
            return new SourceSettings(context.settings, *context.model);
        break;
    case SettingsPage::advanced:
        return new AdvancedSettings(context.settings, context.canRaiseWindows);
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
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SettingsWindowController::nameTheWindow()
{
    if (!m_window || !m_current)
        return;
    m_window->setWindowTitle(SettingsPages::label(*m_current));
}

void SettingsWindowController::build()
{
    // A plain titled window that can be closed, not resized or minimised, floating above the
    // other windows like a palette.
    m_window = std::make_unique<QWidget>(
        nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    m_window->setObjectName(QStringLiteral("settingsWindow"));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the size of the page on show, and changes with it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* bar = new QWidget;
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
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    for (SettingsPage each : SettingsPages::allCases) {
        QWidget* view = makePage(each, m_context);
        view->setParent(m_window.get());
        view->hide();
        layout->addWidget(view);
        m_pages[std::size_t(SettingsPages::index(each))] = view;
    }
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
    m_current = page;
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(int(i) == index);
    if (QAbstractButton* button = m_tabs->button(index))
        button->setChecked(true);
    m_window->layout()->activate();
    nameTheWindow();
}

} // namespace purrlot
