/*
 * Triggers main menu actions and checks where their effects land: in the board controller, the
 * settings, the model, the clipboard, the list of opened links or the fake window. Each test
 * builds its own Shell, which wires a MainMenuController to those parts and installs the menus.
 * Nothing opens a menu here, so tests that look at ticks, pruned items or the greying of view
 * items call menuNeedsUpdate() themselves, and showAlternates() stands for the Alt key. The
 * editing and About tests also use real widgets, and depend on focus, the pointer position and a
 * running event loop.
 */
#include "app/menus/MainMenuController.h"

#include "app/board/PurrlotWindowController.h"
#include "app/shell/DialogsInFront.h"
#include "app/shell/SettingsWatch.h"
#include "core/board/BoardSettings.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

using MainMenuLayout::Action;
using MainMenuLayout::Menu;

// The main menu over a model of fakes and a controller without a window.
struct Shell {
    // Stays the first member: the model, the watch and both controllers are built from its
    // settings, clock or providers, and members are destroyed in reverse order, so it outlives
    // them.
    test::ModelHarness harness;
    // Shared with the harness, so that a test can replace the sessions here and then have the
    // model refresh.
    std::shared_ptr<test::FakeProvider> provider =
        harness.addProvider(QStringLiteral("claude-code"));
    std::unique_ptr<PurrlotModel> model;
    std::unique_ptr<SettingsWatch> watch;
    // Handed to both controllers, so it has to be declared before them.
    test::FakeOwnWindow ownWindow;
    std::unique_ptr<PurrlotWindowController> controller;
    // Built from references to the model, the controller and the watch, so it is declared after
    // them and goes first.
    std::unique_ptr<MainMenuController> menus;
    std::vector<QUrl> opened;
    int settingsShown = 0;

    // A build given both addresses, unless told otherwise.
    explicit Shell(bool hooks = true,
                   MainMenuLayout::Links links = {QStringLiteral("https://purrlot.test"),
                                                  QStringLiteral("cats@purrlot.test")})
    {
        model = harness.makeModel();
        model->refresh();
        watch = std::make_unique<SettingsWatch>(harness.settings);
        controller = std::make_unique<PurrlotWindowController>(harness.settings, ownWindow);
        // Value-initialised, so that with `hooks` false the settings and board details hooks keep
        // their defaults.
        MainMenuController::Hooks given{};
        // The hooks capture `this`, so a Shell has to stay at the address where it was built;
        // don't move or copy one.
        given.openUrl = [this](const QUrl& url) { opened.push_back(url); };
        given.links = links;
        if (hooks) {
            given.showSettings = [this] { ++settingsShown; };
            // The two line ends are part of the check: the clipboard tests compare the whole text,
            // so trimming on the way would fail them.
            given.boardDetails = [] { return QStringLiteral("0 tiles\n\n"); };
        }
        menus = std::make_unique<MainMenuController>(*model, *controller, *watch, harness.time,
                                                     ownWindow, given);
        menus->install();
    }

