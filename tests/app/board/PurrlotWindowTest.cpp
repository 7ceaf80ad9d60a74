/*
 * Assembles the whole board over fake sessions, services and time, then drives it as a user,
 * another program or the desktop would, and checks the tiles, the stored settings and the rendered
 * pixels. Sessions come from the demo setting or from providers the test fills; the model turns
 * them into slots, the board makes tiles of them, and the controller sizes the panel around it.
 * Settings changes travel through the watch to the board and the controller. Nothing animates by
 * itself in a test's time: a test adds to the board's clock time and ticks it. Changes of the
 * model are looked at after events have been processed.
 */
#include "app/board/PurrlotWindow.h"

#include "app/board/PurrlotPanel.h"
#include "app/board/PurrlotWindowController.h"
#include "app/board/TilePaint.h"
#include "app/board/TileView.h"
#include "app/cats/CatNags.h"
#include "app/settings/AppearanceSettings.h"
#include "app/shell/AnimationClock.h"
#include "app/shell/SettingsWatch.h"
#include "core/board/BoardSettings.h"
#include "core/board/StatePalette.h"
#include "core/marks/Pins.h"
#include "core/session/SourceWindow.h"
#include "support/FakeAccessibilityDisplay.h"
#include "support/FakeCatNags.h"
#include "support/FakeWindowCover.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"
#include "support/Wait.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QSaveFile>
#include <QScreen>
#include <QSlider>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace purrlot {
namespace {

// The board in its window over a model of fakes, as start-up assembles it.
struct Board {
    // Members are destroyed from last to first, so the panel goes before the controller, the clock
    // and the model that it and its content refer to, and the harness with the settings goes last.
    test::ModelHarness harness;
    std::unique_ptr<PurrlotModel> model;
    double time = 50;
    AnimationClock clock;
    std::unique_ptr<SettingsWatch> watch;
    test::FakeOwnWindow ownWindow;
    test::FakeWindowCover cover;
    std::unique_ptr<PurrlotWindowController> controller;
    std::unique_ptr<PurrlotPanel> panel;
    PurrlotWindow* board = nullptr;

    explicit Board(bool demo = true)
    {
        // The clock reads `time` through this pointer, so a Board must stay where it was built.
        // Adding to `time` shows nothing until clock.tick() is called.
        clock.setTimeSource([this] { return time; });
        if (demo)
            harness.settings.setValue(QStringLiteral("demoBoard"), true);
    }

    // The constructor stops short of this so that a test can store settings and add providers
    // first, and the model and board meet them at start-up. The board is put in the panel before
    // the panel is attached, and appears last, when the window it lives in is already placed.
    void open()
    {
        model = harness.makeModel();
        watch = std::make_unique<SettingsWatch>(harness.settings);
        controller = std::make_unique<PurrlotWindowController>(harness.settings, ownWindow);
        panel = std::make_unique<PurrlotPanel>(*controller, harness.settings, false);
        board = new PurrlotWindow(*model, *controller, *watch, clock);
        panel->setContent(board);
        board->watchCover(cover);
        controller->attach(panel.get());
        board->appear();
        settle();
    }

    // Queued signals are delivered first, because they tell the board what changed; renderNow()
    // then applies it without waiting for a frame. Tests that must see what the model announces by
    // itself call processEvents() alone instead.
    void settle()
    {
        QCoreApplication::processEvents();
        board->renderNow();
    }

