/*
 * Works the board menu and its submenu of hidden tiles through their actions, and checks the
 * texts, ticks and enabled items as well as what arrives in the settings, the controller and the
 * model. A test adds its sessions to Menus first and then calls open(), which builds the model,
 * the controller and the menu. After a change it calls menuNeedsUpdate(), or rebuild() for the
 * hidden tiles, before it reads the items again. The question before unhiding goes to a function
 * of the test's, which records it and returns the prepared answer. The last two tests make the
 * disk refuse writes through a file size limit.
 */
#include "app/menus/BoardMenu.h"

#include "app/board/PurrlotWindowController.h"
#include "app/menus/HiddenMenu.h"
#include "app/shell/SettingsWatch.h"
#include "core/base/StoreFile.h"
#include "core/session/SourceWindow.h"
#include "support/FileSizeLimit.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

// The board menu over a model of fakes and a controller without a window.
struct Menus {
    test::ModelHarness harness;
    // Its initialiser calls the harness, which therefore has to be declared above it.
    std::shared_ptr<test::FakeProvider> provider =
        harness.addProvider(QStringLiteral("claude-code"));
    std::unique_ptr<PurrlotModel> model;
    std::unique_ptr<SettingsWatch> watch;
    test::FakeOwnWindow ownWindow;
    std::unique_ptr<PurrlotWindowController> controller;
    std::unique_ptr<BoardMenu> menu;
    int found = 0;
    int settingsShown = 0;
    int quits = 0;
    std::vector<HiddenMenuRules::Notice> asked;
    // The reply to the next question: first whether to go ahead, then whether the box "do not ask
    // again" is ticked.
    HiddenMenu::Answer answer;

    // Until this has run, the model, the controller and the menu are null. The model is refreshed
    // before the menu is made, so sessions added earlier are known from the start.
    void open(bool hooks = true)
    {
        model = harness.makeModel();
        model->refresh();
        watch = std::make_unique<SettingsWatch>(harness.settings);
        controller = std::make_unique<PurrlotWindowController>(harness.settings, ownWindow);
        BoardMenu::Hooks given;
        // Without hooks the functions stay empty, which is how a test gets a menu whose Find
        // Session and Settings cannot be used.
        if (hooks)
            given = {[this] { ++found; }, [this] { ++settingsShown; }, [this] { ++quits; }};
        menu = std::make_unique<BoardMenu>(*model, *controller, *watch, harness.time, given);
        // The answer is read when the question comes, so a test can set a new one before each
        // call.
        menu->hiddenMenu().setAsk([this](const HiddenMenuRules::Notice& notice) {
            asked.push_back(notice);
            return answer;
        });
    }

    Session add(const QString& id, double ago)
    {
        // The time is given in seconds before the harness's present: 300 reads as "5 min. ago" in
        // the hidden list. The caller gets a copy, and changing it leaves the provider's session
        // as it was.
        Session s = test::finished(id, harness.time.now() - ago);
        provider->sessions.push_back(s);
        return s;
    }

