/*
 * Runs the herd over a demo board and checks that cats leave and return to their tiles as the
 * model, the settings and the board change. Program builds the whole chain in its constructor,
 * from the model through the controller, panel and board to the herd, and shows the panel. The
 * tests then call turnTwo() to bring cats out and compare what the herd, its anchors and the
 * board's tiles say. Two clocks are moved separately: harness.time drives the herd, animationTime
 * the tiles' fading and shrinking.
 */
#include "app/cats/ProgramHerd.h"

#include "app/board/PurrlotPanel.h"
#include "app/board/PurrlotWindow.h"
#include "app/board/PurrlotWindowController.h"
#include "app/board/TileView.h"
#include "app/cats/CatLayerRig.h"
#include "app/settings/AlertSettings.h"
#include "app/settings/SettingsWindowController.h"
#include "app/shell/AnimationClock.h"
#include "app/shell/SettingsWatch.h"
#include "app/tray/MenuBarItem.h"
#include "core/base/PurrlotLog.h"
#include "core/board/TileAway.h"
#include "core/cats/CatSettings.h"
#include "core/model/DemoSessions.h"
#include "platform/x11/ScreenSpace.h"
#include "support/FakeAccessibilityDisplay.h"
#include "support/FakeCatRig.h"
#include "support/FakeDesktopWindows.h"
#include "support/FakePointerWatch.h"
#include "support/FakeWallAlarm.h"
#include "support/ModelHarness.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

// The demo board with its cat parade in its window, and the program's herd over it.
struct Program {
    // Members are destroyed from the last to the first, so the harness, whose settings and time
    // the others refer to, has to stay at the top.
    test::ModelHarness harness;
    std::unique_ptr<PurrlotModel> model;
    AnimationClock clock;
    std::unique_ptr<SettingsWatch> watch;
    test::FakeOwnWindow ownWindow;
    std::unique_ptr<PurrlotWindowController> controller;
    std::unique_ptr<PurrlotPanel> panel;
    PurrlotWindow* board = nullptr;
    test::FakeWallAlarm alarm{harness.time};
    test::FakePointerWatch pointer;
    test::FakeDesktopWindows windows;
    test::FakeCatFields fields;
    std::unique_ptr<ProgramHerd> herd;

    double animationTime = 50; // the board's animation clock

    Program()
    {
        // The clock reads the member at each call, so adding to animationTime in a test moves the
        // tile animation at once.
        clock.setTimeSource([this] { return animationTime; });
        harness.settings.setValue(DemoSessions::key, true);
        harness.settings.setValue(DemoSessions::paradeKey, true);
        // log() reads purrlot.log from this same folder, so the two have to name the same place.
        PurrlotLog::testing::setFolder(harness.home.path());
        harness.home.write(QStringLiteral("purrlot.debug"), "");

        const ScreenSpace space(QGuiApplication::primaryScreen()->geometry());
        // One fake field for each screen, its rectangle turned from Qt's coordinates into those of
        // ScreenSpace, in which the cats' positions are given too.
        for (const QScreen* screen : QGuiApplication::screens())
            fields.fields.push_back(std::make_shared<test::FakeCatFields::Field>(
                space.fromQt(QRectF(screen->geometry()))));

        model = harness.makeModel();
        watch = std::make_unique<SettingsWatch>(harness.settings);
        controller = std::make_unique<PurrlotWindowController>(harness.settings, ownWindow);
        panel = std::make_unique<PurrlotPanel>(*controller, harness.settings, false);
        // A plain pointer: the board is handed to the panel as its content, and Program itself
        // never deletes it.
        board = new PurrlotWindow(*model, *controller, *watch, clock);
        panel->setContent(board);
        controller->attach(panel.get());
        herd = std::make_unique<ProgramHerd>(ProgramHerd::Parts{
            .model = *model,
            .settings = harness.settings,
            .clock = harness.time,
            .scheduler = harness.time,
            .alarm = alarm,
            .pointer = pointer,
            .windows = windows,
            .fields = fields,
        });
        // The tests ask for tiles right after construction, so the events of showing the panel are
        // run and the board is rendered before the constructor returns.
        herd->attach(*board);
        panel->show();
        board->appear();
        QCoreApplication::processEvents();
        board->renderNow();
    }
    ~Program()
    {
        // As the last member the herd would go first anyway. Resetting it here also ends it before
        // the log folder is cleared, while the test's folder is still in use.
        herd.reset();
        PurrlotLog::testing::setFolder(QString());
    }