    // The white ground makes a place nobody painted stand out against the black backdrop.
    // Rendering the panel draws the board inside it too, so positions in the image are the
    // panel's.
    QImage image() const
    {
        QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        panel->render(&image);
        return image;
    }
};

// The pointer on the board, as the window system delivers it.
void mouse(QWidget* widget, QEvent::Type type, const QPointF& at,
           Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
{
    // Qt reports a move with no button of its own and the held ones in buttons(), while on a
    // release the button let go is no longer among those held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, at, widget->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

// Presses a tile's card at its centre, moves by `by` in steps and lets go.
void dragTile(Board& b, const QString& id, const QPointF& by, bool release = true)
{
    // The centre is taken before the press, as the card follows the pointer from then on. A `by`
    // of (-60, 0) passes through -15, -30 and -45. With `release` false the drag stays open, so
    // the caller can look at it and send the release itself.
    const QPointF start = b.board->tile(id)->cardRect().center();
    mouse(b.board, QEvent::MouseButtonPress, start);
    for (int i = 1; i <= 4; ++i)
        mouse(b.board, QEvent::MouseMove, start + by * i / 4);
    if (release)
        mouse(b.board, QEvent::MouseButtonRelease, start + by);
}

void click(Board& b, const QString& id)
{
    // The release lands about 2.2 points from the press, under the drag distance, so a hand that
    // shakes a little still clicks.
    const QPointF at = b.board->tile(id)->cardRect().center();
    mouse(b.board, QEvent::MouseButtonPress, at);
    mouse(b.board, QEvent::MouseButtonRelease, at + QPointF(2, 1));
}

TEST(PurrlotWindow, LaysTheDemoBoardOutInItsGridAndFitsTheWindow)
{
    Board b;
    b.open();
    ASSERT_EQ(b.board->tileCount(), 12);
    // 12 slots in 5 columns at scale 1: 3 rows, 576 × 274 with the margins.
    EXPECT_EQ(b.controller->columns(), 5);
    EXPECT_EQ(b.panel->size(), QSize(576, 274));
    // Index 6 is the second column of the second row: one step right and one down from the margin
    // of 12. A step is a card of 104 × 78 plus a gap of 8, so 112 and 86.
    const TrackedSession& seventh = b.model->sessions().at(6);
    EXPECT_EQ(b.board->tile(seventh.id())->placedAt(), QPointF(12 + 112, 12 + 86));
    EXPECT_FALSE(b.board->showsEmptyState());
    EXPECT_TRUE(b.model->isRunning());
}

TEST(PurrlotWindow, PaintsEachTileInItsStatesColours)
{
    Board b;
    b.open();
    const QImage image = b.image();
    int checked = 0;
    for (const TrackedSession& item : b.model->sessions()) {
        if (item.state == TriageState::working)
            continue; // breathing
        const QRectF card = b.board->tile(item.id())->cardRect();
        // A point 52 in and 1 down is the middle of the top edge of a 104 wide card: inside the
        // stripe and far from the round corners.
        const QColor pixel(image.pixel((card.topLeft() + QPointF(52, 1)).toPoint()));
        const Rgb stripe = palette(item.state).stripe;
        EXPECT_NEAR(pixel.redF(), stripe.red, 0.01) << item.id().toStdString();
        EXPECT_NEAR(pixel.greenF(), stripe.green, 0.01) << item.id().toStdString();
        EXPECT_NEAR(pixel.blueF(), stripe.blue, 0.01) << item.id().toStdString();
        ++checked;
    }
    // Working tiles are skipped above, so without this count the loop could pass having compared
    // nothing.
    EXPECT_GE(checked, 8);
    // Without a compositor the backdrop is opaque black and the corners are cut by the mask.
    EXPECT_EQ(QColor(image.pixel(6, 137)), QColor(Qt::black));
    // The panel's own corner is cut away, while (12, 12), where the first card begins, must lie
    // inside the mask.
    EXPECT_FALSE(b.panel->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(b.panel->mask().contains(QPoint(12, 12)));
}

TEST(PurrlotWindow, AnEmptyBoardExplainsItself)
{
    struct Case {
        bool source;
        std::optional<SourceWindow> window;
        const char* title;
        const char* detail;
    };
    const Case cases[] = {
        {false, std::nullopt, "Sources off", "Turn one on in Settings"},
        {true, std::nullopt, "All quiet", "Nothing in the last 24 hours"},
        {true, SourceWindow::threeDays, "All quiet", "Nothing in the last 3 days"},
    };
    for (const Case& c : cases) {
        // No demo board here: sessions would have to come from a provider, and the one added below
        // has none. That tells "no source is on" from "a source is on but has nothing". With no
        // window stored the text speaks of 24 hours.
        Board b(false);
        if (c.source)
            b.harness.addProvider(QStringLiteral("claude-code"));
        if (c.window)
            SourceWindows::set(*c.window, b.harness.settings);
        b.open();
        EXPECT_EQ(b.board->tileCount(), 0);
        EXPECT_TRUE(b.board->showsEmptyState());
        EXPECT_EQ(b.board->emptyTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(b.board->emptyDetail(), QString::fromUtf8(c.detail));
        // One empty slot keeps the window one tile large; the texts show in white.
        EXPECT_EQ(b.panel->size(), QSize(128, 102));
        const QImage image = b.image();
        // Letters are found by brightness, not by shape: more than 20 pixels clearly lighter than
        // the black backdrop mean that words were drawn.
        int light = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                light += QColor(image.pixel(x, y)).lightness() > 60;
        EXPECT_GT(light, 20) << c.title;
        // Nothing lit where the columns bar stands, outside the words' inset and above the
        // scale grip: no bar like a stray scroll bar by the words.
        int margin = 0;
        // On the 128 × 102 panel this strip covers x from 120 to 124 and y from 14 to 87. The
        // limit is lower than for the words, so that even a faint bar is caught.
        for (int y = 14; y < image.height() - 14; ++y)
            for (int x = image.width() - 8; x < image.width() - 3; ++x)
                margin += QColor(image.pixel(x, y)).lightness() > 15;
        EXPECT_EQ(margin, 0) << c.title;
    }
}

TEST(PurrlotWindow, PushesTheStoredGeometryAndWritesTheControllersChangesBack)
{
    Board b;
    b.harness.settings.setValue(QStringLiteral("columns"), 0);
    b.harness.settings.setValue(QStringLiteral("scale"), 0.5);
    b.open();
    // A stored 0 is no usable column count and is raised to 1.
    EXPECT_EQ(b.controller->preferredColumns(), 1);
    EXPECT_EQ(b.controller->columns(), 1);
    EXPECT_DOUBLE_EQ(b.controller->scale(), 0.5);
    EXPECT_EQ(b.board->tile(b.model->sessions().at(0).id())->inputs().scale, 0.5);

    // The nudge adds to the current count, 1 + 2 = 3, and the factor below multiplies the current
    // scale, 0.5 × 2 = 1.
    b.controller->nudgeColumns(2);
    EXPECT_EQ(b.harness.settings.value(QStringLiteral("columns")).toLongLong(), 3);
    b.controller->adjustScale(2);
    EXPECT_DOUBLE_EQ(b.harness.settings.value(QStringLiteral("scale")).toDouble(), 1.0);
    // 3 + 20 columns is more than the 12 tiles can fill, and that is stored as the single row
    // setting instead of a number.
    b.controller->nudgeColumns(20);
    EXPECT_TRUE(b.harness.settings.value(QStringLiteral("singleRow")).toBool());
    b.settle();
    // Single row: as many tiles across as the screen holds.
    const int across = (QGuiApplication::primaryScreen()->availableGeometry().width() - 16) / 112;
    // n tiles need n × 112 - 8 + 24 points, as the last has no gap after it, so n is (width - 16)
    // / 112 rounded down. A screen 800 wide holds 7.
    EXPECT_EQ(b.controller->columns(), std::min(12, across));
    // The last tile that fits across is still at the top margin, so the row has not wrapped before
    // it.
    EXPECT_EQ(b.board->tile(b.model->sessions().at(across - 1).id())->placedAt().y(), 12);
}

TEST(PurrlotWindow, ACornerDragStoresItsScaleOnceItEnds)
{
    Board b;
    b.open();
    int notified = 0;
    QObject::connect(b.watch.get(), &SettingsWatch::changed, [&notified] { ++notified; });
    // The drag is bracketed by a begin and an end. In between the scale changes on the board while
    // the settings file and its listeners are left alone; otherwise every step of the pointer
    // would cost a write and a notification.
    b.controller->beginHandleDragIfNeeded();
    for (int step = 1; step <= 5; ++step)
        b.controller->dragHandle(BoardGeometry::Handle::scale, QSizeF(0, 20.0 * step));
    EXPECT_GT(b.controller->scale(), 1.0);
    EXPECT_FALSE(b.harness.settings.contains(QStringLiteral("scale")));
    EXPECT_EQ(notified, 0);
    b.controller->endHandleDrag();
    EXPECT_DOUBLE_EQ(b.harness.settings.value(QStringLiteral("scale")).toDouble(),
                     b.controller->scale());
    EXPECT_EQ(notified, 1);
}

// How often each settings key was told, and how often the board's scale changed.
struct SettingsWalk {
    // Keys are counted apart, so the size of the hash shows whether anything was written besides
    // the key a test expects.
    QHash<QString, int> told;
    int scaleApplied = 0;

    explicit SettingsWalk(Board& b)
    {
        // Build this after open(): what start-up itself tells or applies is then not counted.
        QObject::connect(b.watch.get(), &SettingsWatch::changed,
                         [this](const QString& key) { ++told[key]; });
        QObject::connect(b.controller.get(), &PurrlotWindowController::scaleChanged,
                         [this] { ++scaleApplied; });
    }
};

TEST(SettingsWalk, TheTileSizeSliderWritesTheScaleOnceAndTheBoardFollowsOnce)
{
    Board b;
    b.open();
    AppearanceSettings page(*b.watch);
    SettingsWalk walk(b);
    // The slider works in whole positions, so the wanted scale of 1.5 is first turned into its
    // position. Setting it emits the same signal as a user's drag.
    page.tileSizeSlider()->setValue(AppearanceSettings::tileSize.positionOf(1.5));
    b.settle();
    EXPECT_EQ(walk.told.value(QStringLiteral("scale")), 1);
    EXPECT_EQ(walk.told.size(), 1) << "nothing else is written";
    EXPECT_EQ(walk.scaleApplied, 1);
    EXPECT_NEAR(b.controller->scale(), 1.5, 1e-9);
    // The window stays on the (800 × 600) screen; the grid keeps its size inside it.
    EXPECT_EQ(b.panel->size(), b.controller->contentSize().toSize().boundedTo(
                                   b.panel->screen()->availableGeometry().size()));
    EXPECT_EQ(b.board->size(), b.controller->contentSize().toSize());
    EXPECT_NEAR(b.board->tile(b.model->sessions().at(0).id())->inputs().scale, 1.5, 1e-9);
    // The file event of our own write tells nobody again.
    test::pumpFor(400);
    EXPECT_EQ(walk.told.value(QStringLiteral("scale")), 1);
    EXPECT_EQ(walk.scaleApplied, 1);
}

TEST(SettingsWalk, TheUsersMoveOfTheBoardIsWrittenThroughTheOneWriter)
{
    Board b;
    b.open();
    SettingsWalk walk(b);
    // The first move after a rest is stored at once, so there is nothing to wait for before the
    // checks.
    b.panel->move(b.panel->pos() + QPoint(30, 20));
    b.controller->windowDidMove();
    EXPECT_EQ(walk.told.value(QStringLiteral("windowTopLeft")), 1);
    EXPECT_EQ(b.harness.settings.get(BoardSettings::windowTopLeft), QPointF(b.panel->pos()));
    // Told to the readers, so it is in the file.
    Settings reader(b.harness.settings.fileName());
    // A second Settings object knows nothing of the first one's memory, so it can answer from the
    // file alone.
    EXPECT_EQ(reader.get(BoardSettings::windowTopLeft), QPointF(b.panel->pos()));
}

TEST(SettingsWalk, AnotherProgramsEditReachesTheBoardOnce)
{
    // One key is edited in each case, and the predicate asks the controller whether the new value
    // has arrived. All three values differ from what the board starts with, so the predicate
    // cannot hold too early.
    const struct {
        const char* name;
        QJsonObject edit;
        std::function<bool(const PurrlotWindowController&)> applied;
    } cases[] = {
        {"scale", {{"scale", 1.5}}, [](const auto& c) { return c.scale() == 1.5; }},
        {"columns", {{"columns", 2}}, [](const auto& c) { return c.preferredColumns() == 2; }},
        {"transparency",
         {{"backdropTransparency", 0.5}},
         [](const auto& c) { return c.transparency() == 0.5; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b;
        // The file is there before the board watches it.
        ASSERT_TRUE(b.harness.settings.sync());
        b.open();
        SettingsWalk walk(b);
        const QString file = b.harness.settings.fileName();
        // The other program reads the file and puts its one change into it, so the remaining keys
        // come back unchanged and must not be told as changes.
        QJsonObject json = QJsonDocument::fromJson(b.harness.home.read(file)).object();
        for (auto it = c.edit.begin(); it != c.edit.end(); ++it)
            json.insert(it.key(), it.value());
        // QSaveFile writes a temporary file and renames it over the old one on commit(). The
        // watched file is thus replaced, not altered in place, and the watch has to keep up with
        // that.
        QSaveFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
        saved.write(QJsonDocument(json).toJson());
        ASSERT_TRUE(saved.commit());

        EXPECT_TRUE(test::pumpUntil([&] { return c.applied(*b.controller); }, 5000))
            << "the edit went unheard";
        // After the first sign of the edit, wait on: a second notification or a write back would
        // come late and spoil the counts.
        test::pumpFor(400);
        const QString key = c.edit.begin().key();
        EXPECT_EQ(walk.told.value(key), 1);
        EXPECT_EQ(walk.told.size(), 1) << "nothing is written back";
        b.settle();
        if (key == QStringLiteral("scale")) {
            EXPECT_EQ(walk.scaleApplied, 1);
            EXPECT_EQ(b.board->tile(b.model->sessions().at(0).id())->inputs().scale, 1.5);
        }
        if (key == QStringLiteral("backdropTransparency")) {
            EXPECT_NEAR(b.panel->backdrop().alphaF(), 0.5, 0.01);
        }
    }
}

TEST(PurrlotWindow, FollowsTheAlwaysOnTopSetting)
{
    Board b;
    b.open();
    EXPECT_TRUE(b.controller->alwaysOnTop());
    // The change goes straight to the settings, not through the controller, and must arrive there
    // without a settle().
    b.harness.settings.set(BoardSettings::alwaysOnTop, false);
    EXPECT_FALSE(b.controller->alwaysOnTop());
}

TEST(PurrlotWindow, TheModelRunsAsLongAsTheBoard)
{
    Board b;
    b.open();
    EXPECT_TRUE(b.model->isRunning());
    // The board stops the model as it is destroyed. It is a child of the panel, and Qt takes a
    // deleted child out of its parent, so the panel does not delete it again later. `board` must
    // not be used after this.
    delete b.board;
    EXPECT_FALSE(b.model->isRunning());
}

TEST(PurrlotWindow, ASeeThroughBoardTurnsSolidAndHoldsUnderThePointer)
{
    Board b;
    b.harness.settings.setValue(QStringLiteral("backdropTransparency"), 0.5);
    b.open();
    EXPECT_EQ(b.board->shownTransparency(), 0.5);
    EXPECT_NEAR(b.panel->backdrop().alphaF(), 0.5, 0.01);
    // Over the board the pointer asks for transparency 0, whatever is stored; the stored 0.5 stays
    // as it is and returns when the hold ends.
    b.board->pointerEntered();
    b.settle();
    EXPECT_TRUE(b.board->pointerIsOver());
    EXPECT_EQ(b.board->shownTransparency(), 0);
    // A quick pass out and back keeps the hold.
    b.board->pointerLeft();
    test::pumpFor(150);
    b.board->pointerEntered();
    // If the return had not cancelled the release begun on leaving, it would come due during this
    // wait and the board would no longer count the pointer as over it.
    test::pumpFor(300);
    EXPECT_TRUE(b.board->pointerIsOver());
    b.board->pointerLeft();
    // Long enough for the release to run out once the pointer stays away.
    test::pumpFor(500);
    b.settle();
    EXPECT_FALSE(b.board->pointerIsOver());
    EXPECT_EQ(b.board->shownTransparency(), 0.5);

    // A solid board ignores the pointer.
    b.harness.settings.set(BoardSettings::backdropTransparency, 0);
    // There is nothing to make solid at transparency 0, so the pointer does not start a hold.
    b.board->pointerEntered();
    EXPECT_FALSE(b.board->pointerIsOver());
}

TEST(PurrlotWindow, ARenameHoldsTheBoardSolidAndStoresTheName)
{
    Board b;
    b.harness.settings.setValue(QStringLiteral("backdropTransparency"), 0.4);
    b.open();
    // A copy, because the model's list may change while the rename is carried out.
    const TrackedSession item = b.model->sessions().at(2);
    b.board->startRename(item.id());
    b.settle();
    EXPECT_EQ(b.board->renaming(), item.id());
    EXPECT_EQ(b.board->shownTransparency(), 0);
    TileView* tile = b.board->tile(item.id());
    ASSERT_TRUE(tile->titleField());
    // setText() does not emit textEdited(), which Qt keeps for the user's typing, so it is sent by
    // hand. Return is what ends the rename and stores the name.
    tile->titleField()->setText(QStringLiteral("Renamed"));
    Q_EMIT tile->titleField()->textEdited(QStringLiteral("Renamed"));
    Q_EMIT tile->titleField()->returnPressed();
    b.settle();
    EXPECT_FALSE(b.board->renaming());
    EXPECT_EQ(b.model->displayName(item.session).title, QStringLiteral("Renamed"));
    // Solid for a moment after, so the new name can be read.
    EXPECT_EQ(b.board->shownTransparency(), 0);
    // The hold after a rename is much longer than the one after the pointer leaves; 3.2 seconds
    // outlast it.
    test::pumpFor(3200);
    b.settle();
    EXPECT_EQ(b.board->shownTransparency(), 0.4);
}

// A tile being renamed shows its two fields in place of its title and subtitle, never both:
// with both fields emptied, nothing under its header is anything but the card, whatever long
// names it showed before and at whatever scale.
TEST(PurrlotWindow, ARenamedTileShowsItsFieldsInPlaceOfItsNames)
{
    for (const double scale : {0.29, 0.8, 1.5}) {
        for (const int which : {0, 2}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", tile " << which);
            Board b;
            b.harness.settings.setValue(QStringLiteral("scale"), scale);
            b.open();
            const TrackedSession item = b.model->sessions().at(which);
            // Names too long for a tile are given before the rename starts, so any of the old text
            // still painted would reach across the whole area searched below.
            b.model->rename(item.session,
                            CustomName{QStringLiteral("A title far longer than any tile is wide"),
                                       QStringLiteral("and a subtitle that runs on past it too")});
            b.settle();
            b.board->startRename(item.id());
            b.settle();
            TileView* tile = b.board->tile(item.id());
            ASSERT_TRUE(tile->titleField() && tile->subtitleField());
            // With both fields empty no letters are left that belong there, so a second colour can
            // only come from something painted besides the card.
            tile->titleField()->setText(QString());
            tile->subtitleField()->setText(QString());
            b.settle();
            const QImage image = b.image();
            const QRect card = tile->cardRect().toAlignedRect();
            const int top = tile->titleField()->mapTo(b.panel.get(), QPoint(0, 0)).y();
            // Inside the renaming border and clear of its round corners, from the fields down.
            const int corner = int(std::ceil(10 * scale)) + 2;
            // The sides are drawn in by the corner radius at this scale and 2 more: 5 points at
            // scale 0.29, 17 at 1.5. Border and round corners would otherwise add colours of their
            // own.
            const QRect under(QPoint(card.left() + corner, top),
                              QPoint(card.right() - corner, card.bottom() - 3));
            // An area of almost no height would be of one colour whatever was painted.
            ASSERT_GT(under.height(), 4);
            std::map<QRgb, int> colours;
            for (int y = under.top(); y <= under.bottom(); ++y) {
                for (int x = under.left(); x <= under.right(); ++x)
                    ++colours[image.pixel(x, y)];
            }
            EXPECT_EQ(colours.size(), 1u) << "pixels of painted text under the emptied fields";
        }
    }
}

TEST(PurrlotWindow, PinchesAndCtrlWheelScaleTheTiles)
{
    Board b;
    b.open();
    b.panel->show();
    QCoreApplication::processEvents();
    QWindow* window = b.panel->windowHandle();
    ASSERT_TRUE(window);
    // A zoom value is the growth since the event before it, so two steps of 0.1 multiply: 1.1 ×
    // 1.1 = 1.21. The begin and end events frame them as a touchpad does.
    auto pinch = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2,
                                  QPointF(20, 20), QPointF(20, 20), QPointF(20, 20), value,
                                  QPointF());
        QCoreApplication::sendEvent(window, &event);
    };
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, 0.1);
    pinch(Qt::ZoomNativeGesture, 0.1);
    pinch(Qt::EndNativeGesture, 0);
    EXPECT_NEAR(b.controller->scale(), 1.21, 1e-9);

    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        // One notch with Ctrl held scales by a factor of 1.15, so a notch down divides. Without
        // Ctrl the wheel is for scrolling and leaves the scale alone, which the second notch
        // shows.
        QWheelEvent event(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    };
    wheel(-120, Qt::ControlModifier);
    EXPECT_NEAR(b.controller->scale(), 1.21 / 1.15, 1e-9);
    wheel(120, Qt::NoModifier);
    EXPECT_NEAR(b.controller->scale(), 1.21 / 1.15, 1e-9);
    EXPECT_NEAR(b.harness.settings.value(QStringLiteral("scale")).toDouble(), 1.21 / 1.15, 1e-9);
}

TEST(PurrlotWindow, OffersANagToggleOnlyWithACatHerd)
{
    Board b;
    b.open();
    const Session session = b.model->sessions().at(0).session;
    QObject owner;
    // Without a herd there is no action at all, not a disabled one, so callers have to expect
    // null.
    EXPECT_EQ(b.board->makeNagToggle(session, &owner), nullptr);
    test::FakeCatNags nags;
    nags.on.insert(session.id);
    b.board->setCatNags(&nags);
    QAction* toggle = b.board->makeNagToggle(session, &owner);
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), QStringLiteral("Doz Ava"));
    EXPECT_TRUE(toggle->isChecked());
    // Triggering the checked toggle unchecks it, and that has to reach the herd: the session
    // leaves its set.
    toggle->trigger();
    EXPECT_FALSE(nags.on.contains(session.id));
}

TEST(PurrlotWindow, ANewlyWaitingSessionMakesOnlyItsTileHop)
{
    Board b(false);
    auto provider = b.harness.addProvider(QStringLiteral("claude-code"));
    const Date now = b.harness.time.now();
    for (const char* id : {"a", "b"}) {
        // Both sessions are busy at first, so the model sees them go from working to waiting later
        // on. A session that was waiting from the start would show no such change.
        Session s = test::session(QString::fromLatin1(id), SessionStatus::busy, now - 600);
        s.statusUpdatedAt = now - 5;
        s.lastActivityAt = now - 5;
        provider->sessions.push_back(s);
    }
    b.harness.settings.setValue(QStringLiteral("bounceCount"), 3);
    b.open();
    ASSERT_EQ(b.board->tileCount(), 2);
    EXPECT_FALSE(b.board->tile(QStringLiteral("a"))->isHopping());

    // The provider is shared with the model, so a change here is picked up by the next refresh().
    provider->sessions[0].status = SessionStatus::waiting;
    b.model->refresh();
    b.settle();
    ASSERT_TRUE(b.model->needsAttention().contains(QStringLiteral("a")));
    TileView* a = b.board->tile(QStringLiteral("a"));
    TileView* other = b.board->tile(QStringLiteral("b"));
    int hops = 0;
    bool up = false;
    // 700 frames of 0.02 make 14 seconds on the board's clock, time for three hops and for a
    // fourth, if one came by mistake.
    for (int frame = 0; frame < 700; ++frame) {
        b.time += 0.02;
        b.clock.tick();
        EXPECT_EQ(other->bounceOffset(), 0);
        // Up is negative. A hop counts once the tile is above -7.5, and the next can count after
        // it has come down past -3. The gap between the two limits keeps one hop from being
        // counted twice near its top.
        if (!up && a->bounceOffset() < -7.5) {
            ++hops;
            up = true;
        } else if (up && a->bounceOffset() > -3) {
            up = false;
        }
    }
    EXPECT_EQ(hops, 3);
}

TEST(PurrlotWindow, WithTheDesktopsAnimationsOffANewlyWaitingTileDoesNotHop)
{
    test::FakeAccessibilityDisplay display; // outlives the board that listens to it
    Board b(false);
    auto provider = b.harness.addProvider(QStringLiteral("claude-code"));
    const Date now = b.harness.time.now();
    for (const char* id : {"a", "b"}) {
        Session s = test::session(QString::fromLatin1(id), SessionStatus::busy, now - 600);
        s.statusUpdatedAt = now - 5;
        s.lastActivityAt = now - 5;
        provider->sessions.push_back(s);
    }
    b.harness.settings.setValue(QStringLiteral("bounceCount"), 3);
    b.open();
    b.board->setAccessibilityDisplay(&display);
    b.settle();
    EXPECT_FALSE(b.board->reducesMotion());

    // Switched off on the desktop just as the session starts waiting.
    display.set({.reduceMotion = true});
    // The display announces its change directly, so the board knows of it before any event is
    // processed.
    EXPECT_TRUE(b.board->reducesMotion());
    provider->sessions[0].status = SessionStatus::waiting;
    b.model->refresh();
    b.settle();
    ASSERT_TRUE(b.model->needsAttention().contains(QStringLiteral("a")));
    TileView* a = b.board->tile(QStringLiteral("a"));
    EXPECT_FALSE(a->isHopping());
    // Two seconds of frames without any offset: the hop is left out, not merely started late. The
    // session still counts as needing attention, as checked above.
    for (int frame = 0; frame < 100; ++frame) {
        b.time += 0.02;
        b.clock.tick();
        EXPECT_EQ(a->bounceOffset(), 0);
    }

    // Back on: the next session to wait hops again.
    display.set({});
    // The other session starts waiting now, since the first one's change is already past and would
    // bring no new hop.
    provider->sessions[1].status = SessionStatus::waiting;
    b.model->refresh();
    b.settle();
    EXPECT_TRUE(b.board->tile(QStringLiteral("b"))->isHopping());
}

TEST(PurrlotWindow, ASecondThatChangesNoAgesTextChangesNoTile)
{
    Board b(false);
    auto provider = b.harness.addProvider(QStringLiteral("claude-code"));
    const Date now = b.harness.time.now();
    // The ages are picked around the full minute. The first goes 61, 62, 120 seconds and so turns
    // from "1m" to "2m" at the last step; the second goes 300, 301, 359 and is "5m" throughout.
    for (const auto& [id, ago] : {std::pair("a", 61), std::pair("b", 300)}) {
        Session s = test::session(QString::fromLatin1(id), SessionStatus::idle, now - 4000);
        s.statusUpdatedAt = now - ago;
        s.lastActivityAt = now - ago;
        provider->sessions.push_back(s);
    }
    b.open();
    ASSERT_EQ(b.board->tileCount(), 2);
    // The first read's hops end with the next second.
    b.model->tick();
    b.settle();
    TileView* a = b.board->tile(QStringLiteral("a"));
    TileView* other = b.board->tile(QStringLiteral("b"));
    ASSERT_FALSE(a->inputs().bouncing);
    // Each tile counts its own changes, so the test can tell a tile that was updated to the same
    // look from one that was not touched.
    const int aBefore = a->changes();
    const int otherBefore = other->changes();
    // Cuts one tile out of a picture of the panel, so that a change in one tile does not count
    // against the other.
    const auto shown = [&b](const QImage& image, const TileView* tile) {
        return image.copy(QRect(tile->mapTo(b.panel.get(), QPoint()), tile->size()));
    };
    const QImage atOneMinute = b.image();

    // "1m" and "5m" a second later.
    b.harness.time.advance(1);
    b.model->tick();
    QCoreApplication::processEvents(); // only what the model announces reaches the board
    EXPECT_EQ(a->changes(), aBefore);
    EXPECT_EQ(other->changes(), otherBefore);
    // The whole board is compared bit for bit, so nothing outside the tiles may have changed
    // either.
    EXPECT_EQ(b.image(), atOneMinute);

    // "2m" and still "5m": only the first tile takes it, on screen at that second.
    b.harness.time.advance(58);
    b.model->tick();
    QCoreApplication::processEvents(); // only what the model announces reaches the board
    // Exactly one change: the new age reaches the tile in a single update.
    EXPECT_EQ(a->changes(), aBefore + 1);
    EXPECT_EQ(other->changes(), otherBefore);
    const QImage atTwoMinutes = b.image();
    EXPECT_NE(shown(atTwoMinutes, a), shown(atOneMinute, a));
    EXPECT_EQ(shown(atTwoMinutes, other), shown(atOneMinute, other));
    EXPECT_TRUE(b.board->tooltipAt(a->cardRect().center().toPoint()).contains(u"2m"));
}

TEST(PurrlotWindow, EachTileHasItsTooltip)
{
    Board b(false);
    auto provider = b.harness.addProvider(QStringLiteral("claude-code"));
    Session s =
        test::session(QStringLiteral("s1"), SessionStatus::idle, b.harness.time.now() - 2000);
    // Text that looks like markup must come through as it was written, neither escaped nor
    // stripped.
    s.title = QStringLiteral("<b>Fix</b> & login");
    s.workingDirectory = QStringLiteral("/tmp/x");
    provider->sessions.push_back(s);
    b.open();
    ASSERT_EQ(b.board->tileCount(), 1);
    // The first card spans 12 to 116 across and 12 to 90 down, so (40, 40) is on it, while (4, 4)
    // below lies in the margin.
    const QString tooltip = b.board->tooltipAt(QPoint(40, 40));
    EXPECT_TRUE(tooltip.startsWith(QStringLiteral("<b>Fix</b> & login\n")))
        << tooltip.toStdString();
    EXPECT_TRUE(tooltip.endsWith(QStringLiteral("\n/tmp/x")));
    EXPECT_TRUE(b.board->tooltipAt(QPoint(4, 4)).isEmpty()) << "the margin has none";
}

TEST(PurrlotWindow, PublishesEachTilesPlaceOnScreen)
{
    Board b;
    b.open();
    // The window moves after the layout was made, so the places asked for next must be reckoned
    // from where it stands now.
    b.panel->move(200, 100);
    const QString id = b.model->sessions().at(1).id();
    const std::optional<QRect> rect = b.board->tileRect(id);
    ASSERT_TRUE(rect);
    // The second tile of the first row lies one step of 112 from the margin, in the screen's
    // coordinates.
    EXPECT_EQ(*rect, QRect(200 + 12 + 112, 100 + 12, 104, 78));
    EXPECT_EQ(b.board->tileRects().size(), 12);
    EXPECT_FALSE(b.board->tileRect(QStringLiteral("nobody")));
}

TEST(PurrlotWindow, ATileThatChangesPlaceGlidesThere)
{
    Board b;
    b.open();
    const TrackedSession first = b.model->sessions().at(0);
    TileView* tile = b.board->tile(first.id());
    const QPointF from = tile->placedAt();
    // Slot 7 is the third column of the second row, at (12 + 2 × 112, 12 + 86) = (236, 98).
    const QPointF to = b.board->slotOrigin(7);
    b.model->pin(first.session, 7);
    b.settle();
    EXPECT_EQ(tile->placedAt(), from) << "a glide starts where the tile is";
    b.time += 0.1;
    b.clock.tick();
    const QPointF between = tile->placedAt();
    EXPECT_NE(between, from);
    EXPECT_NE(between, to);
    // Two more seconds, well past the glide. The end is compared exactly, so the last step has to
    // set the slot's own position and not one close to it.
    for (int i = 0; i < 60; ++i) {
        b.time += 1.0 / 30;
        b.clock.tick();
    }
    EXPECT_EQ(tile->placedAt(), to);
    EXPECT_EQ(b.board->tileRect(first.id())->topLeft(), b.board->mapToGlobal(to.toPoint()));
}

TEST(PurrlotWindow, TheAnimationClockRunsOnlyWhileSomethingMovesOnAVisibleBoard)
{
    Board b;
    b.open();
    b.panel->show();
    QCoreApplication::processEvents();
    // The demo board has working tiles: their stripes breathe.
    EXPECT_TRUE(b.clock.isRunning());
    // Hiding the panel has to stop the timer although the tiles still count as moving; showing it
    // starts the timer again without any change to the sessions.
    b.panel->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.clock.isRunning());
    b.panel->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.clock.isRunning());

    // A board that was never shown (kept to the tray) runs no timer either.
    Board unseen;
    unseen.open();
    QCoreApplication::processEvents();
    // The board has movers already, so it is the unseen window alone that holds the timer back.
    EXPECT_GT(unseen.clock.movers(), 0);
    EXPECT_FALSE(unseen.clock.isRunning());
    unseen.panel->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(unseen.clock.isRunning());

    // A board without working tiles keeps still.
    Board quiet(false);
    // One idle session: its tile neither breathes nor hops, so even a visible board leaves the
    // timer off.
    quiet.harness.addProvider(QStringLiteral("claude-code"))->sessions = {
        test::session(QStringLiteral("a"), SessionStatus::idle, Date{699'999'000})};
    quiet.open();
    quiet.panel->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(quiet.board->tileCount(), 1);
    EXPECT_FALSE(quiet.clock.isRunning());
}

