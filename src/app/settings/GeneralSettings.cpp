#include "app/settings/GeneralSettings.h"

#include "app/settings/Note.h"
#include "app/settings/SearchHotKeySettings.h"
#include "app/shell/SettingsWatch.h"
#include "core/base/KeyNames.h"
#include "core/base/Settings.h"
#include "core/board/BoardSettings.h"
#include "core/board/Presence.h"
#include "core/system/LoginItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStandardItemModel>

namespace purrlot {

GeneralSettings::GeneralSettings(SettingsWatch& settings, LoginItem* loginItem,
                                 GlobalHotKey* hotKey, QWidget* parent)
    : SettingsForm(parent), m_settings(settings), m_loginItem(loginItem), m_presence(new QComboBox),
      m_presenceNote(new Note(QString())), m_login(new QCheckBox),
      m_problemNote(new Note(QString())), m_alwaysOnTop(new QCheckBox)
{
    for (Presence presence : Presences::allCases)
        m_presence->addItem(KeyNames::forDesktop(Presences::title(presence)), toString(presence));
    SettingsSection* where = addSection();
    where->addRow(QStringLiteral("Show Purrlot in"), QString(), m_presence);
    where->addWidget(m_presenceNote);

    m_loginSection = addSection();
    m_login->setAccessibleName(QStringLiteral("Open at login"));
    m_loginSection->addRow(QStringLiteral("Open at login"), QString(), m_login);
    m_problemRow = m_loginSection->addWidget(m_problemNote);
    m_loginSection->setRowVisible(m_problemRow, false);
    m_alwaysOnTop->setAccessibleName(QStringLiteral("Keep above other windows"));
    m_loginSection->addRow(QStringLiteral("Keep above other windows"), QString(), m_alwaysOnTop);
    m_loginSection->addWidget(new Note(QStringLiteral(
        "Kept on top, the board also stays with you when you switch desktops, and floats over "
        "full-screen apps.")));

    m_hotKey = new SearchHotKeySettings(settings, hotKey);
    addSection(m_hotKey);

    // Asked once: afterwards the switch changes only by the user's hand and its corrections.
    m_login->setChecked(m_loginItem && m_loginItem->isEnabled());
    refresh();

    connect(m_presence, &QComboBox::currentIndexChanged, this, &GeneralSettings::presenceChosen);
    connect(m_login, &QCheckBox::toggled, this, &GeneralSettings::loginSwitched);
    connect(m_alwaysOnTop, &QCheckBox::toggled, this, &GeneralSettings::alwaysOnTopSwitched);
    connect(&m_settings, &SettingsWatch::changed, this, &GeneralSettings::refresh);
}

QString GeneralSettings::noTrayHostText()
{
    return QStringLiteral("This desktop has no tray right now, so the board stays on screen. "
                          "Once a tray is there, this can be chosen again.");
}

void GeneralSettings::setHasTrayHost(bool has)
{
    m_hasTrayHost = has;
    const int index = m_presence->findData(toString(Presence::menuBar));
    auto* items = qobject_cast<QStandardItemModel*>(m_presence->model());
    if (index < 0 || !items)
        return;
    QStandardItem* item = items->item(index);
    item->setEnabled(has);
    item->setToolTip(has ? QString() : noTrayHostText());
}

void GeneralSettings::presenceChosen(int index)
{
    if (index < 0 || index >= int(Presences::allCases.size()))
        return;
    // The shell applies the new presence when it hears of the change, and so does this page.
    Presences::set(Presences::allCases[std::size_t(index)], m_settings.settings());
}

void GeneralSettings::loginSwitched(bool on)
{
    runLoginSteps(on, false);
}

void GeneralSettings::runLoginSteps(bool on, bool correcting)
{
    if (!m_loginItem)
        return;
    const std::optional<QString> outcome = m_loginItem->set(on);
    // A correction that goes through must not hide why the user's own change did not.
    if (!correcting || outcome)
        m_problem = outcome;
    m_problemNote->setText(m_problem.value_or(QString()));
    m_loginSection->setRowVisible(m_problemRow, m_problem.has_value());

    const bool enabled = m_loginItem->isEnabled();
    if (enabled == m_login->isChecked())
        return;
    showChecked(m_login, enabled);
    // The switch now shows what is so; it is put right once, never again from the correction
    // itself, so a login item that keeps disagreeing cannot make us loop.
    if (!correcting)
        runLoginSteps(enabled, true);
}

void GeneralSettings::alwaysOnTopSwitched(bool on)
{
    // The board passes the setting on to its window.
    m_settings.set(BoardSettings::alwaysOnTop, on);
}

void GeneralSettings::refresh()
{
    const Settings& settings = m_settings.settings();
    const Presence presence = Presences::current(settings);
    showIndex(m_presence, m_presence->findData(toString(presence)));
    m_presenceNote->setText(KeyNames::forDesktop(Presences::caption(presence)));
    showChecked(m_alwaysOnTop, settings.get(BoardSettings::alwaysOnTop));
}

} // namespace purrlot
