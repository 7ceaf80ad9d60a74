#include "app/tray/MenuBarItem.h"

#include "app/cats/CatNags.h"
#include "app/menus/HiddenMenu.h"
#include "app/shell/SettingsWatch.h"
#include "core/board/StatePalette.h"
#include "core/board/TrayIcon.h"
#include "support/FakeCatNags.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <gtest/gtest.h>
#include <set>
#include <tuple>

namespace purrlot {
namespace {

// The tray item over a model of fakes; its icon is made but no tray shows it.
struct Tray {
    test::ModelHarness harness;
    std::shared_ptr<test::FakeProvider> claude = harness.addProvider(QStringLiteral("claude-code"));
    std::shared_ptr<test::FakeProvider> codex = harness.addProvider(QStringLiteral("codex"));
    std::unique_ptr<PurrlotModel> model;
    std::unique_ptr<SettingsWatch> watch;
    std::unique_ptr<MenuBarItem> item;
    int boards = 0;
    int quits = 0;

    int checks = 0;

    int news = 0;
    int feedback = 0;

    void open(bool hooks = true, bool updates = false, bool links = false)
    {
        model = harness.makeModel();
        model->refresh();
        watch = std::make_unique<SettingsWatch>(harness.settings);
        MenuBarItem::Hooks given;
        if (hooks) {
            given.showBoard = [this] { ++boards; };
            given.quit = [this] { ++quits; };
        }
        if (updates)
            given.checkForUpdates = [this] { ++checks; };
        if (links) {
            given.openChangelog = [this] { ++news; };
            given.sendFeedback = [this] { ++feedback; };
        }
        item = std::make_unique<MenuBarItem>(*model, *watch, harness.time, given);
        item->apply(Presence::menuBar);
    }

    Session add(test::FakeProvider& to, const QString& id, SessionStatus status, double ago)
    {
        Session s = test::session(id, status, harness.time.now() - ago, to.id());
        s.title = id;
        to.sessions.push_back(s);
        return s;
    }