// Counts the paint events of the widget it is installed on. It returns false, so the event goes on
// and the widget is painted as usual.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(PurrlotWindow, ABoardCoveredWholeByOtherWindowsNeitherMovesNorPaints)
{
    Board b;
    b.open();
    b.panel->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(b.cover.watching());
    // Covering is asked about for the native window, so there must be a handle by the time the
    // watch begins.
    EXPECT_EQ(b.cover.watched, b.panel->windowHandle());
    PaintCounter paints;
    b.board->installEventFilter(&paints);
    // One frame as the timer would bring it: time passes, the movers step, and the paint they
    // asked for is delivered by the event loop. Without the last part no paint would be counted.
    auto frame = [&b] {
        b.time += 0.2;
        b.clock.tick();
        QCoreApplication::processEvents();
    };

    b.cover.cover(true);
    EXPECT_FALSE(b.clock.isRunning());
    // Paints from before the board was covered do not count.
    paints.paints = 0;
    frame();
    frame();
    EXPECT_EQ(paints.paints, 0) << "nothing is painted that no one could see";

    // A pixel uncovered: the board moves again, and shows what changed meanwhile.
    b.cover.cover(false);
    EXPECT_TRUE(b.clock.isRunning());
    QCoreApplication::processEvents();
    EXPECT_GT(paints.paints, 0);
    // Reset again, to tell the one repaint that catches up from the frames that follow it.
    paints.paints = 0;
    frame();
    frame();
    EXPECT_GT(paints.paints, 0);

    // Hidden while covered and shown again: seen until the window system says otherwise.
    b.cover.cover(true);
    b.panel->hide();
    QCoreApplication::processEvents();
    b.panel->show();
    QCoreApplication::processEvents();
    // A cover reported before the window was hidden says nothing of how it stands when shown
    // again. If it were kept, the clock would stand still and painting would stay off on a board
    // in plain view.
    EXPECT_TRUE(b.clock.isRunning());
    EXPECT_TRUE(b.panel->updatesEnabled());
}