    // Gives the menu as a user would read it, in order: hidden items are left out and a separator
    // becomes "-". A stray or doubled separator therefore shows up in a comparison.
    QStringList visibleTexts(Menu which) const
    {
        QStringList list;
        for (QAction* action : menus->menu(which)->actions()) {
            if (action->isVisible())
                list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return list;
    }
};

TEST(MainMenuController, InstallsFiveMenusAndDisablesItemsWithoutTheirWindow)
{
    Shell shell(false);
    ASSERT_EQ(shell.menus->menus().size(), 5);
    EXPECT_EQ(shell.menus->menuBar()->actions().size(), 5);
    for (Action action : {Action::findSession, Action::showSettings, Action::copyBoardDetails,
                          Action::showDiagnosticReport}) {
        // In a build with links these two stand in Help as alternates of other items, and the
        // second argument asks for that form. Without links they are ordinary items, found without
        // it.
        const bool alternate =
            action == Action::copyBoardDetails || action == Action::showDiagnosticReport;
        // Fatal, because the next line dereferences the pointer. The streamed number tells which
        // action of the loop failed.
        ASSERT_NE(shell.menus->action(action, alternate), nullptr) << int(action);
        EXPECT_FALSE(shell.menus->action(action, alternate)->isEnabled()) << int(action);
    }
    // An item that needs no hook stays enabled, so the greying above comes from the missing hooks
    // and not from the whole menu.
    EXPECT_TRUE(shell.menus->action(Action::biggerTiles)->isEnabled());
    // Nothing offers updates in a build without a feed.
    EXPECT_EQ(shell.menus->action(Action::checkForUpdates), nullptr);
}

TEST(MainMenuController, KeyEquivalentsAreApplicationShortcutsRenderedForThisDesktop)
{
    Shell shell;
    EXPECT_EQ(shell.menus->action(Action::toggleAlwaysOnTop)->shortcut(),
              QKeySequence(Qt::CTRL | Qt::META | Qt::Key_T));
    EXPECT_EQ(shell.menus->action(Action::biggerTiles)->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_Plus));
    EXPECT_EQ(shell.menus->action(Action::hideOthers)->shortcut(),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H));
    // With this context the keys work whichever of the program's windows is active, not just in
    // the one that owns the menu bar.
    EXPECT_EQ(shell.menus->action(Action::showSettings)->shortcutContext(),
              Qt::ApplicationShortcut);
    // A menu shows the keys as Settings names them: the control key is Super, after Ctrl (Qt
    // would show "Meta+Ctrl+T"); keys Qt names the same way keep Qt's text.
    EXPECT_EQ(shell.menus->action(Action::toggleAlwaysOnTop)->text(),
              QStringLiteral("Keep Above Other Windows\tCtrl+Super+T"));
    // No tab and no keys in this text: QMenu then draws the shortcut itself. Where the text does
    // hold a tab, as above, QMenu shows what follows it instead.
    EXPECT_EQ(shell.menus->action(Action::hideOthers)->text(), QStringLiteral("Hide Others"));

    // The ⌘= twin never shows in View, yet a window handed the shortcuts carries it.
    QWidget window;
    shell.menus->addShortcutsTo(&window);
    int biggers = 0;
    for (QAction* action : window.actions()) {
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Equal)) {
            // Qt disables an invisible action along with its shortcut, so the twin has to be kept
            // out of the menu rather than hidden in it.
            EXPECT_TRUE(action->isVisible());
            EXPECT_FALSE(shell.menus->menu(Menu::view)->actions().contains(action));
        }
        // Adds 0 or 1. The total of 2 is the View item with Ctrl++ and its twin with Ctrl+=, which
        // share one text.
        biggers += action->text() == QStringLiteral("Bigger Tiles");
    }
    EXPECT_EQ(biggers, 2);
}

TEST(MainMenuController, ViewActionsChangeTheBoardAndWriteSettings)
{
    Shell shell;
    PurrlotWindowController& board = *shell.controller;
    const double scale = board.scale();
    shell.menus->action(Action::biggerTiles)->trigger();
    // One step is a factor of 1.15, and the smaller step takes it back: from 1.0 to 1.15 and back
    // to 1.0. The way back may leave a rounding error, hence the tolerance in the second check.
    EXPECT_DOUBLE_EQ(board.scale(), scale * 1.15);
    shell.menus->action(Action::smallerTiles)->trigger();
    EXPECT_NEAR(board.scale(), scale, 1e-12);
    // Moves well away from 1.0 first, so that Actual Size has something to reset.
    board.setScale(1.6);
    shell.menus->action(Action::actualSize)->trigger();
    EXPECT_DOUBLE_EQ(board.scale(), 1.0);

    board.setTileCount(12);
    board.setPreferredColumns(3);
    // Read back instead of assumed to be 3, so the checks measure just the step: one more column,
    // then one fewer.
    const qint64 columns = board.preferredColumns();
    shell.menus->action(Action::moreColumns)->trigger();
    EXPECT_EQ(board.preferredColumns(), columns + 1);
    shell.menus->action(Action::fewerColumns)->trigger();
    EXPECT_EQ(board.preferredColumns(), columns);

    const bool singleRow = board.singleRow();
    shell.menus->action(Action::toggleSingleRow)->trigger();
    EXPECT_EQ(board.singleRow(), !singleRow);

    // Always on top is only written: the board passes the setting on.
    const bool onTop = board.alwaysOnTop();
    shell.menus->action(Action::toggleAlwaysOnTop)->trigger();
    EXPECT_EQ(shell.harness.settings.boolean(QStringLiteral("alwaysOnTop")), !onTop);
    EXPECT_EQ(board.alwaysOnTop(), onTop);
}

