#include "app/shell/AppDelegate.h"

#include "app/board/MenuKeyboardReturn.h"
#include "app/board/PurrlotPanel.h"
#include "app/board/PurrlotWindow.h"
#include "app/board/PurrlotWindowController.h"
#include "app/cats/CatFieldWindows.h"
#include "app/cats/CatSheet.h"
#include "app/cats/ProgramHerd.h"
#include "app/menus/BoardMenu.h"
#include "app/menus/MainMenuController.h"
#include "app/report/DiagnosticWindow.h"
#include "app/search/GlobalHotKey.h"
#include "app/search/SearchPanel.h"
#include "app/search/SearchPanelController.h"
#include "app/settings/SettingsWindowController.h"
#include "app/shell/AnimationClock.h"
#include "app/shell/DialogsInFront.h"
#include "app/shell/ProgramServices.h"
#include "app/shell/QuitQuestion.h"
#include "app/shell/SettingsWatch.h"
#include "app/tray/DockIcon.h"
#include "app/tray/MenuBarItem.h"
#include "core/actions/WindowFocus.h"
#include "core/base/PurrlotLog.h"
#include "core/base/Settings.h"
#include "core/base/StoreFile.h"
#include "core/report/DiagnosticReport.h"
#include "core/search/SearchHotKey.h"
#include "core/shell/BoardDetails.h"
#include "core/shell/Updates.h"
#include "core/system/OwnWindow.h"
#include "platform/linux/ProcProcessTable.h"
#include "platform/linux/ProgramFile.h"
#include "platform/linux/SocketProgramInstance.h"
#include "platform/x11/QtAnnouncer.h"
#include "platform/xdg/XdgLoginItem.h"

#include <QApplication>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <QWindow>
#include <cstdio>

namespace purrlot {

namespace {

// A tray host may start after us; it gets this many seconds before a tray-only program shows
// its board so that it stays reachable.
constexpr int trayWaitMs = 5000;
// How often the tray host is looked for: one question to the X server.
constexpr int trayLookMs = 1000;
// How long after one of our windows got the keyboard the cats are put above it again.
constexpr int restackAgainMs = 250;

} // namespace

// Brings the program forward before the update framework shows itself.
class ProgramActivation : public Updates::Activation {
public:
    explicit ProgramActivation(const AppDelegate& program) : m_program(program) {}