TEST(PurrlotWindow, AFrameOfTheTilesPaintsOnlyTheBoardWithoutACompositor)
{
    Board b;
    b.open();
    b.panel->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(b.clock.isRunning());
    // Two counters, because Qt paints a parent behind a child that is not opaque. A frame that
    // reaches the panel as well would cost a second fill of the same area.
    PaintCounter board;
    PaintCounter panel;
    b.board->installEventFilter(&board);
    b.panel->installEventFilter(&panel);
    for (int i = 0; i < 3; ++i) {
        b.time += 0.2;
        b.clock.tick();
        QCoreApplication::processEvents();
    }
    EXPECT_GT(board.paints, 0);
    EXPECT_EQ(panel.paints, 0) << "the board paints the black under its tiles itself";
    // The black it paints: between two tiles, and in the margin.
    const QImage image = b.image();
    // Four points right of the first card is the middle of the gap of 8, and x = 3 is inside the
    // margin of 12, so no tile covers either place.
    const QRectF first = b.board->tile(b.model->sessions().at(0).id())->cardRect();
    EXPECT_EQ(QColor(image.pixel((first.topRight() + QPointF(4, 20)).toPoint())),
              QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(3, 60)), QColor(Qt::black));
}

TEST(PurrlotWindow, AClickOnATileOpensItsSession)
{
    Board b(false);
    // Two sources with the same session id: the click opens the one of the tile clicked.
    auto code = b.harness.addProvider(QStringLiteral("claude-code"));
    auto other = b.harness.addProvider(QStringLiteral("claude-chat"));
    const Date now = b.harness.time.now();
    code->sessions.push_back(test::session(QStringLiteral("same"), SessionStatus::idle, now - 100));
    other->sessions.push_back(test::session(QStringLiteral("other"), SessionStatus::idle, now - 50,
                                            QStringLiteral("claude-chat")));
    b.open();
    ASSERT_EQ(b.board->tileCount(), 2);
    click(b, QStringLiteral("same"));
    // The click goes to the provider the session came from; the other one must hear nothing.
    ASSERT_EQ(code->focused.size(), 1u);
    EXPECT_EQ(code->focused[0].id, QStringLiteral("same"));
    EXPECT_TRUE(other->focused.empty());

    // During a rename a click does nothing.
    b.board->startRename(QStringLiteral("other"));
    // The count stays at 1, so the click was swallowed and not kept for after the rename.
    click(b, QStringLiteral("same"));
    EXPECT_EQ(code->focused.size(), 1u);
}