    static QStringList texts(QMenu* of)
    {
        QStringList list;
        for (QAction* action : of->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    }

    static QAction* item_(QMenu* of, const QString& text)
    {
        for (QAction* action : of->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // A row's action submenu, built as it opens.
    QMenu* actionsOf(std::size_t row)
    {
        item->rebuildRows(true);
        return openActions(row);
    }

    QMenu* actionsOf(const QString& id)
    {
        item->rebuildRows(true);
        for (std::size_t row = 0; row < item->sessionRows().size(); ++row) {
            const std::optional<Session> s = item->sessionOf(item->sessionRows()[row]);
            if (s && s->id == id)
                return openActions(row);
        }
        ADD_FAILURE() << "no row for " << id.toStdString();
        return nullptr;
    }

    QMenu* openActions(std::size_t row)
    {
        QMenu* menu = item->sessionRows().at(row)->menu();
        EXPECT_NE(menu, nullptr);
        Q_EMIT menu->aboutToShow();
        return menu;
    }
};

QColor pixelAtSquare(const QImage& image, std::size_t square, qint64 overflow = 0)
{
    const TrayIcon::Layout icon = TrayIcon::layout({}, overflow, 0, MenuBarItem::iconSize);
    return image.pixelColor(icon.squares[square].rect.center().toPoint());
}

QColor accent(TriageState state)
{
    const Rgb rgb = palette(state).accent;
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), float(rgb.alpha));
}

// Only a build with an update feed offers the check, between Settings and What's New; only
// one with a site and a feedback address offers their items.
TEST(MenuBarItem, UpdatesNewsAndFeedbackOnlyWhereTheBuildHasThem)
{
    Tray t;
    t.open(true, true, true);
    QMenu* menu = t.item->menu();
    EXPECT_EQ(Tray::texts(menu).mid(6), (QStringList{"-", "Check for Updates…", "What's New",
                                                     "Send Feedback…", "-", "Quit Purrlot"}));
    Tray::item_(menu, "Check for Updates…")->trigger();
    Tray::item_(menu, "What's New")->trigger();
    Tray::item_(menu, "Send Feedback…")->trigger();
    EXPECT_EQ(std::tuple(t.checks, t.news, t.feedback), std::tuple(1, 1, 1));

    Tray without;
    without.open(true, false, false);
    EXPECT_EQ(Tray::texts(without.item->menu()).mid(6), (QStringList{"-", "Quit Purrlot"}));
}

TEST(MenuBarItem, AnEmptyBoardSaysNoSessions)
{
    Tray t;
    t.open();
    ASSERT_TRUE(t.item->isInstalled());
    QMenu* menu = t.item->menu();
    EXPECT_EQ(Tray::texts(menu), (QStringList{"No sessions", "-", "Show Board", "Find Session…",
                                              "Hidden", "Settings…", "-", "Quit Purrlot"}));
    EXPECT_FALSE(Tray::item_(menu, "No sessions")->isEnabled());
    EXPECT_FALSE(t.item->unhideItem()->isVisible());
    // Items that belong to parts of the program not given are disabled.
    for (const char* text : {"Find Session…", "Settings…"})
        EXPECT_FALSE(Tray::item_(menu, QString::fromUtf8(text))->isEnabled()) << text;
    Tray::item_(menu, "Show Board")->trigger();
    Tray::item_(menu, "Quit Purrlot")->trigger();
    EXPECT_EQ(t.boards, 1);
    EXPECT_EQ(t.quits, 1);

    // Six dim squares and no count.
    EXPECT_EQ(t.item->redraws(), 1);
    EXPECT_LT(pixelAtSquare(t.item->image(), 0).alphaF(), 0.5);
    EXPECT_FALSE(t.item->lastSignature().contains(u"|1"));

    // Opening again rebuilds the rows in place.
    t.item->menuNeedsUpdate();
    EXPECT_EQ(Tray::texts(menu).count(QStringLiteral("No sessions")), 1);
}

TEST(MenuBarItem, RowsFindTheirSessionByProviderAndID)
{
    Tray t;
    t.add(*t.claude, QStringLiteral("same"), SessionStatus::waiting, 30);
    t.add(*t.codex, QStringLiteral("same"), SessionStatus::idle, 50000);
    t.open();
    t.item->rebuildRows(false);
    const std::vector<QAction*>& rows = t.item->sessionRows();
    ASSERT_EQ(rows.size(), 2u);
    // Every row opens its actions as a submenu: no hint row about holding a key.
    EXPECT_TRUE(rows[0]->isEnabled() && rows[1]->isEnabled());
    // One line: the shown name, three spaces, then its details.
    EXPECT_FALSE(rows[0]->text().contains(u'\t')) << rows[0]->text().toStdString();
    EXPECT_TRUE(rows[0]->text().startsWith(t.model->displayName(*t.item->sessionOf(rows[0])).title +
                                           QStringLiteral("   ")))
        << rows[0]->text().toStdString();
    EXPECT_EQ(Tray::texts(t.item->menu()).mid(2, 2), (QStringList{"-", "Show Board"}));

    QStringList providers;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::optional<Session> found = t.item->sessionOf(rows[i]);
        ASSERT_TRUE(found);
        providers << found->providerID;
    }
    providers.sort();
    EXPECT_EQ(providers, (QStringList{"claude-code", "codex"}));

    // Hide on the codex row hides that one only.
    const std::size_t codexRow = t.item->sessionOf(rows[0])->providerID == u"codex" ? 0 : 1;
    QMenu* actions = t.actionsOf(codexRow);
    Tray::item_(actions, "Hide")->trigger();
    Session claude = t.claude->sessions[0];
    Session codex = t.codex->sessions[0];
    EXPECT_TRUE(t.model->hidden().hides(codex));
    EXPECT_FALSE(t.model->hidden().hides(claude));