TEST(MainMenuController, ViewTicksFollowTheBoardAsItOpens)
{
    Shell shell;
    QMenu* view = shell.menus->menu(Menu::view);
    shell.controller->setSingleRow(true);
    shell.controller->setAlwaysOnTop(false);
    // Ticks are read after this call, which brings them in line with the controller. The second
    // round reverses both settings, so a tick stuck at either value fails in one of the rounds.
    shell.menus->menuNeedsUpdate(view);
    EXPECT_TRUE(shell.menus->action(Action::toggleSingleRow)->isChecked());
    EXPECT_FALSE(shell.menus->action(Action::toggleAlwaysOnTop)->isChecked());
    shell.controller->setSingleRow(false);
    shell.controller->setAlwaysOnTop(true);
    shell.menus->menuNeedsUpdate(view);
    EXPECT_FALSE(shell.menus->action(Action::toggleSingleRow)->isChecked());
    EXPECT_TRUE(shell.menus->action(Action::toggleAlwaysOnTop)->isChecked());
    // Nothing hidden: the Hidden item is off.
    EXPECT_FALSE(shell.menus->action(Action::hidden)->isEnabled());
}

TEST(MainMenuController, AltShowsTheAlternatesInHelp)
{
    Shell shell;
    QMenu* help = shell.menus->menu(Menu::help);
    shell.menus->showAlternates(help, false);
    EXPECT_EQ(shell.visibleTexts(Menu::help),
              (QStringList{"Purrlot Website", "What's New", "-", "Send Feedback…"}));
    // Alt swaps two items in place: What's New becomes Diagnostic Report, and Send Feedback
    // becomes Copy Board Details. The website item has no alternate and stays.
    shell.menus->showAlternates(help, true);
    EXPECT_EQ(shell.visibleTexts(Menu::help),
              (QStringList{"Purrlot Website", "Diagnostic Report…", "-", "Copy Board Details"}));
}

TEST(MainMenuController, ForeignItemsArePrunedFromEditAndHelp)
{
    Shell shell;
    QMenu* edit = shell.menus->menu(Menu::edit);
    QMenu* help = shell.menus->menu(Menu::help);
    const QStringList editBefore = shell.visibleTexts(Menu::edit);
    // Counts all actions, hidden alternates included, so it also notices a pruning that removes
    // one of the menu's own hidden items.
    const qsizetype helpBefore = help->actions().size();
    edit->addSeparator();
    // Lives on the stack: pruning may take its action out of Edit but must not delete the menu
    // itself.
    QMenu emoji(QStringLiteral("Emoji"));
    edit->addMenu(&emoji);
    edit->addSeparator();
    help->addAction(QStringLiteral("Search"));
    shell.menus->menuNeedsUpdate(edit);
    shell.menus->menuNeedsUpdate(help);
    EXPECT_EQ(shell.visibleTexts(Menu::edit), editBefore);
    // The separators added around the foreign submenu have to go too, or the menu would end in a
    // bare line.
    EXPECT_EQ(shell.visibleTexts(Menu::edit).last(), QStringLiteral("Find Session…"));
    EXPECT_EQ(help->actions().size(), helpBefore);
}

