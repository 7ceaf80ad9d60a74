#pragma once

#include "app/settings/SettingsForm.h"

class QCheckBox;

namespace purrlot {

class GlobalHotKey;
class Note;
class SettingsWatch;

// The General page's section for the system-wide search key: a switch stored under
// `search.hotKey` that takes or gives back the key as the user flips it, and a note while the
// switch is on but another program holds the key.
class SearchHotKeySettings : public SettingsSection {
    Q_OBJECT

public:
    // Without a `hotKey` the switch only stores the choice.
    SearchHotKeySettings(SettingsWatch& settings, GlobalHotKey* hotKey, QWidget* parent = nullptr);

    QCheckBox* enabledSwitch() const { return m_switch; }
    // Shown while the key is wanted and taken.
    Note* takenNote() const { return m_note; }
    bool isTakenNoteShown() const;

private:
    void switched(bool on);
    void refresh();

    SettingsWatch& m_settings;
    GlobalHotKey* m_hotKey;
    QCheckBox* m_switch;
    Note* m_note;
    QWidget* m_noteRow;
};

} // namespace purrlot
