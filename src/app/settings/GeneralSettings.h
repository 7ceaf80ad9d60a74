#pragma once

#include "app/settings/SettingsForm.h"

#include <optional>

class QCheckBox;
class QComboBox;

namespace purrlot {

class GlobalHotKey;
class LoginItem;
class Note;
class SearchHotKeySettings;
class SettingsWatch;

// The General page: where the program shows itself, opening at login, keeping the board on
// top, and the system-wide search key.
class GeneralSettings : public SettingsForm {
    Q_OBJECT

public:
    // Without a `loginItem` the login switch is off and does nothing but switch.
    GeneralSettings(SettingsWatch& settings, LoginItem* loginItem, GlobalHotKey* hotKey,
                    QWidget* parent = nullptr);

    QComboBox* presencePicker() const { return m_presence; }
    Note* presenceNote() const { return m_presenceNote; }
    QCheckBox* loginSwitch() const { return m_login; }
    // The last message of a refused change of the login switch, none after a change that
    // went through.
    std::optional<QString> problem() const { return m_problem; }
    Note* problemNote() const { return m_problemNote; }
    QCheckBox* alwaysOnTopSwitch() const { return m_alwaysOnTop; }
    SearchHotKeySettings* hotKeySettings() const { return m_hotKey; }

    // Whether the desktop has a tray to show the program in. Without one "Tray only" is greyed
    // and says why: the board stays on screen whatever is chosen, so that the program stays
    // reachable.
    void setHasTrayHost(bool has);
    bool hasTrayHost() const { return m_hasTrayHost; }
    // Why "Tray only" is greyed.
    static QString noTrayHostText();

private:
    void presenceChosen(int index);
    void loginSwitched(bool on);
    void runLoginSteps(bool on, bool correcting);
    void alwaysOnTopSwitched(bool on);
    void refresh();

    SettingsWatch& m_settings;
    LoginItem* m_loginItem;
    QComboBox* m_presence;
    Note* m_presenceNote;
    QCheckBox* m_login;
    SettingsSection* m_loginSection;
    QWidget* m_problemRow;
    Note* m_problemNote;
    std::optional<QString> m_problem;
    QCheckBox* m_alwaysOnTop;
    SearchHotKeySettings* m_hotKey;
    bool m_hasTrayHost = true;
};

} // namespace purrlot