TEST(PurrlotWindow, ADragPinsTheTileWhereItIsDropped)
{
    // 12 demo tiles in 5 columns at scale 1: a step is 112 × 86.
    struct Case {
        qint64 from;
        QPointF by;
        std::optional<qint64> pinned; // none: the drop pins nothing
    };
    // Each axis is rounded to whole steps, and a row counts for five slots. (120, 90) is 1.07 and
    // 1.05 steps, so 2 + 1 + 5 = 8. (400, 300) is 3.57 and 3.49 steps, so 7 + 4 + 15 = 26, which
    // is held at the last slot, 11.
    const Case cases[] = {
        {7, {-60, 0}, 6},    // −0.54 steps rounds to −1
        {7, {-50, 0}, {}},   // stays on its own slot
        {7, {113, 0}, 8},    // one step and a pixel
        {2, {56, 0}, 3},     // half a step rounds away from zero
        {7, {400, 300}, 11}, // past the end: the last slot
        {2, {120, 90}, 8},   // one down is one row on
        {0, {4, 3}, {}},     // under the drag distance: a click
    };
    for (const Case& c : cases) {
        Board b;
        b.open();
        const TrackedSession item = *b.model->board().at(std::size_t(c.from));
        // The button stays down, so the state in the middle of the drag can be checked before the
        // drop.
        dragTile(b, item.id(), c.by, false);
        b.settle();
        // The move of (4, 3) is 5 long and stays a click, so there is no drag to look at in that
        // case.
        if (std::hypot(c.by.x(), c.by.y()) >= 6) {
            ASSERT_TRUE(b.board->dragging()) << c.from;
            EXPECT_EQ(b.board->dragging()->origin, c.from);
            EXPECT_EQ(b.board->shownTransparency(), 0);
            EXPECT_EQ(b.board->tile(item.id())->inputs().dragOffset, QSizeF(c.by.x(), c.by.y()));
        }
        // The press point is worked out again from the slot, with (52, 39) as half a card, because
        // the card itself has moved with the pointer by now.
        const QPointF start = b.board->slotOrigin(c.from) + QPointF(52, 39);
        mouse(b.board, QEvent::MouseButtonRelease, start + c.by);
        b.settle();
        EXPECT_FALSE(b.board->dragging());
        EXPECT_EQ(b.model->pins().slot(item.session), c.pinned) << c.from << " by " << c.by.x();
        // Loaded anew from disk: a drop is stored by the time it is over, and a drop that pins
        // nothing leaves nothing in the file.
        const Pins stored = Pins::load(b.harness.home.paths());
        EXPECT_EQ(stored.slot(item.session), c.pinned);
    }
}