    QStringList texts(QMenu* of) const
    {
        // Separators become "-", so one comparison of lists covers the texts, their order and
        // their grouping.
        QStringList list;
        for (QAction* action : of->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    }

    QAction* item(QMenu* of, const QString& text) const
    {
        for (QAction* action : of->actions()) {
            if (action->text() == text)
                return action;
        }
        // Null when no text matches exactly. The tests use the result directly, so a renamed item
        // has to be renamed there too.
        return nullptr;
    }
};

TEST(BoardMenu, ItsItemsInOrder)
{
    Menus m;
    m.open();
    QMenu* menu = m.menu->menu();
    EXPECT_EQ(m.texts(menu),
              (QStringList{"Find Session…", "-", "Always on Top", "Single Row", "Unpin All",
                           "Hidden", "Bounce", "Tile Size", "-", "Settings…", "-", "Quit"}));
    EXPECT_EQ(m.texts(m.item(menu, QStringLiteral("Bounce"))->menu()),
              (QStringList{"Off", "Once", "Three times", "Five times"}));
    EXPECT_EQ(m.texts(m.item(menu, QStringLiteral("Tile Size"))->menu()),
              (QStringList{"Bigger", "Smaller", "-", "Tiny", "Small", "Medium", "Large"}));
    for (const char* text : {"Find Session…", "Settings…", "Quit"})
        m.item(menu, QString::fromUtf8(text))->trigger();
    // Each item was triggered once, so a count of one everywhere shows that none calls another's
    // hook.
    EXPECT_EQ(m.found, 1);
    EXPECT_EQ(m.settingsShown, 1);
    EXPECT_EQ(m.quits, 1);

    // The shell's submenus come last where there is no global menu bar.
    QMenu view(QStringLiteral("View"));
    m.menu->setShellMenus({&view});
    // The menu's own twelve entries, separators included, take the places 0 to 11. What starts at
    // 12 was added by setShellMenus().
    EXPECT_EQ(m.texts(menu).mid(12), (QStringList{"-", "View"}));

    Menus bare;
    bare.open(false);
    EXPECT_FALSE(bare.item(bare.menu->menu(), QStringLiteral("Find Session…"))->isEnabled());
    EXPECT_FALSE(bare.item(bare.menu->menu(), QStringLiteral("Settings…"))->isEnabled());
}

TEST(BoardMenu, TicksFollowTheControllerAndTheSettings)
{
    Menus m;
    const Session s = m.add(QStringLiteral("a"), 100);
    m.open();
    m.menu->menuNeedsUpdate();
    EXPECT_TRUE(m.menu->alwaysOnTopItem()->isChecked());
    EXPECT_FALSE(m.menu->singleRowItem()->isChecked());
    EXPECT_FALSE(m.menu->unpinItem()->isEnabled());
    EXPECT_FALSE(m.menu->unhideItem()->isEnabled());
    EXPECT_EQ(m.menu->unhideItem()->text(), QStringLiteral("Hidden"));
    // Lists the ticked texts, so a single comparison shows both that the right item is ticked and
    // that no other is.
    auto ticked = [](const std::array<QAction*, 4>& items) {
        QStringList list;
        for (QAction* item : items) {
            if (item->isChecked())
                list << item->text();
        }
        return list;
    };
    // Bounce missing reads as three times; scale 1 is Medium.
    EXPECT_EQ(ticked(m.menu->bounceItems()), QStringList{"Three times"});
    EXPECT_EQ(ticked(m.menu->sizeItems()), QStringList{"Medium"});

    // Neither 2 bounces nor a scale of 0.97 is offered in the menu. No item may be ticked then,
    // not even the nearest.
    m.harness.settings.setValue(QStringLiteral("bounceCount"), 2);
    m.controller->setScale(0.97);
    m.model->pin(s, 2);
    m.controller->setSingleRow(true);
    m.menu->menuNeedsUpdate();
    EXPECT_TRUE(ticked(m.menu->bounceItems()).isEmpty());
    EXPECT_TRUE(ticked(m.menu->sizeItems()).isEmpty());
    EXPECT_TRUE(m.menu->unpinItem()->isEnabled());
    EXPECT_TRUE(m.menu->singleRowItem()->isChecked());
    m.controller->setScale(1.5);
    m.menu->menuNeedsUpdate();
    EXPECT_EQ(ticked(m.menu->sizeItems()), QStringList{"Large"});
}

TEST(BoardMenu, ItsChoicesReachTheSettingsTheControllerAndTheModel)
{
    Menus m;
    const Session s = m.add(QStringLiteral("a"), 100);
    m.open();
    int notified = 0;
    // Counts the announcements, since a setting written without one would leave the rest of the
    // program unaware of it.
    QObject::connect(m.watch.get(), &SettingsWatch::changed, [&] { ++notified; });

    m.menu->alwaysOnTopItem()->trigger();
    EXPECT_EQ(m.harness.settings.value(QStringLiteral("alwaysOnTop")), QVariant(false));
    EXPECT_EQ(notified, 1);
    m.menu->singleRowItem()->trigger();
    EXPECT_TRUE(m.controller->singleRow());

    // The places follow the menu, but what is stored is the number of bounces: place 0 stores 0,
    // place 3 stores 5.
    m.menu->bounceItems()[0]->trigger();
    EXPECT_EQ(m.harness.settings.value(QStringLiteral("bounceCount")).toLongLong(), 0);
    m.menu->bounceItems()[3]->trigger();
    EXPECT_EQ(m.harness.settings.value(QStringLiteral("bounceCount")).toLongLong(), 5);

    // The first size, Tiny, is 0.3 and the last, Large, is 1.5.
    m.menu->sizeItems()[0]->trigger();
    EXPECT_DOUBLE_EQ(m.controller->scale(), 0.3);
    m.menu->sizeItems()[3]->trigger();
    EXPECT_DOUBLE_EQ(m.controller->scale(), 1.5);
    QMenu* size = m.item(m.menu->menu(), QStringLiteral("Tile Size"))->menu();
    m.item(size, QStringLiteral("Smaller"))->trigger();
    // One step smaller divides by 1.15, here from 1.5 to about 1.304, so the scale may lie between
    // the named sizes.
    EXPECT_NEAR(m.controller->scale(), 1.5 / 1.15, 1e-12);

    m.model->pin(s, 3);
    m.menu->unpinItem()->trigger();
    EXPECT_TRUE(m.model->pins().isEmpty());
}

TEST(HiddenMenu, ListsHiddenTilesAndCountsTheRest)
{
    Menus m;
    Session shown = m.add(QStringLiteral("a"), 300);
    shown.title = QStringLiteral("R&D <b>x</b>\tnow");
    // The title was changed on the copy that add() returned, so it is put back into the provider
    // before the model reads it.
    m.provider->sessions.back() = shown;
    Hidden hidden;
    hidden.hide(shown);
    // Two keys without a session: they count as hidden, but there is no title to list them by.
    hidden.keys.insert(QStringLiteral("claude-code:gone"));
    hidden.keys.insert(QStringLiteral("/nowhere"));
    // Saved before open(), so that the model made there starts out with the three hidden keys.
    ASSERT_TRUE(hidden.save(m.harness.home.paths()));
    m.open();

    m.menu->menuNeedsUpdate();
    EXPECT_EQ(m.menu->unhideItem()->text(), QStringLiteral("Hidden (3)"));
    EXPECT_TRUE(m.menu->unhideItem()->isEnabled());

    HiddenMenu& hiddenMenu = m.menu->hiddenMenu();
    hiddenMenu.rebuild();
    const QStringList texts = m.texts(hiddenMenu.menu());
    // The tile, a separator, the count of the rest, a separator and Unhide All. The places used
    // below rely on this order.
    ASSERT_EQ(texts.size(), 5);
    // The title shows literally: "&" is no shortcut, the tab is dropped; the subtitle follows
    // the tab.
    const CustomName name = m.model->displayName(shown);
    EXPECT_EQ(name.title + QStringLiteral(" — ") + name.subtitle,
              QStringLiteral("R&D — <b>x</b>\tnow"));
    // In a menu text Qt takes a single "&" as the mark of a shortcut letter and moves what follows
    // a tab into the shortcut column. Hence the doubled "&" and the missing tab.
    EXPECT_EQ(texts[0], QStringLiteral("R&&D — <b>x</b>now   claude-code · 5 min. ago"));
    EXPECT_EQ(hiddenMenu.menu()->actions()[0]->toolTip(), QStringLiteral("Bring this tile back"));
    EXPECT_EQ(texts.mid(1),
              (QStringList{"-", "2 more, not active right now", "-", "Unhide All (3)"}));
    // The count of the rest is only information, so it cannot be chosen.
    EXPECT_FALSE(hiddenMenu.menu()->actions()[2]->isEnabled());

    hiddenMenu.menu()->actions()[0]->trigger();
    EXPECT_FALSE(m.model->hidden().hides(shown));
    // Only the listed tile came back: of three keys, the two without a session remain.
    EXPECT_EQ(m.model->hidden().count(), 2);
    // A tag the list no longer has does nothing.
    hiddenMenu.showOne(5);
    hiddenMenu.showOne(-1);
    // A place past the end and a negative one are both ignored, and the count stays at 2.
    EXPECT_EQ(m.model->hidden().count(), 2);
}

TEST(HiddenMenu, NothingHiddenUnhidesAllWithoutAsking)
{
    Menus m;
    m.open();
    HiddenMenu& hiddenMenu = m.menu->hiddenMenu();
    hiddenMenu.rebuild();
    // Unhide All stays in the list with a count of 0, so it can be triggered with nothing to bring
    // back.
    EXPECT_EQ(m.texts(hiddenMenu.menu()),
              (QStringList{"None Would Show Right Now", "-", "Unhide All (0)"}));
    hiddenMenu.menu()->actions().back()->trigger();
    EXPECT_TRUE(m.asked.empty());
}

TEST(HiddenMenu, UnhideAllAsksUntilToldNotTo)
{
    Menus m;
    const Session a = m.add(QStringLiteral("a"), 100);
    // With a window of three days, the session of 100 seconds ago would show again and the one
    // from Date{0} would not. This gives the notice one tile of each kind.
    SourceWindows::set(SourceWindow::threeDays, m.harness.settings);
    m.open();
    HiddenMenu& hiddenMenu = m.menu->hiddenMenu();
    // Run before each round that needs hidden tiles, because a successful Unhide All leaves none.
    auto hideSome = [&] {
        m.model->hide(a);
        m.model->hide(test::finished(QStringLiteral("old"), Date{0}));
    };

    // Cancel with the box ticked: nothing comes back and nothing is stored.
    hideSome();
    m.answer = {false, true};
    hiddenMenu.unhideAll();
    ASSERT_EQ(m.asked.size(), 1u);
    EXPECT_EQ(m.asked[0].message, QStringLiteral("Unhide all 2 tiles?"));
    EXPECT_TRUE(m.asked[0].informative.startsWith(
        QStringLiteral("1 will come back on the board now. The other 1 is older than 3 days")));
    EXPECT_EQ(m.model->hidden().count(), 2);
    // The tick counts only together with a yes; otherwise a cancelled question would silence the
    // later ones.
    EXPECT_FALSE(m.harness.settings.contains(QStringLiteral("skipUnhideAllNotice")));

    // Unhide without the box: everything back, and the next one asks again.
    m.answer = {true, false};
    hiddenMenu.unhideAll();
    EXPECT_EQ(m.model->hidden().count(), 0);
    hideSome();
    m.answer = {true, true};
    hiddenMenu.unhideAll();
    // Asked once for the cancel, once without the box and once with it. The second yes had not
    // stored anything that would stop the third question.
    EXPECT_EQ(m.asked.size(), 3u);
    EXPECT_EQ(m.harness.settings.value(QStringLiteral("skipUnhideAllNotice")), QVariant(true));

    // Told not to ask: the next Unhide All goes ahead at once.
    hideSome();
    hiddenMenu.unhideAll();
    // Still three: the fourth call brought the tiles back without a question.
    EXPECT_EQ(m.asked.size(), 3u);
    EXPECT_EQ(m.model->hidden().count(), 0);
}

// While the disk refuses the stores' writes, the menu says so at its top; once a write goes
// through, it no longer does.
TEST(BoardMenu, SaysWhenChangesCannotBeSaved)
{
    Menus m;
    m.open();
    const QString file = m.harness.home.paths().storeFile(QStringLiteral("host-ids.json"));
    {
        // With room for a single byte, the seven bytes of JSON below cannot be written. The limit
        // ends with this block, so the later write can go through.
        test::FileSizeLimit full(1);
        ASSERT_TRUE(full.isSet());
        ASSERT_FALSE(StoreFile::writeWhenDue(file, R"({"a":1})"));
    }
    m.menu->menuNeedsUpdate();
    const QStringList said = m.texts(m.menu->menu());
    // Makes sure that the three places read below exist.
    ASSERT_GE(said.size(), 3);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Changes cannot be saved: ")))
        << said[0].toStdString();
    EXPECT_EQ(said[1], QStringLiteral("-"));
    EXPECT_EQ(said[2], QStringLiteral("Find Session…"));
    // The notice only informs and cannot be chosen.
    EXPECT_FALSE(m.menu->menu()->actions()[0]->isEnabled());

    // Writes what was refused before and is true once that has worked. The menu drops its notice
    // only at the next menuNeedsUpdate().
    ASSERT_TRUE(StoreFile::writeRefusedNow());
    m.menu->menuNeedsUpdate();
    EXPECT_EQ(m.texts(m.menu->menu()).value(0), QStringLiteral("Find Session…"));
}

// A pin and a highlight the disk refuses are said in the one line at the menu's top, and once
// they are written the line goes.
TEST(BoardMenu, SaysOnceThatThePinsAndHighlightsCannotBeSaved)
{
    Menus m;
    const Session one = m.add(QStringLiteral("one"), 60);
    const Session two = m.add(QStringLiteral("two"), 60);
    m.open();
    {
        test::FileSizeLimit full(1);
        ASSERT_TRUE(full.isSet());
        // Two changes are refused under the same limit, one to the pins and one to the highlights.
        m.model->pin(one, 1);
        m.model->highlight(two);
    }
    m.menu->menuNeedsUpdate();
    const QStringList said = m.texts(m.menu->menu());
    ASSERT_GE(said.size(), 2);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Changes cannot be saved: ")))
        << said[0].toStdString();
    // Two refused changes must still give a single line, so the texts that contain the words are
    // counted.
    EXPECT_EQ(said.filter(QStringLiteral("cannot be saved")).size(), 1);
    EXPECT_EQ(said[1], QStringLiteral("-"));

    ASSERT_TRUE(StoreFile::writeRefusedNow());
    m.menu->menuNeedsUpdate();
    EXPECT_EQ(m.texts(m.menu->menu()).value(0), QStringLiteral("Find Session…"));
    // Loaded from the files and not asked of the model, which would know the pin and the highlight
    // even if they had never been written.
    EXPECT_EQ(Pins::load(m.harness.home.paths()).slot(one), std::optional<qint64>(1));
    EXPECT_TRUE(Highlights::load(m.harness.home.paths()).contains(two));
}

} // namespace
} // namespace purrlot