TEST(MainMenuController, LinksFeedbackAndBoardDetails)
{
    Shell shell;
    shell.menus->action(Action::openSite)->trigger();
    shell.menus->action(Action::openChangelog)->trigger();
    shell.menus->action(Action::sendFeedback)->trigger();
    // Fatal, since the checks below index the list. It also shows that each of the three items
    // opened exactly one link.
    ASSERT_EQ(shell.opened.size(), 3u);
    EXPECT_EQ(shell.opened[0].toString(), QStringLiteral("https://purrlot.test"));
    EXPECT_EQ(shell.opened[1].toString(), QStringLiteral("https://purrlot.test/changelog"));
    EXPECT_EQ(shell.opened[2].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(shell.opened[2].path(), QStringLiteral("cats@purrlot.test"));
    // Decoded, so that the space after the name compares as a space and not as its escaped form.
    // Just the start of the subject is fixed here.
    EXPECT_TRUE(
        shell.opened[2].query(QUrl::FullyDecoded).startsWith(QStringLiteral("subject=Purrlot ")));

    shell.menus->action(Action::showSettings)->trigger();
    EXPECT_EQ(shell.settingsShown, 1);

    // A known text goes in first, so that what an earlier test left on the clipboard cannot make
    // the check pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    shell.menus->action(Action::copyBoardDetails, true)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("0 tiles\n\n"));
}

TEST(MainMenuController, ABuildWithoutAddressesOpensNoPlaceholder)
{
    // Both addresses are left empty while the hooks are given, so the two alternates take the
    // ordinary places in Help and show without Alt.
    Shell shell(true, {});
    EXPECT_EQ(shell.visibleTexts(Menu::help),
              (QStringList{"Diagnostic Report…", "-", "Copy Board Details"}));
    EXPECT_EQ(shell.menus->action(Action::openSite), nullptr);
    EXPECT_EQ(shell.menus->action(Action::sendFeedback), nullptr);
    // Called directly because the item doesn't exist: the method has to cope with a missing
    // address by itself and open nothing.
    shell.menus->sendFeedback();
    EXPECT_TRUE(shell.opened.empty());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    shell.menus->action(Action::copyBoardDetails)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("0 tiles\n\n"));
}

TEST(MainMenuController, UnpinAllOnlyWithSomethingPinned)
{
    Shell shell;
    shell.provider->sessions = {
        test::session(QStringLiteral("a"), SessionStatus::idle, shell.harness.time.now() - 10)};
    // Makes the model take in the session just given to the provider, so that there is something
    // to pin.
    shell.model->refresh();
    QMenu* view = shell.menus->menu(Menu::view);
    QAction* unpinAll = shell.menus->action(Action::unpinAll);
    shell.menus->menuNeedsUpdate(view);
    EXPECT_FALSE(unpinAll->isEnabled());
    shell.model->pin(shell.provider->sessions[0], 3);
    // The item's enabled state is checked after an update each time, following the pins: off with
    // none, on with one, off again once they are cleared.
    shell.menus->menuNeedsUpdate(view);
    EXPECT_TRUE(unpinAll->isEnabled());
    unpinAll->trigger();
    EXPECT_TRUE(shell.model->pins().isEmpty());
    shell.menus->menuNeedsUpdate(view);
    EXPECT_FALSE(unpinAll->isEnabled());
}