    void activate() override
    {
        for (QWidget* window : m_program.windows()) {
            if (window->isVisible()) {
                window->raise();
                window->activateWindow();
                return;
            }
        }
    }

private:
    const AppDelegate& m_program;
};

AppDelegate::AppDelegate(const AppPaths& paths, QObject* parent)
    : QObject(parent), m_paths(paths), m_settings(std::make_unique<Settings>(paths.settingsFile())),
      m_settingsWatch(std::make_unique<SettingsWatch>(*m_settings))
{
}

AppDelegate::~AppDelegate()
{
    // The cats go home with their herd before the board and the tray they come out of; the
    // board then goes and stops the model; the shared pointers go with their owners.
    m_herd.reset();
    m_catFields.reset();
    // The search panel, its model and its index go before the board model they read.
    m_search.reset();
    m_announcer.reset();
    if (m_dialogsInFront)
        qApp->removeEventFilter(m_dialogsInFront.get());
    if (m_menuKeyboard)
        qApp->removeEventFilter(m_menuKeyboard.get());
    if (m_services)
        m_services->windowNotFound = nullptr;
    m_menuKeyboard.reset();
    m_dialogsInFront.reset();
    m_panel.reset();
    m_dockIcon.reset();
    m_tray.reset();
    m_settingsWindow.reset();
    m_diagnosticWindow.reset();
    m_mainMenu.reset();
    m_boardMenu.reset();
}

bool AppDelegate::applicationDidFinishLaunching()
{
    CatSheet::writeIfAsked();
    CatSheet::writeSpritesIfAsked();
    CatSheet::writePortraitsIfAsked();

    // A second program on one home would show a second tray item and write the same stores.
    m_instance =
        std::make_unique<SocketProgramInstance>(SocketProgramInstance::folderFor(m_paths), m_paths);
    const ProgramInstance::Claim claim = m_instance->claim([this] {
        if (m_controller)
            m_controller->showBoard();
    });
    m_claim = claim;
    if (claim == ProgramInstance::Claim::elsewhere || claim == ProgramInstance::Claim::unanswered)
        return false;
    // The program runs on with its defaults; whoever started it from a terminal hears why.
    if (const QString refusal = m_settings->refusal(); !refusal.isEmpty())
        std::fprintf(stderr, "Purrlot: settings are not saved this run: %s\n", qPrintable(refusal));
    // Temporary files of our own writes that a kill cut short, before anything writes anew.
    StoreFile::removeLeftovers(m_paths.appSupport);
    StoreFile::removeLeftovers(QFileInfo(m_paths.settingsFile()).path());
    const QFileInfo loginEntry(XdgLoginItem(m_paths.configHome, QString()).entryPath());
    StoreFile::removeLeftovers(loginEntry.path(), loginEntry.fileName());

    m_presence = Presences::current(*m_settings);

    m_services = std::make_unique<ProgramServices>(*m_settings);
    m_model = makeProgramModel(m_paths, *m_settings, *m_services);
    m_clock = std::make_unique<AnimationClock>();
    m_controller = std::make_unique<PurrlotWindowController>(*m_settings, *m_services->ownWindow);
    makeHerd();

    m_activation = std::make_unique<ProgramActivation>(*this);
    m_updates = std::make_unique<Updates>(Updates::buildFeed(), *m_settings, *m_activation);

    const QString program = ProgramFile::started();
    auto loginItem = std::make_unique<XdgLoginItem>(m_paths.configHome, program);
    // Switched on from a build folder and then installed: the login start moves to the
    // installed program, which outlives a cleaned or moved build.
    if (XdgLoginItem::isInstalled(program)) {
        if (const std::optional<QString> why = loginItem->followProgram())
            PurrlotLog::note(QStringLiteral("login item: not moved to this program: ") + *why);
    }
    m_loginItem = std::move(loginItem);
    WindowFocus* focus = m_services->focus.get();
    m_settingsWindow = std::make_unique<SettingsWindowController>(
        SettingsWindowController::Context{*m_settingsWatch,
                                          m_model.get(),
                                          m_services->hotKey.get(),
                                          m_loginItem.get(),
                                          {},
                                          [focus] { return focus->canRaiseWindows(); },
                                          [this] { return m_trayHost; },
                                          m_services->ownWindow->hasCompositor(),
                                          m_updates->isConfigured()});
    m_herd->attach(*m_settingsWindow);

    // Find Session and the diagnostic report come with their own windows.
    BoardMenu::Hooks boardHooks;
    boardHooks.findSession = [this] { search().show(); };
    boardHooks.showSettings = [this] { showSettings(); };
    boardHooks.quit = [this] { quitFromMenus(); };
    m_boardMenu = std::make_unique<BoardMenu>(*m_model, *m_controller, *m_settingsWatch,
                                              m_services->clock, boardHooks);

    DiagnosticWindow::Context report;
    report.facts = [this](const PurrlotModel& model) {
        return DiagnosticReport::facts(model, *m_settings, m_services->clock.now());
    };
    report.build = [paths = m_paths,
                    processes = m_services->processes.get()](const DiagnosticReport::Facts& facts) {
        return DiagnosticReport::make(facts, paths, Date::now(), *processes);
    };
    report.feedbackAddress = MainMenuLayout::buildLinks().support.has_value();
    m_diagnosticWindow = std::make_unique<DiagnosticWindow>(std::move(report));

    MainMenuController::Hooks menuHooks{};
    menuHooks.findSession = [this] { search().show(); };
    menuHooks.showSettings = [this] { showSettings(); };
    menuHooks.showDiagnosticReport = [this] { m_diagnosticWindow->show(*m_model); };
    menuHooks.programWindows = [this] { return windows(); };
    menuHooks.boardDetails = [this] { return BoardDetails::text(*m_model, *m_settings); };
    menuHooks.updatesConfigured = m_updates->isConfigured();
    menuHooks.links = MainMenuLayout::buildLinks();
    menuHooks.checkForUpdates = [this] { m_updates->controller().checkForUpdates(); };
    menuHooks.quit = [this] { quitFromMenus(); };
    m_mainMenu =
        std::make_unique<MainMenuController>(*m_model, *m_controller, *m_settingsWatch,
                                             m_services->clock, *m_services->ownWindow, menuHooks);

    MenuBarItem::Hooks trayHooks;
    trayHooks.findSession = [this] { search().show(); };
    trayHooks.showBoard = [this] { m_controller->showBoard(); };
    if (menuHooks.links.support)
        trayHooks.sendFeedback = [this] { m_mainMenu->sendFeedback(); };
    trayHooks.showSettings = [this] { showSettings(); };
    if (menuHooks.links.site)
        trayHooks.openChangelog = [this] {
            m_mainMenu->action(MainMenuLayout::Action::openChangelog)->trigger();
        };
    if (m_updates->isConfigured())
        trayHooks.checkForUpdates = menuHooks.checkForUpdates;
    trayHooks.quit = [this] { quitFromMenus(); };
    m_tray =
        std::make_unique<MenuBarItem>(*m_model, *m_settingsWatch, m_services->clock, trayHooks);
    m_herd->attach(*m_tray);

    // The press reaches us inside the X event filter; the panel opens after it has returned.
    connect(
        m_services->hotKey.get(), &GlobalHotKey::pressed, this, [this] { search().toggle(); },
        Qt::QueuedConnection);
    if (SearchHotKey::isEnabled(*m_settings))
        m_services->hotKey->registerKey();
    else
        m_services->hotKey->unregisterKey();

    // The board exists in every mode: the model runs under it and the tray can show it.
    m_dockIcon = std::make_unique<DockIcon>();
    m_panel = std::make_unique<PurrlotPanel>(*m_controller, *m_settings,
                                             m_services->ownWindow->hasCompositor());
    auto* board = new PurrlotWindow(*m_model, *m_controller, *m_settingsWatch, *m_clock,
                                    m_services->power.get());
    m_boardView = board;
    board->setAccessibilityDisplay(m_services->accessibility.get());
    board->setBoardMenu(m_boardMenu->menu());
    m_herd->attach(*board);
    m_panel->setContent(board);
    board->watchCover(*m_services->cover);
    m_controller->attach(m_panel.get());
    m_dialogsInFront = std::make_unique<DialogsInFront>(*m_panel, m_services->ownWindow.get());
    qApp->installEventFilter(m_dialogsInFront.get());
    if (m_services->keyboard) {
        m_menuKeyboard = std::make_unique<MenuKeyboardReturn>(*m_panel, *m_services->keyboard);
        qApp->installEventFilter(m_menuKeyboard.get());
        m_services->windowNotFound = [keyboard = m_menuKeyboard.get()] {
            keyboard->clickFoundNothing();
        };
    }

    board->appear();

    connect(m_settingsWatch.get(), &SettingsWatch::changed, this, [this](const QString& key) {
        if (key != Presences::setting.key)
            return;
        const Presence presence = Presences::current(*m_settings);
        if (presence != m_presence)
            applyPresence(presence);
    });
    m_trayHost = QSystemTrayIcon::isSystemTrayAvailable();
    applyPresence(m_presence);
    // What the board's first showing need not wait for comes after it: the main menu, and
    // the taskbar icon (sent with every window, the board's among them).
    m_mainMenu->install();
    // A menu bar without a window is exported to no desktop's global menu: the board's menu
    // carries the main menu's submenus everywhere.
    m_boardMenu->setShellMenus(m_mainMenu->menus());
    m_mainMenu->addShortcutsTo(m_panel.get());
    // The taskbar icon and the tray follow the first slots' states; each draws again only
    // when they change, so every change of the sessions or the pins may ask.
    for (auto signal : {&PurrlotModel::sessionsChanged, &PurrlotModel::pinsChanged}) {
        connect(m_model.get(), signal, m_panel.get(), [this] {
            m_dockIcon->update(m_model->board());
            m_tray->update();
        });
    }
    m_dockIcon->update(m_model->board());
    watchTrayHost();
    prepareSearch();
    // The herd hears only of changes: sessions read before it was attached get their cats now
    // that the board is shown as it will be and its tiles and the tray icon can be found.
    m_herd->herd().sync();
    return true;
}

std::vector<QWindow*> AppDelegate::windowsAboveCats() const
{
    // A panel fading out stands above nothing: the window it gives the keyboard back to is
    // raised over it, and the cats must not go under the panel, and so under that window.
    if (!m_search || !m_search->panel() || !m_search->panel()->isVisible() ||
        m_search->state() == SearchPanelController::State::closing)
        return {};
    return {m_search->panel()->windowHandle()};
}

void AppDelegate::makeHerd()
{
    // The cat windows and the herd make each other's cats: the windows first, told of the herd
    // once it exists. The cats, their rigs and the windows painting them share the board's
    // monotonic clock, which outlives them all.
    const AnimationClock* clock = m_clock.get();
    std::function<double()> mediaTime = [clock] { return clock->now(); };
    m_catFields = std::make_unique<CatFieldWindows>(
        CatFieldWindows::Services{nullptr,
                                  m_services->pointer.get(),
                                  m_services->ownWindow.get(),
                                  m_settings.get(),
                                  mediaTime,
                                  {},
                                  [this] { return windowsAboveCats(); }});
    m_herd = std::make_unique<ProgramHerd>(ProgramHerd::Parts{
        .model = *m_model,
        .settings = *m_settings,
        .clock = m_services->clock,
        .scheduler = m_services->scheduler,
        .alarm = *m_services->alarm,
        .pointer = *m_services->pointer,
        .windows = *m_services->desktopWindows,
        .fields = *m_catFields,
        .power = m_services->power.get(),
        .mediaTime = mediaTime,
        .launched = m_services->clock.now(),
        .aboveCats = [this](quint64 id) { return m_catFields->standsAbove(id); },
    });
    m_catFields->setHerd(&m_herd->actions());
    // The window manager raises the window it gives the keyboard to over every other, the cat
    // windows included: the board clicked, or given the keyboard back by Find Session. The
    // cats go back above it at once, and once more a moment later: the raise may come after
    // the keyboard has.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, m_catFields.get(),
            [fields = m_catFields.get()](QWindow* window) {
                if (!window)
                    return;
                fields->restack();
                QTimer::singleShot(restackAgainMs, fields, [fields] { fields->restack(); });
            });
}

