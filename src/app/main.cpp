#include "AnimationClock.h"
#include "AppPaths.h"
#include "BoardMenu.h"
#include "DockIcon.h"
#include "MenuBarItem.h"
#include "ProgramModel.h"
#include "PurrlotPanel.h"
#include "PurrlotWindow.h"
#include "PurrlotWindowController.h"
#include "Settings.h"
#include "SettingsWatch.h"
#include "board/Presence.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

// A first start-up: the settings, the model over its five sources, and the board in its
// window, and the tray item where the presence asks for it. The menus and the other presence
// steps come with the application shell.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Purrlot"));
    QApplication::setQuitOnLastWindowClosed(false);

    using namespace purrlot;
    const AppPaths paths = AppPaths::system();
    Settings settings(paths.settingsFile());
    SettingsWatch settingsWatch(settings);
    ProgramServices services(settings);
    std::unique_ptr<PurrlotModel> model = makeProgramModel(paths, settings, services);
    PurrlotModel::setShared(model.get());

    AnimationClock clock;
    PurrlotWindowController controller(settings);
    PurrlotWindowController::setShared(&controller);
    // Find Session and Settings come with the search panel and the settings window.
    BoardMenu boardMenu(*model, controller, settingsWatch, services.clock);
    BoardMenu::setShared(&boardMenu);
    MenuBarItem::Hooks trayHooks;
    trayHooks.showBoard = [&controller] { controller.showBoard(); };
    MenuBarItem tray(*model, settingsWatch, services.clock, trayHooks);
    int status = 0;
    {
        // Outlives the panel, whose teardown stops the model and may still report changes.
        DockIcon dockIcon;
        PurrlotPanel panel(controller, settings);
        auto* board =
            new PurrlotWindow(*model, controller, settingsWatch, clock, services.power.get());
        board->setBoardMenu(boardMenu.menu());
        panel.setContent(board);
        controller.attach(&panel);
        board->appear();
        // The taskbar icon follows the first slots' states; it is drawn again only when they
        // change, so every change of the sessions or the pins may ask.
        dockIcon.update(model->board());
        for (auto signal : {&PurrlotModel::sessionsChanged, &PurrlotModel::pinsChanged})
            QObject::connect(model.get(), signal, &panel,
                             [&dockIcon, &model] { dockIcon.update(model->board()); });
        for (auto signal : {&PurrlotModel::sessionsChanged, &PurrlotModel::pinsChanged})
            QObject::connect(model.get(), signal, &tray, [&tray] { tray.update(); });
        auto showBoard = [&panel] {
            panel.show();
            panel.raise();
            panel.activateWindow();
        };
        const Presence presence = Presences::current(settings);
        tray.apply(presence);
        if (Presences::showsWindow(presence))
            showBoard();
        // A tray host may start after us; without one a tray-only program would be
        // unreachable, so after a few tries the board shows too.
        QTimer trayWait;
        int trayTries = 0;
        constexpr int maxTrayTries = 5;
        trayWait.setInterval(1000);
        QObject::connect(&trayWait, &QTimer::timeout, &panel, [&] {
            if (QSystemTrayIcon::isSystemTrayAvailable() || ++trayTries >= maxTrayTries) {
                trayWait.stop();
                if (!QSystemTrayIcon::isSystemTrayAvailable() && presence == Presence::menuBar)
                    showBoard();
            }
        });
        if (Presences::showsMenuBar(presence) && !QSystemTrayIcon::isSystemTrayAvailable())
            trayWait.start();
        status = QApplication::exec();
        // The board goes first and stops the model.
    }
    BoardMenu::setShared(nullptr);
    PurrlotWindowController::setShared(nullptr);
    PurrlotModel::setShared(nullptr);
    return status;
}