    // Rebuilt rows take their action menus with them.
    t.item->rebuildRows(true);
    QPointer<QMenu> dropped = t.item->sessionRows()[0]->menu();
    t.model->highlight(claude);
    t.item->rebuildRows(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dropped.isNull());
    t.model->removeHighlight(claude);

    // A session gone between opening and choosing: nothing happens.
    t.item->rebuildRows(true);
    QMenu* stale = t.item->sessionRows()[0]->menu();
    Q_EMIT stale->aboutToShow();
    t.claude->sessions.clear();
    t.codex->sessions.clear();
    t.model->refresh();
    Tray::item_(stale, "Highlight")->trigger();
    EXPECT_TRUE(t.model->highlights().isEmpty());
}

// The pointer in the open menu, as the window system delivers it.
void mouseAt(QMenu* menu, QEvent::Type type, const QPoint& at)
{
    QMouseEvent event(type, at, menu->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &event);
}

TEST(MenuBarItem, EachRowOpensOnAClickOrReturnAndOffersItsActionsWithoutAlt)
{
    Tray t;
    t.add(*t.claude, QStringLiteral("a"), SessionStatus::idle, 100);
    t.add(*t.claude, QStringLiteral("b"), SessionStatus::idle, 200);
    t.open();
    QMenu* menu = t.item->menu();
    menu->popup(QPoint(10, 10));
    Q_EMIT menu->aboutToShow();
    QCoreApplication::processEvents();
    const std::vector<QAction*>& rows = t.item->sessionRows();
    ASSERT_EQ(rows.size(), 2u);
    // Without Alt every row carries its actions, as a submenu the keyboard and pointer reach.
    for (std::size_t i = 0; i < 2; ++i)
        ASSERT_NE(rows[i]->menu(), nullptr) << i;
    Q_EMIT rows[1]->menu()->aboutToShow();
    EXPECT_EQ(Tray::texts(rows[1]->menu()).first(), QStringLiteral("Open"));

    // The release of the press that opened the menu opens nothing.
    const QPoint first = menu->actionGeometry(rows[0]).center();
    mouseAt(menu, QEvent::MouseButtonRelease, first);
    EXPECT_TRUE(t.claude->focused.empty());
    // A click on a row opens its session and closes the menu.
    mouseAt(menu, QEvent::MouseButtonPress, first);
    mouseAt(menu, QEvent::MouseButtonRelease, first);
    ASSERT_EQ(t.claude->focused.size(), 1u);
    EXPECT_EQ(t.claude->focused[0].id, t.item->sessionOf(rows[0])->id);
    EXPECT_FALSE(menu->isVisible());

    // Return on the row the keyboard is on opens it too.
    menu->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    menu->setActiveAction(rows[1]);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &enter);
    ASSERT_EQ(t.claude->focused.size(), 2u);
    EXPECT_EQ(t.claude->focused[1].id, t.item->sessionOf(rows[1])->id);

