/*
 * Builds the Advanced settings page and keeps its controls in step with three sources: the stored
 * settings, the Alt key and a poll of whether other windows may be raised. The constructor lays
 * the widgets out once in build(). After that showValues() copies the current state into them, and
 * a signal from any of the three sources runs it again. A user's change travels the other way,
 * from a control's signal to m_page or to the permission hook. The poll is started and stopped by
 * the page's show and hide events.
 */
#include "app/settings/AdvancedSettings.h"

#include "app/settings/Note.h"
#include "app/settings/SettingsForm.h"
#include "app/shell/SettingsWatch.h"
#include "core/base/KeyNames.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace purrlot {

namespace {

const QColor statusGreen(36, 160, 70);

// A tick drawn in the status colour, the height of a line of text.
QPixmap checkmark(int size, qreal ratio)
{
    // Only the bitmap is scaled by the ratio; the drawing below stays in logical pixels. For size
    // 16 at ratio 2 the pixmap holds 32 by 32 device pixels, while the painter works in a 16 by 16
    // space with a pen about 2.3 wide and the tick's low point at (6.72, 12.48).
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it has to be cleared before the tick is painted
    // over it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(statusGreen, size / 7.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath tick;
    tick.moveTo(size * 0.18, size * 0.55);
    tick.lineTo(size * 0.42, size * 0.78);
    tick.lineTo(size * 0.84, size * 0.24);
    painter.drawPath(tick);
    return pixmap;
}

// "On" with its tick, in green.
QWidget* trustedStatus(const QString& text, qreal ratio)
{
    auto* status = new QWidget;
    auto* layout = new QHBoxLayout(status);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* words = new QLabel(text);
    // QLabel draws plain text in the WindowText role, so changing that role in a copy of the
    // palette leaves the other colours as they were.
    QPalette palette = words->palette();
    palette.setColor(QPalette::WindowText, statusGreen);
    words->setPalette(palette);
    auto* tick = new QLabel;
    tick->setPixmap(checkmark(words->fontMetrics().height(), ratio));
    layout->addWidget(tick);
    layout->addWidget(words);
    return status;
}

// Prefers the caller's scheduler and otherwise creates one that `own` keeps alive. It runs inside
// the constructor's initialiser list, so m_ownScheduler must stay declared before m_poll: it is
// then already constructed when assigned here, and is destroyed after the poll.
Scheduler& schedulerOf(AdvancedSettings::Hooks& hooks, std::unique_ptr<Scheduler>& own)
{
    if (hooks.scheduler)
        return *hooks.scheduler;
    own = std::make_unique<QtScheduler>();
    return *own;
}

} // namespace

AdvancedSettings::AdvancedSettings(SettingsWatch& watch, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_watch(watch), m_hooks(std::move(hooks)),
      m_page(watch.settings(), m_hooks.updatesConfigured), m_option(m_hooks.modifiers),
      m_poll(
          m_hooks.canRaiseWindows ? m_hooks.canRaiseWindows : [] { return true; },
          schedulerOf(m_hooks, m_ownScheduler))
{
    // The widgets must exist before showValues() runs, as it uses most of them without a null
    // check.
    build();
    showValues();
    connect(&m_watch, &SettingsWatch::changed, this, &AdvancedSettings::showValues);
    connect(&m_option, &OptionKeyState::heldChanged, this, &AdvancedSettings::showValues);
    connect(&m_poll, &PermissionPoll::trustedChanged, this, &AdvancedSettings::showValues);
}

AdvancedSettings::~AdvancedSettings() = default;

void AdvancedSettings::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm;
    layout->addWidget(form);
    layout->addStretch(1);

    // Without an update feed m_updates and m_testReleases both stay null, and showValues() tests
    // the first to cover both.
    if (m_page.offersUpdates()) {
        m_updates = form->addSection(SettingsForm::header(AdvancedPage::updatesHeader),
                                     new Note(KeyNames::forDesktop(AdvancedPage::updatesNote)));
        m_updates->setObjectName(QStringLiteral("updates"));
        m_testReleases = new QCheckBox;
        m_testReleases->setObjectName(QStringLiteral("betaUpdates"));
        // The box has no text of its own, since the row shows the title, so a screen reader needs
        // the name set here.
        m_testReleases->setAccessibleName(AdvancedPage::testReleasesTitle);
        m_updates->addRow(AdvancedPage::testReleasesTitle, QString(), m_testReleases);
        connect(m_testReleases, &QCheckBox::toggled, this,
                [this](bool on) { m_page.setGetsTestReleases(on); });
    }

    SettingsSection* clicking =
        form->addSection(SettingsForm::header(AdvancedPage::clickingHeader),
                         new Note(KeyNames::forDesktop(AdvancedPage::clickingNote)));
    m_preferClaudeApp = new QCheckBox;
    m_preferClaudeApp->setObjectName(QStringLiteral("preferClaudeApp"));
    m_preferClaudeApp->setAccessibleName(AdvancedPage::preferClaudeAppTitle);
    clicking->addRow(AdvancedPage::preferClaudeAppTitle, QString(), m_preferClaudeApp);
    connect(m_preferClaudeApp, &QCheckBox::toggled, this,
            [this](bool on) { m_page.setPrefersClaudeApp(on); });

    SettingsSection* switching = form->addSection(
        nullptr, new Note(KeyNames::forDesktop(AdvancedPage::windowSwitchingNote)));
    auto* value = new QWidget;
    auto* valueLayout = new QHBoxLayout(value);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    // The status and the button share one cell of the row; showValues() shows one and hides the
    // other.
    m_trusted = trustedStatus(AdvancedPage::trustedText, devicePixelRatioF());
    m_trusted->setObjectName(QStringLiteral("trusted"));
    m_turnOn = new QPushButton(AdvancedPage::turnOnText);
    m_turnOn->setObjectName(QStringLiteral("turnOn"));
    // A desktop with nothing to ask (an X window manager that does not take activation
    // requests) gets a greyed button that says why, not one that does nothing.
    if (!m_hooks.requestPermission) {
        // Greying the button also keeps a click from calling the empty hook, which would throw
        // std::bad_function_call.
        m_turnOn->setEnabled(false);
        m_turnOn->setToolTip(QStringLiteral(
            "Your window manager doesn't let other programs bring windows forward."));
    }
    valueLayout->addWidget(m_trusted);
    valueLayout->addWidget(m_turnOn);
    switching->addRow(AdvancedPage::windowSwitchingTitle, QString(), value);
    // Only the desktop's prompt: the answer comes back through the poll.
    connect(m_turnOn, &QPushButton::clicked, this, [this] { m_hooks.requestPermission(); });
}

void AdvancedSettings::showValues()
{
    if (m_updates) {
        SettingsForm::showChecked(m_testReleases, m_page.getsTestReleases());
        m_updates->setVisible(m_page.showsUpdates(m_option.held()));
    }
    SettingsForm::showChecked(m_preferClaudeApp, m_page.prefersClaudeApp());
    m_trusted->setVisible(m_poll.trusted());
    m_turnOn->setVisible(!m_poll.trusted());
}

void AdvancedSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_poll.start();
}

void AdvancedSettings::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_poll.stop();
}

} // namespace purrlot
