#pragma once

#include <QList>
#include <QObject>
#include <array>
#include <functional>

class QAction;
class QMenu;

namespace purrlot {

class Clock;
class HiddenMenu;
class PurrlotModel;
class PurrlotWindowController;
class SettingsWatch;

// The menu of the board's background: always on top, single row, unpin all, the hidden
// tiles, how often tiles bounce and how large they are, then Find Session, Settings and Quit.
// Built once; its ticks and enabled states are set again each time it opens, when it also
// says at its top that changes cannot be saved while the disk refuses them.
class BoardMenu : public QObject {
    Q_OBJECT

public:
    // What the application shell does for the items that are not the board's own. An item
    // whose hook is missing is disabled; Quit without a hook quits the application.
    struct Hooks {
        std::function<void()> findSession;
        std::function<void()> showSettings;
        std::function<void()> quit;
    };

    BoardMenu(PurrlotModel& model, PurrlotWindowController& controller, SettingsWatch& settings,
              const Clock& clock, Hooks hooks = {}, QObject* parent = nullptr);
    ~BoardMenu() override;

    QMenu* menu() const { return m_menu; }
    HiddenMenu& hiddenMenu() const { return *m_hidden; }

    // The main menu's submenus follow the board's own items (no desktop shows the main menu
    // bar); the shell hands them over once it has built them.
    void setShellMenus(const QList<QMenu*>& menus);

    // Sets ticks and enabled states from the model, the controller and the settings (as the
    // menu opens).
    void menuNeedsUpdate();

    QAction* alwaysOnTopItem() const { return m_alwaysOnTop; }
    QAction* singleRowItem() const { return m_singleRow; }
    QAction* unpinItem() const { return m_unpin; }
    QAction* unhideItem() const { return m_unhide; }
    const std::array<QAction*, 4>& bounceItems() const { return m_bounce; }
    const std::array<QAction*, 4>& sizeItems() const { return m_sizes; }

    // What the board's items store, the main menu's too. The window controller hears of the
    // stored values and applies them.
    // The opposite of the board's always-on-top state.
    static void toggleAlwaysOnTop(const PurrlotWindowController& controller,
                                  SettingsWatch& settings);
    // The opposite of the board's single-row mode.
    static void toggleSingleRow(const PurrlotWindowController& controller, SettingsWatch& settings);
    // Bigger or Smaller Tiles: the board's scale times `factor`, within its bounds.
    static void scaleBy(double factor, const PurrlotWindowController& controller,
                        SettingsWatch& settings);
    // More or Fewer Columns, and the single-row mode that follows from them.
    static void nudgeColumns(qint64 step, const PurrlotWindowController& controller,
                             SettingsWatch& settings);

private:
    void setBounce(int tag);
    void setScale(int tag);

    PurrlotModel& m_model;
    PurrlotWindowController& m_controller;
    SettingsWatch& m_settings;
    Hooks m_hooks;
    QMenu* m_menu;
    HiddenMenu* m_hidden;
    // At the top while the disk refuses our writes.
    QAction* m_unsaved = nullptr;
    QAction* m_unsavedSeparator = nullptr;
    QAction* m_alwaysOnTop = nullptr;
    QAction* m_singleRow = nullptr;
    QAction* m_unpin = nullptr;
    QAction* m_unhide = nullptr;
    std::array<QAction*, 4> m_bounce{};
    std::array<QAction*, 4> m_sizes{};
    QAction* m_shellSeparator = nullptr;
};

} // namespace purrlot