TEST(MainMenuController, EditItemsActOnTheFocusedTextFieldElseAreGreyed)
{
    Shell shell;
    const Action editing[] = {Action::undo, Action::redo,  Action::cut,
                              Action::copy, Action::paste, Action::selectAll};
    auto enabled = [&] {
        int count = 0;
        for (Action action : editing)
            count += shell.menus->action(action)->isEnabled();
        return count;
    };
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Not text"), &window);
    auto* field = new QLineEdit(QStringLiteral("hello cat"), &window);
    window.show();
    // Qt reports a focus widget only within the active window, so without this the focus checks
    // could not hold.
    QApplication::setActiveWindow(&window);
    button->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(enabled(), 0) << "nothing to edit";
    EXPECT_EQ(shell.menus->editTarget(), nullptr);

    field->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    // All six, though the field has nothing to undo or redo yet: being enabled depends on a text
    // field having the focus, not on what that field could do at the moment.
    EXPECT_EQ(enabled(), 6);
    // A menu opened over the field (as the board's menu is) still edits the field.
    QMenu menu;
    menu.setFocusPolicy(Qt::StrongFocus);
    menu.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.menus->editTarget(), field);

    shell.menus->action(Action::selectAll)->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("hello cat"));
    shell.menus->action(Action::copy)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello cat"));
    // Empties the field through the selection made above and leaves "hello cat" on the clipboard.
    // The two pastes then double it, which lets a single undo be told from a full one: it takes
    // back just the second paste.
    shell.menus->action(Action::cut)->trigger();
    EXPECT_EQ(field->text(), QString());
    shell.menus->action(Action::paste)->trigger();
    shell.menus->action(Action::paste)->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("hello cathello cat"));
    shell.menus->action(Action::undo)->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("hello cat"));
    shell.menus->action(Action::redo)->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("hello cathello cat"));

    // The field goes: the items grey out again.
    delete field;
    // The edit target outlasted a focus change to a menu above, so this checks that it survives
    // neither the field's deletion nor a move to a widget without text.
    button->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(enabled(), 0);
}

// About Purrlot opens in the middle of the screen under the pointer, not over the board (the
// shell makes every dialog the board's), which may stand in the screen's corner.
TEST(MainMenuController, AboutOpensInTheMiddleOfThePointersScreen)
{
    Shell shell;
    QWidget board(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    board.setGeometry(0, 0, 200, 80);
    board.show();
    DialogsInFront inFront(board);
    qApp->installEventFilter(&inFront);
    // Declared after the filter, so it runs before the filter is destroyed, also when a fatal
    // check leaves the test early. Otherwise the application would keep passing events to a dead
    // object.
    const auto remove = qScopeGuard([&] { qApp->removeEventFilter(&inFront); });
    // Puts the pointer away from the board's corner; the screen it is on is the one the box should
    // be centred in.
    QCursor::setPos(QPoint(500, 400));
    QRect opened;
    QRect area;
    QTimer look;
    look.setInterval(10);
    // The box is modal and trigger() returns once it is closed, so it can be looked at only from a
    // timer that fires while the box is up. The timer must therefore be started before the
    // trigger.
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        look.stop();
        EXPECT_EQ(box->objectName(), QStringLiteral("aboutBox"));
        // Measured before the box is closed and with its frame, since the frame is what the user
        // sees centred.
        opened = box->frameGeometry();
        area = box->screen()->availableGeometry();
        box->done(0);
    });
    look.start();
    shell.menus->action(Action::about)->trigger();
    ASSERT_FALSE(opened.isEmpty()) << "no About box";
    // Centres are rounded to whole pixels, so being one off on each axis, 1 + 1 = 2, still passes.
    EXPECT_LE((opened.center() - area.center()).manhattanLength(), 2)
        << "opened at " << opened.x() << "," << opened.y() << " " << opened.width() << "x"
        << opened.height() << " on a screen of " << area.width() << "x" << area.height();
}

TEST(MainMenuController, HideOthersAsksTheWindowManager)
{
    Shell shell;
    shell.menus->action(Action::hideOthers)->trigger();
    // Compares the whole list, so a second request or a different one would fail as well.
    EXPECT_EQ(shell.ownWindow.asked, QStringList{QStringLiteral("minimise others")});
}

} // namespace
} // namespace purrlot
