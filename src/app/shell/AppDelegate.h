#pragma once

#include "core/base/AppPaths.h"
#include "core/board/Presence.h"
#include "core/system/ProgramInstance.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

class QWidget;
class QWindow;

namespace purrlot {

class AnimationClock;
class CatFieldWindows;
class DialogsInFront;
class MenuKeyboardReturn;
class DiagnosticWindow;
class LoginItem;
class SettingsWindowController;
class Updates;
class BoardMenu;
class DockIcon;
class MainMenuController;
class MenuBarItem;
class PurrlotModel;
class PurrlotPanel;
class ProgramActivation;
class ProgramHerd;
class PurrlotWindow;
class PurrlotWindowController;
class QtAnnouncer;
class SearchPanelController;
class Settings;
class SettingsWatch;
struct ProgramServices;

// The program's start-up and its presence on the desktop: it owns the settings, the model
// and every window and menu for the life of the process, builds them in order once the
// application object exists, and applies the presence mode at start and whenever it changes.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(const AppPaths& paths, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Image exports asked for (which end the process), the claim on the home, the main menu,
    // the tray item, the search key, then the board, shown unless the program lives in the tray
    // only. False when the program already runs on this home: that one was asked to bring its
    // board forward, and this process ends.
    bool applicationDidFinishLaunching();
    // How the claim on the home went: after a false start, whether the running program was told.
    ProgramInstance::Claim claim() const { return m_claim; }

    // Closing the last window quits only when the board is the program's one presence.
    static bool shouldTerminateAfterLastWindowClosed(Presence presence)
    {
        return presence == Presence::window;
    }

    PurrlotPanel* panel() const { return m_panel.get(); }
    // The program's own windows that are built: the board first, then the settings window.
    QList<QWidget*> windows() const;

private:
    // The one place that applies a presence: the quitting rule, the tray item and the board.
    void applyPresence(Presence presence);
    void makeHerd();
    // Our windows shown now that stand above the cats.
    std::vector<QWindow*> windowsAboveCats() const;
    void showSettings();
    // Quit Purrlot and its key: asks first while changes are still waiting to be written.
    void quitFromMenus();
    // Follows the desktop's tray host from start to end: tray only without one shows the
    // board (after a short wait at start, for a tray that starts after us), and a tray that
    // appears later hides it again.
    void watchTrayHost();
    void trayHostChanged();
    // The search panel's controller, made with its model and index on first use.
    SearchPanelController& search();
    // Makes the search panel once the board has been painted (at once without a board), so
    // that the search key's first press only fills and shows it.
    void prepareSearch();

    AppPaths m_paths;
    std::unique_ptr<ProgramInstance> m_instance;
    ProgramInstance::Claim m_claim = ProgramInstance::Claim::unavailable;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<SettingsWatch> m_settingsWatch;
    std::unique_ptr<ProgramServices> m_services;
    std::unique_ptr<PurrlotModel> m_model;
    std::unique_ptr<AnimationClock> m_clock;
    std::unique_ptr<PurrlotWindowController> m_controller;
    std::unique_ptr<BoardMenu> m_boardMenu;
    std::unique_ptr<MainMenuController> m_mainMenu;
    std::unique_ptr<MenuBarItem> m_tray;
    std::unique_ptr<LoginItem> m_loginItem;
    std::unique_ptr<SettingsWindowController> m_settingsWindow;
    std::unique_ptr<DiagnosticWindow> m_diagnosticWindow;
    std::unique_ptr<QtAnnouncer> m_announcer;
    std::unique_ptr<SearchPanelController> m_search;
    QPointer<PurrlotWindow> m_boardView;
    std::unique_ptr<ProgramActivation> m_activation; // outlives the updates that call it
    std::unique_ptr<Updates> m_updates;
    // Outlives the panel, whose teardown stops the model and may still report changes.
    std::unique_ptr<DockIcon> m_dockIcon;
    std::unique_ptr<PurrlotPanel> m_panel;
    std::unique_ptr<DialogsInFront> m_dialogsInFront;
    std::unique_ptr<MenuKeyboardReturn> m_menuKeyboard;
    // The cats' windows outlive the herd, whose cats are placed on them; both go before the
    // board and the tray they come out of.
    std::unique_ptr<CatFieldWindows> m_catFields;
    std::unique_ptr<ProgramHerd> m_herd;
    Presence m_presence = Presence::both;
    QTimer m_trayWatch;
    bool m_trayHost = false;      // a tray host was there at the last look
    bool m_waitingForTray = true; // the first seconds, while a tray host may still start
    bool m_askingToQuit = false;
};

} // namespace purrlot