    // The parade turns a tile every 3 s: two cats are due, and the model's change reaches the
    // herd by itself.
    void turnTwo()
    {
        // Two turns take 2 × 3 = 6 s; the extra 0.1 puts the second clearly in the past. The
        // events are run before rendering, so the tiles are drawn with the herd's answer to the
        // change.
        harness.time.advance(6.1);
        model->refresh();
        QCoreApplication::processEvents();
        board->renderNow();
    }

    QString log() const
    {
        return QString::fromUtf8(
            harness.home.read(harness.home.path() + QStringLiteral("/purrlot.log")));
    }
};

TEST(ProgramHerd, TheParadeComesOutOfItsTilesWithRealRigs)
{
    Program p;
    ASSERT_TRUE(p.panel->isVisible());
    CatHerd& herd = p.herd->herd();
    p.turnTwo();
    // An assertion, since with no cat out the loop below would check nothing and still pass.
    ASSERT_FALSE(herd.catsOut().empty()) << p.log().toStdString();
    for (Cat* cat : herd.catsOut()) {
        SCOPED_TRACE(cat->id().toStdString());
        // Parts names no kind of rig, so the herd chooses its own; the cast gives null for a rig
        // of another type.
        EXPECT_NE(dynamic_cast<CatLayerRig*>(cat->rig()), nullptr);
        const std::optional<QRect> tile = p.board->tileRect(cat->id());
        ASSERT_TRUE(tile);
        // Herd and board have to agree on the exact rectangle, or a cat would start beside its
        // tile.
        EXPECT_EQ(p.herd->anchors().screenFrame(cat->id()), tile);
    }
    // One line for each cat out. It gives "no status item" for the icon because no tray was
    // attached to this Program.
    EXPECT_EQ(p.log().count(QStringLiteral(": from its tile — tile: fine, icon: no status item")),
              qsizetype(herd.catsOut().size()));

    // The board's tile menus offer "Doz Ava", on for the parade.
    const Session session = p.model->sessions().front().session;
    // Made without a parent, so the test owns the action and deletes it.
    std::unique_ptr<QAction> toggle(p.board->makeNagToggle(session, nullptr));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isChecked());
}

TEST(ProgramHerd, WithTheDesktopsAnimationsOffCatsAppearAtTheirSeatInsteadOfWalking)
{
    // The same steps run with and without animations. The walking pass shows that the check can
    // see movement at all, which gives the still pass its meaning.
    for (bool still : {false, true}) {
        SCOPED_TRACE(still);
        // Declared before the Program so that it outlives the board, which is given its address.
        test::FakeAccessibilityDisplay display;
        Program p;
        p.board->setAccessibilityDisplay(&display);
        display.set({.reduceMotion = still});
        EXPECT_EQ(p.board->reducesMotion(), still);
        p.turnTwo();
        CatHerd& herd = p.herd->herd();
        ASSERT_FALSE(herd.catsOut().empty()) << p.log().toStdString();
        // Told where to sit, a cat either sets off for its seat or is simply there.
        bool underway = false;
        for (Cat* cat : herd.catsOut()) {
            // One cat on its way is enough to set this, so the still pass demands that not a
            // single one moves.
            underway = underway || cat->target().has_value() || cat->isWalking();
            if (still) {
                const std::optional<QRect> tile = p.board->tileRect(cat->id());
                ASSERT_TRUE(tile);
                const ScreenSpace space(QGuiApplication::primaryScreen()->geometry());
                // The tile is in Qt's coordinates and the cat's position is not, so the tile is
                // converted first. Being outside it shows that the cat was put at its seat and not
                // merely left standing where it came out.
                EXPECT_FALSE(space.fromQt(QRectF(*tile)).contains(cat->position()));
            }
        }
        EXPECT_EQ(underway, !still);
    }
}

