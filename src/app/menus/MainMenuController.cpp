/*
 * Turns the menu data of MainMenuLayout into a menu bar and carries out its items. install does
 * the building and must run before the lookups or addShortcutsTo find anything, as they read what
 * it recorded. A triggered item arrives in perform, which passes text editing to the field that
 * last had the focus, changes the board through the settings or the model, and leaves the rest to
 * the shell's hooks or to functions here. Menus with a delegate are refreshed as they open and
 * swap in their alternate items while Alt is held.
 */
#include "app/menus/MainMenuController.h"

#include "app/board/PurrlotWindowController.h"
#include "app/menus/BoardMenu.h"
#include "app/menus/HiddenMenu.h"
#include "app/shell/DialogsInFront.h"
#include "app/shell/SettingsWatch.h"
#include "core/base/KeyNames.h"
#include "core/board/BoardMenuRules.h"
#include "core/board/BoardSettings.h"
#include "core/model/PurrlotModel.h"
#include "core/shell/BoardDetails.h"
#include "core/system/OwnWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpacerItem>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>

namespace purrlot {

using MainMenuLayout::Action;

namespace {

constexpr int firstEditPruneMs = 500;
// The About box's least width, and the room its title bar's buttons and margins take.
constexpr int aboutMinimumWidth = 320;
constexpr int aboutTitleRoom = 160;

QString appName()
{
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

// Command is Ctrl here, option Alt and control Super, as everywhere the program names keys.
QKeySequence keySequence(const MainMenuLayout::Item& item)
{
    // An item without a key gets an empty sequence, which addShortcutsTo later takes as the sign
    // to pass it over.
    if (item.key.isEmpty())
        return {};
    QString text;
    if (item.modifiers & MainMenuLayout::command)
        text += QStringLiteral("Ctrl+");
    if (item.modifiers & MainMenuLayout::option)
        text += QStringLiteral("Alt+");
    if (item.modifiers & MainMenuLayout::shift)
        text += QStringLiteral("Shift+");
    if (item.modifiers & MainMenuLayout::control)
        text += QStringLiteral("Meta+");
    // Parsed as portable text, so the names above hold in any language. Command and shift with the
    // key "t" give "Ctrl+Shift+T".
    return QKeySequence::fromString(text + item.key.toUpper(), QKeySequence::PortableText);
}

// The item's keys as the program names them everywhere (Settings included): Qt names the
// control key Meta and puts it first.
QString keyText(const MainMenuLayout::Item& item)
{
    // Collects the symbols in the order control, option, shift, command and lets KeyNames
    // translate them. Command and shift with the key "t" are handed over as "⇧⌘T".
    QString mac;
    if (item.modifiers & MainMenuLayout::control)
        mac += u'⌃';
    if (item.modifiers & MainMenuLayout::option)
        mac += u'⌥';
    if (item.modifiers & MainMenuLayout::shift)
        mac += u'⇧';
    if (item.modifiers & MainMenuLayout::command)
        mac += u'⌘';
    return KeyNames::forDesktop(mac + item.key.toUpper());
}

// Names the slot that carries out an editing action, or null for any other action. perform calls
// it by name, so each string must match a slot that QLineEdit, QTextEdit and QPlainTextEdit all
// have; a misspelt one would fail only when run. updateEditItems uses the null to tell the editing
// items from the rest.
const char* responderSlot(Action action)
{
    switch (action) {
    case Action::undo:
        return "undo";
    case Action::redo:
        return "redo";
    case Action::cut:
        return "cut";
    case Action::copy:
        return "copy";
    case Action::paste:
        return "paste";
    case Action::selectAll:
        return "selectAll";
    default:
        return nullptr;
    }
}

// The widgets Undo, Cut, Copy, Paste and Select All mean something to.
bool isTextField(const QWidget* widget)
{
    // A null widget gives false, which focusMoved relies on when no widget has the focus.
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

MainMenuController::MainMenuController(PurrlotModel& model, PurrlotWindowController& controller,
                                       SettingsWatch& settings, const Clock& clock,
                                       OwnWindow& ownWindow, Hooks hooks, QObject* parent)
    : QObject(parent), m_model(model), m_controller(controller), m_settings(settings),
      m_ownWindow(ownWindow), m_hooks(std::move(hooks)),
      m_hidden(new HiddenMenu(model, settings, clock, this))
{
}

MainMenuController::~MainMenuController()
{
    // The bar has no parent, so it is deleted here, and the menus built as its children go with
    // it. The Hidden submenu belongs to m_hidden instead. Before install the pointer is null and
    // this does nothing.
    delete m_menuBar;
}

void MainMenuController::install()
{
    // A second call would build another bar, record every item twice and connect the focus signal
    // again.
    if (m_menuBar)
        return;
    m_menuBar = new QMenuBar(nullptr);
    for (const MainMenuLayout::MenuData& data :
         MainMenuLayout::build(appName(), m_hooks.updatesConfigured, m_hooks.links))
        m_menuBar->addMenu(buildMenu(data));
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { focusMoved(now); });
    // The signal tells only of later changes, so the field focused now is taken in by hand. This
    // also gives the editing items their first enabled state.
    focusMoved(QApplication::focusWidget());
    // Whatever the desktop slips into Edit once the menu is up goes again shortly after.
    QTimer::singleShot(firstEditPruneMs, this, [this, edit = QPointer<QMenu>(m_editMenu)] {
        if (edit)
            pruneEdit(edit);
    });
}

QList<QMenu*> MainMenuController::menus() const
{
    QList<QMenu*> list;
    for (const auto& [which, menu] : m_menus)
        list.append(menu);
    return list;
}

QMenu* MainMenuController::menu(MainMenuLayout::Menu which) const
{
    const auto found = m_menus.find(which);
    return found == m_menus.end() ? nullptr : found->second;
}

QAction* MainMenuController::action(Action action, bool alternate) const
{
    for (const Built& built : m_items) {
        // One action can stand behind several items. Those that exist only for their key are
        // skipped, and the caller says whether it wants the alternate or the normal one.
        if (built.item.action == action && built.item.alternate == alternate && !built.item.hidden)
            return built.action;
    }
    return nullptr;
}

QMenu* MainMenuController::buildMenu(const MainMenuLayout::MenuData& data)
{
    auto* menu = new QMenu(data.title, m_menuBar);
    m_menus[data.menu] = menu;
    for (const MainMenuLayout::Item& item : data.items) {
        QAction* built = buildItem(menu, item);
        // Remembers our own items, separators included, for the pruning functions. pruneHelp
        // removes whatever is not recorded here, so an item added to Help by another way would
        // vanish at the next opening.
        if (data.menu == MainMenuLayout::Menu::help)
            m_ourHelpItems.append(built);
        if (data.menu == MainMenuLayout::Menu::edit)
            m_ourEditItems.append(built);
    }
    if (data.menu == MainMenuLayout::Menu::edit)
        m_editMenu = menu;
    if (data.menu == MainMenuLayout::Menu::help)
        m_helpMenu = menu;
    // Only these menus are refreshed and react to Alt. An alternate item in a menu without a
    // delegate would stay invisible, as buildItem hides it and nothing would show it.
    if (data.hasDelegate) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
        // Puts the normal items back on closing, since Alt may still be down then and its release
        // would no longer reach this menu.
        connect(menu, &QMenu::aboutToHide, this, [this, menu] { showAlternates(menu, false); });
        menu->installEventFilter(this);
    }
    return menu;
}

QAction* MainMenuController::buildItem(QMenu* menu, const MainMenuLayout::Item& item)
{
    // Separators return before they are recorded, so m_items holds only real items and the loops
    // over it need no test for them.
    if (item.isSeparator())
        return menu->addSeparator();
    QAction* action = nullptr;
    if (item.action == Action::hidden) {
        action = menu->addMenu(m_hidden->menu());
        // The action is the submenu's own and carries its title, so the layout's title has to be
        // set over it. It opens a menu and gets neither a shortcut nor a connection to perform.
        action->setText(item.title);
        m_showHiddenItem = action;
    } else if (item.hidden) {
        // Never shown, yet its key works: it lives with the shortcut windows only (an
        // invisible action's shortcut would be switched off).
        action = new QAction(item.title, this);
    } else {
        action = menu->addAction(item.title);
    }
    if (item.action != Action::hidden) {
        action->setShortcut(keySequence(item));
        // With this context the key works whichever of the program's windows is active, not only
        // in the one the action was added to.
        action->setShortcutContext(Qt::ApplicationShortcut);
        // A menu shows the keys after a tab in the text in place of Qt's own naming.
        const QString keys = keyText(item);
        if (!item.key.isEmpty() && action->shortcut().toString(QKeySequence::NativeText) != keys)
            action->setText(item.title + u'\t' + keys);
        if (item.alternate)
            action->setVisible(false);
        // An item of a window the shell did not hand over stays off.
        if (const auto hook = hookFor(item.action); hook && !*hook)
            action->setEnabled(false);
        // The action is captured by value, as item refers to layout data that does not outlive
        // install. Setting a tick does not emit triggered, so a refresh never runs perform.
        connect(action, &QAction::triggered, this, [this, which = item.action] { perform(which); });
    }
    if (item.action == Action::toggleAlwaysOnTop || item.action == Action::toggleSingleRow)
        action->setCheckable(true);
    if (item.action == Action::toggleAlwaysOnTop)
        m_alwaysOnTopItem = action;
    if (item.action == Action::toggleSingleRow)
        m_singleRowItem = action;
    if (item.action == Action::unpinAll)
        m_unpinAllItem = action;
    // Key-only and alternate items are recorded too: addShortcutsTo needs the former and
    // showAlternates the latter.
    m_items.push_back({item, action});
    return action;
}

// Has three outcomes: no value for an action that needs no hook, an empty function for one whose
// hook was not handed over, and otherwise the function to call. buildItem disables the item only
// in the second case, and perform calls only in the third.
std::optional<std::function<void()>> MainMenuController::hookFor(Action action)
{
    switch (action) {
    case Action::findSession:
        return m_hooks.findSession;
    case Action::showSettings:
        return m_hooks.showSettings;
    case Action::checkForUpdates:
        return m_hooks.checkForUpdates;
    case Action::showDiagnosticReport:
        return m_hooks.showDiagnosticReport;
    case Action::copyBoardDetails:
        // This hook returns text instead of doing something, so it is wrapped in the function that
        // copies the text. Without the hook the result must be an empty function, not a missing
        // value, or the item would stay enabled.
        return m_hooks.boardDetails ? std::function<void()>([this] { copyBoardDetails(); })
                                    : std::function<void()>();
    default:
        return std::nullopt;
    }
}

// Run after install, once for each window that should answer to the keys. The windows share the
// menus' own actions, so an item disabled in its menu has its key switched off in them as well.
void MainMenuController::addShortcutsTo(QWidget* window)
{
    if (!window)
        return;
    for (const Built& built : m_items) {
        if (!built.action->shortcut().isEmpty())
            window->addAction(built.action);
    }
}

void MainMenuController::menuNeedsUpdate(QMenu* menu)
{
    if (menu == m_editMenu) {
        pruneEdit(menu);
    } else if (menu == m_helpMenu) {
        pruneHelp(menu);
    } else {
        // The tests for null cover a layout that lacks the item, as these pointers are set only
        // when buildItem meets it.
        if (m_alwaysOnTopItem)
            m_alwaysOnTopItem->setChecked(m_controller.alwaysOnTop());
        if (m_singleRowItem)
            m_singleRowItem->setChecked(m_controller.singleRow());
        if (m_showHiddenItem)
            HiddenMenu::update(m_showHiddenItem, m_model);
        if (m_unpinAllItem)
            m_unpinAllItem->setEnabled(!m_model.pins().isEmpty());
    }
    // Asks for the keys as they are at this moment. Alt pressed before the menu opened sends the
    // menu no key press, so eventFilter alone would miss it.
    showAlternates(menu, QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
}

// An alternate replaces the action directly before it, so the layout must place the two next to
// each other. With the alternate at place 4, holding Alt shows 4 and hides 3, and letting go does
// the reverse.
void MainMenuController::showAlternates(QMenu* menu, bool held)
{
    const QList<QAction*> actions = menu->actions();
    for (const Built& built : m_items) {
        if (!built.item.alternate || !actions.contains(built.action))
            continue;
        const qsizetype at = actions.indexOf(built.action);
        built.action->setVisible(held);
        // An alternate at the very top has no partner to hide.
        if (at > 0)
            actions[at - 1]->setVisible(!held);
    }
}

bool MainMenuController::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first because the cast to QKeyEvent is valid only for key events. A press
    // shows the alternates and a release takes them away again.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            showAlternates(menu, event->type() == QEvent::KeyPress);
            // A menu left alone closes on Alt; here Alt only swaps the alternates in.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Removes submenus that are not ours, then the separators left at the end. With Copy, a separator
// and a foreign submenu, the submenu goes first, which leaves the separator last, and it goes too.
// Foreign items without a submenu stay.
void MainMenuController::pruneEdit(QMenu* menu)
{
    QList<QAction*> actions = menu->actions();
    for (qsizetype i = actions.size() - 1; i >= 0; --i) {
        if (actions[i]->menu() && !m_ourEditItems.contains(actions[i]))
            menu->removeAction(actions[i]);
    }
    // The list is a copy from before the removals, so it has to be fetched again to see what is
    // last now.
    actions = menu->actions();
    while (!actions.isEmpty() && actions.last()->isSeparator()) {
        menu->removeAction(actions.last());
        actions.removeLast();
    }
}

// Stricter than pruneEdit: whatever buildMenu did not record goes, plain items and separators too.
// Removing an action only takes it out of the menu and does not delete it.
void MainMenuController::pruneHelp(QMenu* menu)
{
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = actions.size() - 1; i >= 0; --i) {
        if (!m_ourHelpItems.contains(actions[i]))
            menu->removeAction(actions[i]);
    }
}

void MainMenuController::openUrl(const QUrl& url)
{
    if (m_hooks.openUrl)
        m_hooks.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void MainMenuController::showAbout()
{
    const QString title = QStringLiteral("About ") + appName();
    QMessageBox box(QMessageBox::NoIcon, title,
                    appName() + QLatin1Char(' ') + QCoreApplication::applicationVersion(),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("aboutBox"));
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        box.setIconPixmap(icon.pixmap(64, 64));
    // A box as small as its one line would leave the window manager no room for the title
    // ("Abo… rlot"): it is made as wide as the title in a bold font, with room for the title
    // bar's buttons.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    // A title 100 pixels wide comes to 260 with the extra room and is raised to 320; one of 240
    // pixels gives 400.
    const int width = std::max(aboutMinimumWidth,
                               QFontMetrics(titleFont).horizontalAdvance(title) + aboutTitleRoom);
    // A message box sets its own size from its layout, so a plain resize would not last. An empty
    // item of the wanted width, in a new row across all columns, makes the layout ask for that
    // width. If the layout is not a grid, the box keeps its natural size.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // Shown first, which gives the box its size, then placed as the other dialogs are.
    box.show();
    DialogsInFront::centreOnPointersScreen(box);
    box.exec();
}

void MainMenuController::perform(Action action)
{
    // Editing actions are settled here and never reach the switch, even when there is no field to
    // act on, in which case nothing happens.
    if (const char* slot = responderSlot(action)) {
        if (m_editTarget)
            QMetaObject::invokeMethod(m_editTarget, slot);
        return;
    }
    switch (action) {
    case Action::about:
        showAbout();
        break;
    case Action::hide:
        if (m_hooks.programWindows) {
            for (QWidget* window : m_hooks.programWindows()) {
                // Only visible windows are minimised, since showMinimized would also bring up the
                // ones that are closed or hidden.
                if (window->isVisible())
                    window->showMinimized();
            }
        }
        break;
    case Action::hideOthers:
        m_ownWindow.minimiseOthers();
        break;
    case Action::quit:
        if (m_hooks.quit)
            m_hooks.quit();
        else
            QApplication::quit();
        break;
    case Action::closeWindow: {
        // The board has no close button: like any window without one, it only beeps.
        QWidget* active = QApplication::activeWindow();
        // With no active window there is nothing to close, so that beeps as well.
        if (!active || active == m_controller.window())
            QApplication::beep();
        else
            active->close();
        break;
    }
    case Action::toggleAlwaysOnTop:
        BoardMenu::toggleAlwaysOnTop(m_controller, m_settings);
        break;
    case Action::biggerTiles:
        BoardMenu::scaleBy(BoardMenuRules::sizeStep, m_controller, m_settings);
        break;
    case Action::smallerTiles:
        BoardMenu::scaleBy(1 / BoardMenuRules::sizeStep, m_controller, m_settings);
        break;
    case Action::actualSize:
        m_settings.set(BoardSettings::scale, 1.0);
        break;
    case Action::moreColumns:
        BoardMenu::nudgeColumns(1, m_controller, m_settings);
        break;
    case Action::fewerColumns:
        BoardMenu::nudgeColumns(-1, m_controller, m_settings);
        break;
    case Action::toggleSingleRow:
        BoardMenu::toggleSingleRow(m_controller, m_settings);
        break;
    case Action::unpinAll:
        m_model.unpinAll();
        break;
    case Action::openSite:
        if (m_hooks.links.site)
            openUrl(QUrl(*m_hooks.links.site));
        break;
    case Action::openChangelog:
        // Without a site address neither this item nor the one above does anything.
        if (m_hooks.links.site)
            openUrl(QUrl(MainMenuLayout::changelogAddress(*m_hooks.links.site)));
        break;
    case Action::sendFeedback:
        sendFeedback();
        break;
    default:
        // Reached by the actions that live in hooks, copying the board's details among them. An
        // action without a hook, or with an empty one, does nothing.
        if (const auto hook = hookFor(action); hook && *hook)
            (*hook)();
        break;
    }
}

void MainMenuController::sendFeedback()
{
    if (!m_hooks.links.support)
        return;
    const QString subject = MainMenuLayout::feedbackSubject(
        BoardDetails::programVersion(), BoardDetails::programBuild(), BoardDetails::systemText());
    // Strict mode takes the link as it stands, where the default mode would try to mend stray
    // percent signs. The link must therefore arrive fully encoded, or the QUrl is invalid.
    openUrl(QUrl(MainMenuLayout::feedbackLink(*m_hooks.links.support, subject), QUrl::StrictMode));
}

void MainMenuController::focusMoved(QWidget* now)
{
    // A menu taking the keyboard as it opens leaves the field the user was in as the target.
    if (qobject_cast<QMenu*>(now))
        return;
    // Focus on anything but a text field, or on nothing at all, clears the target, so an editing
    // command cannot reach a field the user has left.
    m_editTarget = isTextField(now) ? now : nullptr;
    updateEditItems();
}

// Follows only whether there is a target, not whether it has a selection or something to undo. It
// must run after each change of m_editTarget.
void MainMenuController::updateEditItems()
{
    for (const Built& built : m_items) {
        if (responderSlot(built.item.action))
            built.action->setEnabled(m_editTarget != nullptr);
    }
}

void MainMenuController::copyBoardDetails()
{
    if (!m_hooks.boardDetails)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The text is asked for at the click, so it describes the board as it is then and not as it
    // was when the menu was built.
    clipboard->setText(m_hooks.boardDetails());
}

} // namespace purrlot