TEST(PurrlotWindow, ADroppedTileGlidesFromWhereItWasDropped)
{
    struct Case {
        qint64 from;
        QPointF by;
        qint64 lands;
    };
    // To another slot, and back to its own from under half a step away.
    for (const Case c : {Case{7, {113, 0}, 8}, Case{7, {-50, 20}, 7}}) {
        // The second case moves -0.45 and 0.23 steps, both of which round to none, so the tile
        // goes home to slot 7.
        Board b;
        b.open();
        const QString id = b.model->board().at(std::size_t(c.from))->id();
        dragTile(b, id, c.by, false);
        b.settle();
        TileView* tile = b.board->tile(id);
        // The card's place counts the drag offset in, whereas placedAt() does not, so this is
        // where the user sees the tile.
        const QPointF held = tile->cardRect().topLeft();
        const QPointF start = b.board->slotOrigin(c.from) + QPointF(52, 39);
        mouse(b.board, QEvent::MouseButtonRelease, start + c.by);
        b.settle();
        const QPointF dropped = tile->cardRect().topLeft();
        // On the drop the offset disappears and a glide takes over. The glide has to begin at the
        // offset place, or the tile would flash back to its old slot for a frame.
        EXPECT_LT(std::hypot(dropped.x() - held.x(), dropped.y() - held.y()), 1.0)
            << "no jump back to slot " << c.from << ": " << dropped.x() << "," << dropped.y();
        b.time += 0.1;
        b.clock.tick();
        const QPointF between = tile->cardRect().topLeft();
        const QPointF to = b.board->slotOrigin(c.lands);
        EXPECT_LT(std::hypot(between.x() - to.x(), between.y() - to.y()),
                  std::hypot(held.x() - to.x(), held.y() - to.y()))
            << "on its way to slot " << c.lands;
        for (int i = 0; i < 60; ++i) {
            b.time += 1.0 / 30;
            b.clock.tick();
        }
        EXPECT_EQ(tile->placedAt(), to);
        // Both are checked: the slot position has arrived and no rest of the drag offset is left
        // on the card.
        EXPECT_EQ(tile->cardRect().topLeft(), to);
    }
}