TEST(ProgramHerd, TheDesktopsRequestForLessMotionIsFollowedWhileRunning)
{
    test::FakeAccessibilityDisplay display;
    Program p;
    p.board->setAccessibilityDisplay(&display);
    EXPECT_FALSE(p.board->reducesMotion());
    // The board already holds the display, so the change has to reach it without being set again.
    display.set({.reduceMotion = true});
    EXPECT_TRUE(p.board->reducesMotion());
    p.turnTwo();
    for (Cat* cat : p.herd->herd().catsOut())
        EXPECT_FALSE(cat->isWalking()) << cat->id().toStdString();
    // An empty value takes the request back, and the board has to follow in this direction too.
    display.set({});
    EXPECT_FALSE(p.board->reducesMotion());
}

// While its cat is out a tile fades and shrinks away and lets the pointer through; it comes
// back once the cat is home.
TEST(ProgramHerd, ATileMakesWayWhileItsCatIsOut)
{
    Program p;
    CatHerd& herd = p.herd->herd();
    auto card = [&p](const QString& id) { return p.board->tile(id)->cardRect().toAlignedRect(); };
    // The share of differing pixels, from 0 to 1. The rectangle must not be empty, as its area is
    // the divisor, and has to lie within both images. Its bottom() and right() are the last row
    // and column inside it, hence the <= in the loops.
    auto differing = [](const QImage& a, const QImage& b, const QRect& rect) {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += a.pixel(x, y) != b.pixel(x, y);
        return double(count) / (rect.width() * rect.height());
    };
    p.turnTwo();
    ASSERT_FALSE(herd.catsOut().empty());
    // animationTime has not moved since the cat came out, so the tile is still drawn in full here.
    const QImage before = p.board->grab().toImage();
    const QString id = herd.catsOut().front()->id();
    TileView* tile = p.board->tile(id);
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->inputs().catOut);
    EXPECT_EQ(p.board->catsOut().size(), qsizetype(herd.catsOut().size()));
    EXPECT_EQ(tile->awayOpacity(), 1);

    // Half the duration gives half the way: opacity 1 to 0 stands at 0.5, and scale 1 to 0.85 at 1
    // - 0.15 / 2 = 0.925.
    p.animationTime += TileAway::duration / 2;
    EXPECT_NEAR(tile->awayOpacity(), 0.5, 1e-6);
    EXPECT_NEAR(tile->awayScale(), 0.925, 1e-6);
    p.animationTime += TileAway::duration / 2;
    EXPECT_EQ(tile->awayOpacity(), 0);
    EXPECT_DOUBLE_EQ(tile->awayScale(), 0.85);
    const QImage away = p.board->grab().toImage();
    EXPECT_GT(differing(before, away, card(id)), 0.5);
    // The pointer passes through the empty place: no tile, no tooltip.
    EXPECT_EQ(p.board->tileAt(QRectF(card(id)).center()), nullptr);
    EXPECT_TRUE(p.board->tooltipAt(card(id).center()).isEmpty());

    // Home again: the tile grows back.
    herd.sendHome(id);
    // At most 400 × 0.05 = 20 s of the harness's time. A cat that never gets home ends in the
    // failed assertion below and not in an endless loop.
    for (int i = 0; i < 400 && herd.cat(id); ++i)
        p.harness.time.advance(0.05);
    ASSERT_FALSE(herd.cat(id));
    QCoreApplication::processEvents();
    p.board->renderNow();
    // Asked for anew, so the test does not rely on the earlier TileView having survived the
    // update.
    tile = p.board->tile(id);
    ASSERT_TRUE(tile);
    EXPECT_FALSE(tile->inputs().catOut);
    // The walk home moved only the harness's time. The tile's way back needs the board's clock to
    // run for a full duration.
    p.animationTime += TileAway::duration;
    EXPECT_EQ(tile->awayOpacity(), 1);
    EXPECT_EQ(p.board->tileAt(QRectF(card(id)).center()), tile);
}

