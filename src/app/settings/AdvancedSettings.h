#pragma once

#include "app/settings/OptionKey.h"
#include "core/base/Clock.h"
#include "core/settings/AdvancedPage.h"
#include "core/settings/PermissionPoll.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;

namespace purrlot {

class SettingsSection;
class SettingsWatch;

// The Advanced page: test releases (where updates are set up: shown while Alt is held or once
// they are on), the Claude app over the editor, and whether windows can be raised precisely,
// checked every second while the page is on screen.
class AdvancedSettings : public QWidget {
    Q_OBJECT

public:
    struct Hooks {
        // Whether the desktop lets us raise other windows; yes when empty.
        std::function<bool()> canRaiseWindows;
        // Asks the desktop for that permission; none where there is nothing to ask, which
        // greys "Turn On…" out.
        std::function<void()> requestPermission;
        // Runs the once-a-second check; the main thread's timers when none.
        Scheduler* scheduler = nullptr;
        // The modifier keys down when the page is made; the keyboard's when empty.
        OptionKey::ModifierQuery modifiers;
        // The build has an update feed; without one the page has no Updates section.
        bool updatesConfigured = false;
    };

    AdvancedSettings(SettingsWatch& watch, Hooks hooks, QWidget* parent = nullptr);
    ~AdvancedSettings() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void showValues();

    SettingsWatch& m_watch;
    Hooks m_hooks;
    std::unique_ptr<Scheduler> m_ownScheduler;
    AdvancedPage m_page;
    OptionKey m_option;
    PermissionPoll m_poll;
    SettingsSection* m_updates = nullptr;
    QCheckBox* m_testReleases = nullptr;
    QCheckBox* m_preferClaudeApp = nullptr;
    QWidget* m_trusted = nullptr;
    QPushButton* m_turnOn = nullptr;
};

} // namespace purrlot