    // Opened with Alt held, a click leaves the session alone: the row shows its actions.
    menu->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    t.item->rebuildRows(true);
    const QPoint row = menu->actionGeometry(t.item->sessionRows()[0]).center();
    mouseAt(menu, QEvent::MouseButtonPress, row);
    mouseAt(menu, QEvent::MouseButtonRelease, row);
    EXPECT_EQ(t.claude->focused.size(), 2u);
    menu->hide();
}

TEST(MenuBarItem, ALongBoardIsOneScrollingColumnOfReadableWidth)
{
    Tray t;
    for (int i = 0; i < 40; ++i)
        t.add(*t.claude,
              QStringLiteral("session %1 with a title much longer than any menu should be wide, "
                             "going on and on")
                  .arg(i),
              SessionStatus::idle, 100 + i);
    t.open();
    QMenu* menu = t.item->menu();
    menu->popup(QPoint(0, 0));
    Q_EMIT menu->aboutToShow();
    QCoreApplication::processEvents();
    ASSERT_EQ(t.item->sessionRows().size(), 40u);
    const QRect screen = menu->screen()->availableGeometry();
    ASSERT_GT(menu->sizeHint().height(), 0);
    EXPECT_LE(menu->height(), screen.height());
    EXPECT_LT(menu->width(), 700) << "one column of readable rows";
    std::set<int> lefts;
    for (QAction* action : menu->actions()) {
        const QRect at = menu->actionGeometry(action);
        if (at.isValid())
            lefts.insert(at.left());
    }
    EXPECT_EQ(lefts.size(), 1u) << "one column";
    EXPECT_EQ(menu->style()->styleHint(QStyle::SH_Menu_Scrollable, nullptr, menu), 1);
    menu->hide();
}

TEST(MenuBarItem, PinHereTakesTheSlotOfTheRowsOwnSource)
{
    Tray t;
    t.add(*t.claude, QStringLiteral("same"), SessionStatus::waiting, 30);
    const Session codex = t.add(*t.codex, QStringLiteral("same"), SessionStatus::idle, 50000);
    t.open();
    const std::vector<std::optional<TrackedSession>> board = t.model->board();
    ASSERT_EQ(board.size(), 2u);
    // The codex session sits behind the other source's session of the same id.
    ASSERT_EQ(board[1]->session.providerID, QStringLiteral("codex"));
    t.item->rebuildRows(true);
    const std::size_t codexRow =
        t.item->sessionOf(t.item->sessionRows()[0])->providerID == QStringLiteral("codex") ? 0 : 1;
    Tray::item_(t.openActions(codexRow), "Pin Here")->trigger();
    EXPECT_EQ(t.model->pins().slot(codex), 1);
}

TEST(MenuBarItem, RowsAreRebuiltOnlyWhenWhatTheyShowChanged)
{
    Tray t;
    const Session a = t.add(*t.claude, QStringLiteral("a"), SessionStatus::idle, 100);
    t.add(*t.claude, QStringLiteral("b"), SessionStatus::idle, 200);
    t.open();
    t.item->rebuildRows(false);
    QPointer<QAction> first = t.item->sessionRows()[0];
    t.model->refresh();
    t.item->rebuildRows(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(t.item->sessionRows()[0], first.data());

    // Only an age moved on: the same rows, with the new text.
    const QString before = first->text();
    t.harness.time.advance(120);
    t.model->refresh();
    t.item->rebuildRows(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(t.item->sessionRows()[0], first.data());
    EXPECT_NE(first->text(), before);

    // A highlight changes a row's dot: the rows are built again.
    t.model->highlight(a);
    t.item->rebuildRows(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(t.item->sessionRows().size(), 2u);
}

TEST(MenuBarItem, AClosedMenuIsBuiltAsItOpensNotAsTheBoardChanges)
{
    Tray t;
    t.add(*t.claude, QStringLiteral("a"), SessionStatus::idle, 100);
    t.open();
    t.item->menuNeedsUpdate();
    const QString before = t.item->sessionRows()[0]->text();

    // Ages move on and a session arrives while no one looks at the menu.
    t.harness.time.advance(120);
    t.add(*t.claude, QStringLiteral("b"), SessionStatus::idle, 10);
    t.model->refresh();
    EXPECT_FALSE(t.item->rebuildPending());
    EXPECT_EQ(t.item->sessionRows().size(), 1u) << "one row";
    EXPECT_EQ(t.item->sessionRows()[0]->text(), before);

    // It opens as the board is now.
    Q_EMIT t.item->menu()->aboutToShow();
    ASSERT_EQ(t.item->sessionRows().size(), 2u);
    QStringList ids;
    for (std::size_t row = 0; row < 2; ++row)
        ids << t.item->sessionOf(t.item->sessionRows()[row])->id;
    ids.sort();
    EXPECT_EQ(ids, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(MenuBarItem, ASessionsActions)
{
    Tray t;
    Session a = t.add(*t.claude, QStringLiteral("a"), SessionStatus::idle, 100);
    a.workingDirectory = QStringLiteral("/work/a");
    t.claude->sessions[0] = a;
    t.add(*t.claude, QStringLiteral("b"), SessionStatus::idle, 200);
    t.add(*t.claude, QStringLiteral("c"), SessionStatus::idle, 300);
    t.open();
    const QString rowOfA = QStringLiteral("a");

    QMenu* actions = t.actionsOf(rowOfA);
    EXPECT_EQ(Tray::texts(actions),
              (QStringList{"Open", "-", "Rename…", "Pin Here", "Move To", "Highlight", "-", "Hide",
                           "Hide Everything in This Project"}));

    // Pinned at the tenth slot: Unpin, and ten rows under Move To with the tick on the last.
    t.model->pin(a, 9);
    actions = t.actionsOf(rowOfA);
    EXPECT_EQ(Tray::texts(actions).mid(0, 6),
              (QStringList{"Open", "-", "Rename…", "Unpin", "Move To", "Highlight"}));
    QMenu* moveTo = Tray::item_(actions, "Move To")->menu();
    const QStringList rows = Tray::texts(moveTo);
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows[6], QStringLiteral("-"));
    EXPECT_EQ(rows[7], QStringLiteral("Not shown in the tray"));
    EXPECT_EQ(rows[11], QStringLiteral("10   A"));
    EXPECT_EQ(rows[5], QStringLiteral("6   —"));
    QStringList ticked;
    for (QAction* row : moveTo->actions()) {
        if (row->isChecked())
            ticked << row->text();
    }
    EXPECT_EQ(ticked, QStringList{"10   A"});
    // Moving to the first slot pins it there.
    moveTo->actions().at(0)->trigger();
    EXPECT_EQ(t.model->pins().slot(a), 0);

    Tray::item_(actions, "Highlight")->trigger();
    EXPECT_TRUE(t.model->highlights().contains(a));
    actions = t.actionsOf(rowOfA);
    EXPECT_NE(Tray::item_(actions, "Remove Highlight"), nullptr);
}

using FakeNags = test::FakeCatNags;

TEST(MenuBarItem, CatNagToggleFollowsTheHerd)
{
    Tray t;
    t.add(*t.claude, QStringLiteral("a"), SessionStatus::idle, 100);
    t.open();
    FakeNags nags;
    t.item->setCatNags(&nags);
    QMenu* actions = t.actionsOf(0);
    EXPECT_EQ(Tray::texts(actions).mid(0, 3), (QStringList{"Open", "Doz Ava", "-"}));
    QAction* toggle = Tray::item_(actions, "Doz Ava");
    EXPECT_FALSE(toggle->isChecked());
    toggle->trigger();
    EXPECT_TRUE(nags.on.contains(QStringLiteral("a")));
    EXPECT_TRUE(Tray::item_(t.actionsOf(0), "Doz Ava")->isChecked());
    Tray::item_(t.actionsOf(0), "Doz Ava")->trigger();
    EXPECT_TRUE(nags.on.isEmpty());
}

TEST(MenuBarItem, RenameAsksThroughItsSeam)
{
    Tray t;
    const Session a = t.add(*t.claude, QStringLiteral("a"), SessionStatus::idle, 100);
    t.open();
    std::optional<RenamePrompt::Fields> answer;
    std::vector<RenamePrompt::Fields> shown;
    t.item->setRenameAsk([&](const RenamePrompt::Fields& initial) {
        shown.push_back(initial);
        return answer;
    });
    auto rename = [&] { Tray::item_(t.actionsOf(0), "Rename…")->trigger(); };

    answer = RenamePrompt::Fields{QStringLiteral("  "), QStringLiteral(" Second\n")};
    rename();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (RenamePrompt::Fields{QStringLiteral("A"), QString()}));
    EXPECT_EQ(t.model->nicknames().ownName(a), (CustomName{QString(), QStringLiteral("Second")}));

    // Cancel changes nothing; the prompt starts from the own name.
    answer.reset();
    rename();
    EXPECT_EQ(shown[1], (RenamePrompt::Fields{QString(), QStringLiteral("Second")}));
    EXPECT_TRUE(t.model->nicknames().ownName(a).has_value());

    // Both empty goes back to the original name.
    answer = RenamePrompt::Fields{QStringLiteral(" "), QString()};
    rename();
    EXPECT_FALSE(t.model->nicknames().ownName(a).has_value());
}

TEST(MenuBarItem, IconDrawsOnlyWhenItsSignatureChanges)
{
    Tray t;
    for (int i = 0; i < 7; ++i)
        t.add(*t.claude, QStringLiteral("s%1").arg(i), SessionStatus::busy, 10 + i);
    t.open();
    // The seventh slot holds "s6" for sure.
    t.model->pin(t.claude->sessions[6], 6);
    t.item->update();
    const int drawn = t.item->redraws();
    EXPECT_NE(pixelAtSquare(t.item->image(), 0, 1), accent(TriageState::blocked));

    // Something that changes none of the squares and not the count: nothing is drawn.
    t.claude->sessions[6].title = QStringLiteral("renamed");
    t.model->refresh();
    EXPECT_FALSE(t.item->update());
    EXPECT_EQ(t.item->redraws(), drawn);

    // The first tile turns blocked: one redraw, its square in the blocked accent.
    const Session first = t.model->board()[0]->session;
    for (Session& s : t.claude->sessions) {
        if (s.id == first.id)
            s.status = SessionStatus::waiting;
    }
    t.model->refresh();
    ASSERT_EQ(t.model->board()[0]->state, TriageState::blocked);
    EXPECT_TRUE(t.item->update());
    EXPECT_FALSE(t.item->update());
    EXPECT_EQ(t.item->redraws(), drawn + 1);
    EXPECT_EQ(pixelAtSquare(t.item->image(), 0, 1), accent(TriageState::blocked));

    // Off the board's shown slots only the count shows: the seventh waiting changes its colour.
    t.claude->sessions[6].status = SessionStatus::waiting;
    t.model->refresh();
    EXPECT_TRUE(t.item->lastSignature().endsWith(u"|1|0"));
    EXPECT_TRUE(t.item->update());
    EXPECT_TRUE(t.item->lastSignature().endsWith(u"|1|1"));

    // Removed for the board-only presence; back, it is drawn at once.
    t.item->apply(Presence::window);
    EXPECT_FALSE(t.item->isInstalled());
    EXPECT_FALSE(t.item->update());
    t.item->apply(Presence::both);
    EXPECT_TRUE(t.item->isInstalled());
    EXPECT_EQ(t.item->redraws(), drawn + 3);
}

} // namespace
} // namespace purrlot

// Qt shows the icon at the origin until the tray host has placed it; a cat must not come out
// of the screen's corner meanwhile, so the herd keeps asking until the icon has its place.
TEST(MenuBarItem, AnIconNotYetPlacedByItsTrayHostHasNoFrame)
{
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 800)};
    const struct {
        QRect frame;
        const char* why;
    } cases[] = {
        {QRect(0, 0, 22, 22), "button not in a window"},
        {QRect(1800, 0, 22, 22), "fine"},
        {QRect(0, 1058, 22, 22), "fine"},
        {QRect(2000, 4, 22, 22), "fine"},
        {QRect(1800, 0, 0, 22), "button not in a window"},
        {QRect(1910, 0, 22, 22), "frame (1910, 0, 22, 22) isn't on a screen"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(purrlot::MenuBarItem::whyNoFrame(c.frame, screens), QString::fromUtf8(c.why))
            << c.frame.x() << "," << c.frame.y();
}