void AppDelegate::applyPresence(Presence presence)
{
    // There is no Dock here, so no activation policy to set: in tray-only mode no window is
    // shown and nothing appears in the taskbar.
    m_presence = presence;
    QApplication::setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed(presence));
    // The board first: the tray icon's docking takes its time, and the board need not wait.
    if (Presences::showsWindow(presence))
        m_controller->showBoard();
    m_tray->apply(presence);
    if (!Presences::showsWindow(presence) && m_trayHost)
        m_panel->hide();
    // Without a tray the board stays as it is: hiding it would leave the program unreachable.
}

void AppDelegate::showSettings()
{
    const bool first = m_settingsWindow->window() == nullptr;
    m_settingsWindow->show();
    // Built on its first show: from then on it has the main menu's keys too (Ctrl+W closes it).
    if (first)
        m_mainMenu->addShortcutsTo(m_settingsWindow->window());
}

void AppDelegate::watchTrayHost()
{
    QTimer::singleShot(trayWaitMs, this, [this] {
        m_waitingForTray = false;
        trayHostChanged();
    });
    m_trayWatch.setInterval(trayLookMs);
    connect(&m_trayWatch, &QTimer::timeout, this, [this] {
        const bool available = QSystemTrayIcon::isSystemTrayAvailable();
        if (available == m_trayHost)
            return;
        m_trayHost = available;
        trayHostChanged();
    });
    m_trayWatch.start();
}

