#pragma once

#include "core/shell/MainMenuLayout.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QUrl;
class QWidget;

namespace purrlot {

class Clock;
class HiddenMenu;
class OwnWindow;
class PurrlotModel;
class PurrlotWindowController;
class SettingsWatch;

// The program's main menu: application menu, File, Edit, View and Help, built once from
// MainMenuLayout. It lives in a parentless menu bar, which no desktop shows, so the board's
// menu carries its submenus. Every key equivalent also works as an application-wide shortcut
// in the windows handed to `addShortcutsTo`.
class MainMenuController : public QObject {
    Q_OBJECT

public:
    // What the shell does for the items that belong to other windows. An item whose hook is
    // missing is disabled.
    struct Hooks {
        std::function<void()> findSession;
        std::function<void()> showSettings;
        std::function<void()> checkForUpdates;
        std::function<void()> showDiagnosticReport;
        std::function<QString()> boardDetails;
        std::function<void(const QUrl&)> openUrl;        // default: QDesktopServices
        std::function<void()> quit;                      // default: QApplication::quit
        std::function<QList<QWidget*>()> programWindows; // what Hide minimises
        bool updatesConfigured;                          // false in a value-initialised Hooks{}
        MainMenuLayout::Links links;                     // none: Help leaves their items out
    };

    // `ownWindow` minimises the other programs' windows (Hide Others).
    MainMenuController(PurrlotModel& model, PurrlotWindowController& controller,
                       SettingsWatch& settings, const Clock& clock, OwnWindow& ownWindow,
                       Hooks hooks = {}, QObject* parent = nullptr);
    ~MainMenuController() override;

    // Builds the five menus into the menu bar; once.
    void install();
    QMenuBar* menuBar() const { return m_menuBar; }
    QList<QMenu*> menus() const;
    QMenu* menu(MainMenuLayout::Menu which) const;
    // The action of the first item (or the alternate) with this action.
    QAction* action(MainMenuLayout::Action action, bool alternate = false) const;

    // Makes every key equivalent an application-wide shortcut while `window` is visible.
    void addShortcutsTo(QWidget* window);

    // As a menu opens: ticks, the hidden tiles, pruning, the option-key alternates.
    void menuNeedsUpdate(QMenu* menu);
    // Shows each alternate instead of its primary while `held`.
    void showAlternates(QMenu* menu, bool held);

    void sendFeedback();
    void copyBoardDetails();

    // The text field the Edit items act on: the one with the keyboard focus, or the one that
    // had it when a menu took the focus; none when the focus is elsewhere.
    QWidget* editTarget() const { return m_editTarget; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* buildMenu(const MainMenuLayout::MenuData& data);
    QAction* buildItem(QMenu* menu, const MainMenuLayout::Item& item);
    void perform(MainMenuLayout::Action action);
    // About Purrlot: a small box, wide enough for its title.
    void showAbout();
    // The shell's hook for an item of another window (empty when not handed over); none for
    // the menu's own items.
    std::optional<std::function<void()>> hookFor(MainMenuLayout::Action action);
    void pruneEdit(QMenu* menu);
    void pruneHelp(QMenu* menu);
    void focusMoved(QWidget* now);
    void updateEditItems();
    void openUrl(const QUrl& url);

    PurrlotModel& m_model;
    PurrlotWindowController& m_controller;
    SettingsWatch& m_settings;
    OwnWindow& m_ownWindow;
    Hooks m_hooks;
    HiddenMenu* m_hidden;
    QMenuBar* m_menuBar = nullptr;
    std::map<MainMenuLayout::Menu, QMenu*> m_menus;
    struct Built {
        MainMenuLayout::Item item;
        QAction* action;
    };
    std::vector<Built> m_items;
    QPointer<QAction> m_alwaysOnTopItem;
    QPointer<QAction> m_singleRowItem;
    QPointer<QAction> m_showHiddenItem;
    QPointer<QAction> m_unpinAllItem;
    QPointer<QWidget> m_editTarget;
    QPointer<QMenu> m_editMenu;
    QPointer<QMenu> m_helpMenu;
    QList<QAction*> m_ourHelpItems;
    QList<QAction*> m_ourEditItems;
};

} // namespace purrlot
