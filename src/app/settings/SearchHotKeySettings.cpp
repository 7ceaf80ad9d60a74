/*
 * Ties one checkbox to a stored choice and to the registration of a system-wide key. A flip by the
 * user runs switched(), which stores the choice and then registers or unregisters the key. A
 * change in the settings or in the key's taken state runs refresh(), which brings the checkbox and
 * the note's row up to date.
 */
#include "app/settings/SearchHotKeySettings.h"

#include "app/search/GlobalHotKey.h"
#include "app/settings/Note.h"
#include "app/shell/SettingsWatch.h"
#include "core/base/KeyNames.h"
#include "core/base/Settings.h"
#include "core/search/SearchHotKey.h"

#include <QCheckBox>

namespace purrlot {

SearchHotKeySettings::SearchHotKeySettings(SettingsWatch& settings, GlobalHotKey* hotKey,
                                           QWidget* parent)
    : SettingsSection(nullptr, nullptr, parent), m_settings(settings), m_hotKey(hotKey),
      m_switch(new QCheckBox),
      m_note(
          new Note(KeyNames::forDesktop(u"Another app's already using ⌃⌥⌘F, so we can't use it.")))
{
    m_switch->setAccessibleName(QStringLiteral("Find a session from anywhere"));
    addRow(KeyNames::forDesktop(u"Find a session from anywhere with ⌃⌥⌘F"),
           QStringLiteral("Works whichever app you're in."), m_switch);
    m_noteRow = addWidget(m_note);
    // Comes after the row is added, because refresh() shows or hides m_noteRow.
    refresh();
    connect(m_switch, &QCheckBox::toggled, this, &SearchHotKeySettings::switched);
    connect(&m_settings, &SettingsWatch::changed, this, &SearchHotKeySettings::refresh);
    if (m_hotKey)
        connect(m_hotKey, &GlobalHotKey::takenChanged, this, &SearchHotKeySettings::refresh);
}

bool SearchHotKeySettings::isTakenNoteShown() const
{
    // Asks whether the note would show if this section did, so the answer holds even while the
    // window is closed.
    return m_note->isVisibleTo(this);
}

void SearchHotKeySettings::switched(bool on)
{
    SearchHotKey::set(on, m_settings.settings());
    if (m_hotKey) {
        if (on)
            m_hotKey->registerKey();
        else
            m_hotKey->unregisterKey();
    }
}

void SearchHotKeySettings::refresh()
{
    const bool on = SearchHotKey::isEnabled(m_settings.settings());
    SettingsForm::showChecked(m_switch, on);
    setRowVisible(m_noteRow, on && m_hotKey && m_hotKey->isTaken());
}

} // namespace purrlot