TEST(PurrlotWindow, TheOtherTilesMakeRoomWhileATileIsDragged)
{
    Board b;
    b.open();
    const QString first = b.model->sessions().at(0).id();
    const QString second = (*b.model->board().at(1)).id();
    // 224 points are two whole steps, so the target is slot 2 and the tiles in slots 1 and 2 each
    // move one back.
    dragTile(b, first, QPointF(112 * 2, 0), false);
    b.settle();
    ASSERT_TRUE(b.board->dragging());
    EXPECT_EQ(b.board->dragging()->target, 2);
    // The dragged tile stays at its origin (moved by its offset); the second moves up one.
    EXPECT_EQ(b.board->tile(first)->placedAt(), b.board->slotOrigin(0));
    for (int i = 0; i < 60; ++i) {
        b.time += 1.0 / 30;
        b.clock.tick();
    }
    EXPECT_EQ(b.board->tile(second)->placedAt(), b.board->slotOrigin(0));
    // The dragged card now lies over the place of another tile, and the pointer must find the
    // dragged one, which is on top.
    EXPECT_EQ(b.board->tileAt(b.board->tile(first)->cardRect().center()), b.board->tile(first));

    // A drag taken away ends without a drop.
    QEvent ungrab(QEvent::UngrabMouse);
    // Qt sends this when a widget loses its mouse grab, for instance to a popup. The release that
    // still comes afterwards must not be taken for a drop, so nothing may be pinned.
    QCoreApplication::sendEvent(b.board, &ungrab);
    EXPECT_FALSE(b.board->dragging());
    mouse(b.board, QEvent::MouseButtonRelease,
          b.board->slotOrigin(0) + QPointF(52, 39) + QPointF(112 * 2, 0));
    b.settle();
    EXPECT_TRUE(b.model->pins().isEmpty());
}