TEST(ProgramHerd, AHiddenBoardIsNoWayOut)
{
    Program p;
    const QString id = p.model->sessions().front().id();
    // Checked before hiding, so that the answer below can only come from the hidden window.
    EXPECT_EQ(p.herd->anchors().whyNot(id), QStringLiteral("fine"));
    p.panel->hide();
    EXPECT_EQ(p.herd->anchors().whyNot(id), QStringLiteral("board window not visible"));
    EXPECT_FALSE(p.herd->anchors().screenFrame(id));
    const qsizetype count = p.herd->anchors().count();
    // The panel is still hidden here, so an unknown tile is reported ahead of the hidden window.
    // The count is read from the anchors, which leaves the number of demo tiles free to change.
    EXPECT_EQ(p.herd->anchors().whyNot(QStringLiteral("never shown")),
              QStringLiteral("no tile registered (%1 are)").arg(count));
}

TEST(ProgramHerd, ATileScrolledOutOfSightIsNoWayOut)
{
    Program p;
    // A board cut to a small window: the last tile lies beyond its bottom.
    p.panel->setFixedSize(220, 120);
    // The new size has to be laid out and drawn before the anchors can tell which tiles are still
    // in view.
    QCoreApplication::processEvents();
    p.board->renderNow();
    int hidden = 0;
    for (const TrackedSession& tracked : p.model->sessions()) {
        const QString why = p.herd->anchors().whyNot(tracked.id());
        // Which tiles fall outside depends on the layout, so they are found by their reason and
        // counted. For each of them whyNot() and screenFrame() have to agree.
        if (why == QStringLiteral("tile scrolled out of view")) {
            ++hidden;
            EXPECT_FALSE(p.herd->anchors().screenFrame(tracked.id()));
        }
    }
    EXPECT_GT(hidden, 0);
}

TEST(ProgramHerd, TheTrayAndBoardChangesReachTheHerd)
{
    Program p;
    MenuBarItem tray(*p.model, *p.watch, p.harness.time);
    p.herd->attach(tray);
    // No tray host offscreen: the icon is no way out, and the log says why.
    EXPECT_FALSE(tray.screenFrame());
    EXPECT_NE(tray.whyNoFrame(), QStringLiteral("fine"));

    // Turning the parade off is a settings change; Doz Ava off for a tile is a board change.
    CatHerd& herd = p.herd->herd();
    p.turnTwo();
    const std::size_t out = herd.catsOut().size();
    ASSERT_GT(out, 1u);
    const Cat* first = herd.catsOut().front();
    const TrackedSession* tracked = nullptr;
    for (const TrackedSession& t : p.model->sessions())
        if (t.id() == first->id())
            tracked = &t;
    ASSERT_TRUE(tracked);
    p.harness.settings.setValue(DemoSessions::paradeKey, false);
    p.herd->setNags(false, tracked->session);
    // No time passes and no events are run in between, so setNags() has to reach the herd within
    // the call. Setting off is enough; the cat need not have arrived.
    EXPECT_TRUE(first->isGoingHome());
}

TEST(ProgramHerd, ACatSettingChangedInTheSettingsWindowReSyncsTheHerd)
{
    Program p;
    // The window's pages exist before the herd is attached to it.
    SettingsWindowController settings({*p.watch});
    settings.show(SettingsPage::alerts);
    auto* alerts = qobject_cast<AlertSettings*>(settings.page(SettingsPage::alerts));
    ASSERT_TRUE(alerts);
    p.herd->attach(settings);
    p.turnTwo();
    ASSERT_FALSE(p.herd->herd().catsOut().empty());

    // A cat may be out because its session waits or because it has finished. With both switched
    // off, each one has to turn back.
    alerts->whenWaitingSwitch()->setChecked(false);
    alerts->whenFinishedSwitch()->setChecked(false);
    for (const Cat* cat : p.herd->herd().catsOut())
        EXPECT_TRUE(cat->isGoingHome());
    settings.window()->close();
}

} // namespace
} // namespace purrlot