void AppDelegate::trayHostChanged()
{
    m_settingsWindow->trayHostChanged();
    if (m_presence != Presence::menuBar)
        return;
    if (m_trayHost) {
        // The tray is there again: tray only means what it says.
        m_panel->hide();
    } else if (!m_waitingForTray && !m_panel->isVisible()) {
        // The board shows so that the program stays reachable, without taking the keyboard
        // from the window the user is in.
        m_panel->show();
    }
}

SearchPanelController& AppDelegate::search()
{
    if (m_search)
        return *m_search;
    // Announcements come from the panel, once it is made.
    m_announcer = std::make_unique<QtAnnouncer>([this]() -> QObject* {
        return m_search && m_search->panel() ? m_search->panel()->speaker() : nullptr;
    });
    SearchPanelController::Context context;
    context.model = searchCollaborators(m_paths, *m_settings, *m_services, *m_model, *m_announcer);
    context.clock = &m_services->clock;
    context.scheduler = &m_services->scheduler;
    context.keyboard = m_services->keyboard.get();
    context.layout = m_services->layout.get();
    context.display = m_services->accessibility.get();
    context.translucent = [this] { return m_services->ownWindow->hasCompositor(); };
    context.beep = [] { QApplication::beep(); };
    m_search = std::make_unique<SearchPanelController>(std::move(context));
    // The panel stands above the cats: once it is on screen they go back under it.
    connect(m_search.get(), &SearchPanelController::painted, this, [this] {
        if (m_catFields)
            m_catFields->restack();
    });
    return *m_search;
}

void AppDelegate::prepareSearch()
{
    // After the event that painted the board, so that the panel never delays its first paint.
    auto prepare = [this] { QTimer::singleShot(0, this, [this] { search().prepare(); }); };
    if (!m_panel->isVisible()) {
        prepare();
        return;
    }
    auto exposed = std::make_shared<QMetaObject::Connection>();
    *exposed =
        connect(m_panel.get(), &PurrlotPanel::exposureChanged, this, [exposed, prepare](bool seen) {
            if (!seen)
                return;
            QObject::disconnect(*exposed);
            prepare();
        });
}

QList<QWidget*> AppDelegate::windows() const
{
    QList<QWidget*> windows;
    if (m_panel)
        windows.append(m_panel.get());
    if (m_settingsWindow && m_settingsWindow->window())
        windows.append(m_settingsWindow->window());
    if (m_diagnosticWindow && m_diagnosticWindow->window())
        windows.append(m_diagnosticWindow->window());
    return windows;
}

void AppDelegate::quitFromMenus()
{
    // One question at a time: a second Quit while it is open changes nothing.
    if (m_askingToQuit)
        return;
    m_askingToQuit = true;
    const bool quit = QuitQuestion::mayQuit(m_paths);
    m_askingToQuit = false;
    if (quit)
        QApplication::quit();
}

} // namespace purrlot