TEST(PurrlotWindow, ADragWhoseSessionLeavesPinsNothing)
{
    Board b(false);
    auto provider = b.harness.addProvider(QStringLiteral("claude-code"));
    const Date now = b.harness.time.now();
    for (const char* id : {"a", "b", "c"})
        provider->sessions.push_back(
            test::session(QString::fromLatin1(id), SessionStatus::idle, now - 100));
    b.open();
    const QString id = (*b.model->board().at(0)).id();
    // Kept for the release below, when the tile can no longer be asked because it is gone.
    const QPointF start = b.board->tile(id)->cardRect().center();
    dragTile(b, id, QPointF(120, 0), false);
    ASSERT_TRUE(b.board->dragging());
    std::erase_if(provider->sessions, [&](const Session& s) { return s.id == id; });
    // The refresh finds the dragged session missing. The board has to drop its drag along with the
    // tile, or the release would pin a session that is no longer there.
    b.model->refresh();
    b.settle();
    EXPECT_FALSE(b.board->dragging());
    mouse(b.board, QEvent::MouseButtonRelease, start + QPointF(120, 0));
    EXPECT_TRUE(b.model->pins().isEmpty());
}

TEST(PurrlotWindow, ADragDuringARenameRecordsNothing)
{
    Board b;
    b.open();
    const QString renamed = b.model->sessions().at(1).id();
    const QString dragged = (*b.model->board().at(3)).id();
    b.board->startRename(renamed);
    // 230 points are two steps, enough to pin slot 5 if a drag were allowed here. It is refused
    // from the start, so the release finds nothing to drop.
    dragTile(b, dragged, QPointF(230, 0), false);
    EXPECT_FALSE(b.board->dragging());
    mouse(b.board, QEvent::MouseButtonRelease,
          b.board->slotOrigin(3) + QPointF(52, 39) + QPointF(230, 0));
    EXPECT_TRUE(b.model->pins().isEmpty());
}

// Finds an entry by its exact text and gives null when there is none, which the tests use to check
// that an entry is absent.
QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

TEST(PurrlotWindow, ATilesMenuActsOnItsOwnSession)
{
    Board b(false);
    // Every action reaches the tile's own session, and only it.
    auto code = b.harness.addProvider(QStringLiteral("claude-code"));
    auto chat = b.harness.addProvider(QStringLiteral("claude-chat"));
    const Date now = b.harness.time.now();
    Session mine = test::session(QStringLiteral("same"), SessionStatus::idle, now - 100);
    mine.workingDirectory = QStringLiteral("/work/x");
    code->sessions.push_back(mine);
    for (const char* id : {"a", "b", "c", "d"})
        chat->sessions.push_back(test::session(QString::fromLatin1(id), SessionStatus::idle,
                                               now - 200, QStringLiteral("claude-chat")));
    b.open();
    ASSERT_EQ(b.model->sessions().size(), 5u);
    QWidget owner;

    // The menu is built from the state at that moment, so a test asks for a new one after a
    // change: "Pin Here" is offered until the session is pinned there, and gone in the next menu.
    auto menuFor = [&](qint64 slot) { return b.board->tileMenu(mine, slot, &owner); };
    QMenu* menu = menuFor(3);
    ASSERT_TRUE(menuAction(menu, QStringLiteral("Pin Here")));
    EXPECT_FALSE(menuAction(menu, QStringLiteral("Use Original Name")));
    EXPECT_TRUE(menuAction(menu, QStringLiteral("Hide Everything in This Project")));
    menuAction(menu, QStringLiteral("Pin Here"))->trigger();
    EXPECT_EQ(b.model->pins().slot(mine), 3);
    b.settle();

    menu = menuFor(3);
    EXPECT_FALSE(menuAction(menu, QStringLiteral("Pin Here")));
    menuAction(menu, QStringLiteral("Highlight"))->trigger();
    EXPECT_TRUE(b.model->highlights().contains(mine));
    // One key in the set shows that no other session was highlighted along with it.
    EXPECT_EQ(b.model->highlights().keys.size(), 1);
    menuFor(3)->actions().at(0)->trigger(); // Rename…
    EXPECT_EQ(b.board->renaming(), mine.id);
    b.board->tile(mine.id)->titleField()->setText(QStringLiteral("Named"));
    Q_EMIT b.board->tile(mine.id)->titleField()->textEdited(QStringLiteral("Named"));
    Q_EMIT b.board->tile(mine.id)->titleField()->returnPressed();
    EXPECT_EQ(b.model->displayName(mine).title, QStringLiteral("Named"));
    b.settle();

    // This one menu is used for all that follows, so its actions must keep working on their
    // session while earlier ones change the state under them.
    menu = menuFor(3);
    menuAction(menu, QStringLiteral("Use Original Name"))->trigger();
    EXPECT_FALSE(b.model->nicknames().ownName(mine));
    menuAction(menu, QStringLiteral("Remove Highlight"))->trigger();
    menuAction(menu, QStringLiteral("Unpin"))->trigger();
    EXPECT_TRUE(b.model->highlights().isEmpty());
    EXPECT_TRUE(b.model->pins().isEmpty());
    menuAction(menu, QStringLiteral("Reveal Window"))->trigger();
    ASSERT_EQ(code->focused.size(), 1u);
    EXPECT_TRUE(chat->focused.empty());
    menuAction(menu, QStringLiteral("Hide"))->trigger();
    // A hidden session is kept as its source and its id together, so an equal id from another
    // source would not be hidden with it.
    EXPECT_EQ(b.model->hidden().keys, QSet<QString>{QStringLiteral("claude-code:same")});
    b.settle();
    EXPECT_EQ(b.model->sessions().size(), 4u);
    // The tile went away: its open menu does nothing more.
    menuAction(menu, QStringLiteral("Hide Everything in This Project"))->trigger();
    EXPECT_EQ(b.model->hidden().keys.size(), 1);
}

TEST(PurrlotWindow, ARightClickOpensTheTilesMenuOrTheBoardsMenu)
{
    Board b;
    b.open();
    b.panel->show();
    QMenu boardMenu;
    boardMenu.addAction(QStringLiteral("Board"));
    b.board->setBoardMenu(&boardMenu);
    // Counts the visible menus that belong to the board. The board's own menu has no parent here,
    // so it is not among them and the two kinds can be told apart.
    auto tileMenus = [&] {
        int shown = 0;
        for (QMenu* menu : b.board->findChildren<QMenu*>())
            shown += menu->isVisible();
        return shown;
    };

    // (4, 4) is in the margin, where no tile is, so the board's menu has to open.
    QContextMenuEvent onBackground(QContextMenuEvent::Mouse, QPoint(4, 4),
                                   b.board->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(b.board, &onBackground);
    EXPECT_TRUE(boardMenu.isVisible());
    EXPECT_EQ(tileMenus(), 0);
    boardMenu.hide();

    // A control-click is a right-click.
    const QString id = b.model->sessions().at(0).id();
    // A press alone is enough: the menu opens without waiting for a release, and the press must
    // not begin a click or a drag.
    mouse(b.board, QEvent::MouseButtonPress, b.board->tile(id)->cardRect().center(), Qt::LeftButton,
          Qt::ControlModifier);
    EXPECT_FALSE(boardMenu.isVisible());
    EXPECT_EQ(tileMenus(), 1);
    for (QMenu* menu : b.board->findChildren<QMenu*>())
        menu->close();
}

} // namespace
} // namespace purrlot
