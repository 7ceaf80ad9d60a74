#include "app/cats/CatFieldWindows.h"

#include "app/cats/CatFieldPanel.h"
#include "app/cats/CatLayerRig.h"
#include "app/cats/CatPictures.h"
#include "app/cats/CatRigPainter.h"
#include "app/cats/CatSprites.h"
#include "core/base/Settings.h"
#include "core/board/StatePalette.h"
#include "core/cats/Cat.h"
#include "core/cats/CatClickModifier.h"
#include "support/FakeCatHerd.h"
#include "support/FakeCatRig.h"
#include "support/FakePointerWatch.h"
#include "support/FakeServices.h"
#include "support/KeptPixels.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QElapsedTimer>
#include <QLineF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>
#include <random>

using namespace purrlot;

namespace {

// Two screens side by side in Qt's coordinates: cat points have y up from the left one's
// bottom, so both span y 0 to 1080 in points.
const QRect left(0, 0, 1920, 1080);
const QRect right(1920, 0, 1280, 1080);

class CatFieldWindowsTest : public ::testing::Test {
protected:
    test::TempHome home;
    Settings settings{home.paths().settingsFile()};
    test::FakePointerWatch pointer;
    test::FakeOwnWindow ownWindow;
    test::FakeCatHerd herd;
    std::vector<QRect> screens{left, right};
    QElapsedTimer clock;
    QImage kept; // what the display keeps of the window, when it keeps it (`keepPixels`)
    std::optional<double> stopped; // the clock stands here while set
    std::unique_ptr<CatFieldWindows> fields;

    double now() const { return stopped ? *stopped : clock.elapsed() / 1000.0; }

    void SetUp() override
    {
        clock.start();
        // Offscreen windows have no shape to cut.
        ownWindow.compositor = true;
        CatFieldWindows::Services s;
        s.herd = &herd;
        s.pointer = &pointer;
        s.ownWindow = &ownWindow;
        s.settings = &settings;
        s.now = [this] { return now(); };
        s.screens = [this] { return screens; };
        fields = std::make_unique<CatFieldWindows>(s);
    }

    void TearDown() override
    {
        herd.cats.clear();
        fields.reset();
    }

    // A cat sitting at a point, hit within 40 points of it.
    Cat& cat(const QString& id, QPointF at, bool reduceMotion = true)
    {
        Cat::Services s;
        s.fields = fields.get();
        s.mediaTime = [this] { return now(); };
        s.reduceMotion = [reduceMotion] { return reduceMotion; };
        auto made = std::make_unique<Cat>(
            s, id, CatCoat::coat(CatCoat::fingerprint(id)), CustomName{id, QString()},
            TriageState::blocked, Date{0}, CatSize::medium,
            QRectF(at - QPointF(10, 10), QSizeF(20, 20)), std::nullopt);
        auto rig = std::make_unique<test::FakeCatRig>();
        made->setRig(std::move(rig));
        made->place();
        herd.cats.push_back(std::move(made));
        Cat& cat = *herd.cats.back();
        const QPointF origin = cat.field() ? cat.field()->origin() : QPointF();
        rigOf(cat).hits = QRectF(at - origin - QPointF(40, 40), QSizeF(80, 80));
        return cat;
    }

    static test::FakeCatRig& rigOf(Cat& cat) { return *static_cast<test::FakeCatRig*>(cat.rig()); }

    // A cat with the program's own rig, sitting at a point, on the test's clock.
    Cat& drawnCat(const QString& id, QPointF at, CatPictures& pictures,
                  CatSize size = CatSize::medium, bool reduceMotion = true)
    {
        Cat::Services s;
        s.fields = fields.get();
        s.mediaTime = [this] { return now(); };
        s.reduceMotion = [reduceMotion] { return reduceMotion; };
        auto made =
            std::make_unique<Cat>(s, id, CatCoat::coat(CatCoat::fingerprint(id)),
                                  CustomName{id, QString()}, TriageState::blocked, Date{0}, size,
                                  QRectF(at - QPointF(10, 10), QSizeF(20, 20)), std::nullopt);
        CatLayerRig::Services r;
        r.now = [this] { return now(); };
        r.backing = 2;
        r.pictures = &pictures;
        made->setRig(std::make_unique<CatLayerRig>(made.get(), r));
        made->place();
        made->rig()->refresh();
        herd.cats.push_back(std::move(made));
        return *herd.cats.back();
    }

    // What painting the rigs straight into the window shows, and the shape their alpha cuts.
    static QImage paintedStraight(const CatFieldPanel& panel, const std::vector<Cat*>& cats,
                                  double t)
    {
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        for (const Cat* cat : cats)
            CatRigPainter::paint(painter, *static_cast<const CatLayerRig*>(cat->rig()), t,
                                 panel.height(), {}, panel.fades());
        return image;
    }
    static QRegion alphaShape(const QImage& image)
    {
        return QRegion(QBitmap::fromImage(image.createAlphaMask()));
    }
    // Regions may list the same pixels in different rectangles.
    static bool sameArea(const QRegion& a, const QRegion& b) { return (a ^ b).isEmpty(); }

    // After a frame, the window holds each cat painted on its own and laid over the ones
    // before it in the window's order, and its shape is cut as their alpha is, wherever they
    // overlap.
    void expectFrameShowsTheRigs(CatFieldPanel& panel, const std::vector<Cat*>& cats, double t,
                                 const std::string& when)
    {
        panel.frame();
        ASSERT_FALSE(kept.isNull()) << when;
        QImage layered(panel.size(), QImage::Format_ARGB32_Premultiplied);
        layered.fill(Qt::transparent);
        QRegion alpha;
        {
            QPainter painter(&layered);
            for (Cat* cat : cats) {
                const QImage alone = paintedStraight(panel, {cat}, t);
                painter.drawImage(0, 0, alone);
                alpha += alphaShape(alone);
            }
        }
        EXPECT_EQ(kept, layered) << when;
        QRegion cut;
        for (const QRect& rect : ownWindow.cuts[panel.windowHandle()])
            cut += rect;
        EXPECT_TRUE(sameArea(cut, alpha)) << when;
    }

    // Without a compositor, the display keeping the window's pixels in `kept` as they are put.
    void keepPixels()
    {
        ownWindow.compositor = false;
        test::keepPixelsIn(ownWindow, kept);
    }

    // The cat falls asleep and the window shows it: the letters fade in over half a second,
    // so the window's frames run meanwhile.
    static void fallAsleep(Cat& cat, CatFieldPanel& panel)
    {
        panel.frame();
        cat.advance(0.1, 1000);
        cat.rig()->refresh();
        ASSERT_EQ(cat.pose(), CatPose::sleeping);
        panel.frame();
    }

    void hold(bool ctrl, bool alt, bool super, bool button = false)
    {
        pointer.current.ctrl = ctrl;
        pointer.current.alt = alt;
        pointer.current.super = super;
        pointer.current.buttonDown = button;
    }
};

TEST_F(CatFieldWindowsTest, EachScreenAPointLiesOnGetsOneWindowMadeOnFirstUse)
{
    EXPECT_EQ(fields->field({-5, 500}), nullptr) << "left of every screen";
    EXPECT_EQ(fields->field({100, 1200}), nullptr) << "above every screen";
    EXPECT_TRUE(fields->panels().empty());

    const auto first = fields->field({100, 100});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->origin(), QPointF(0, 0));
    EXPECT_EQ(fields->field({1900, 1000}), first) << "the same screen, the same window";
    const auto second = fields->field({2000, 100});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->origin(), QPointF(1920, 0));
    EXPECT_EQ(fields->panels().size(), 2u);
    // The edge between them belongs to the right screen, y = 0 to none.
    EXPECT_EQ(fields->field({1920, 500}), second);
    EXPECT_EQ(fields->field({100, 0}), nullptr);
    EXPECT_EQ(fields->field({100, 1080}), first);
    EXPECT_TRUE(pointer.watching()) << "the pointer is watched while windows are open";
    for (const auto& panel : fields->panels())
        EXPECT_TRUE(ownWindow.shapes.at(panel->windowHandle()).empty()) << "click-through at first";
}

TEST_F(CatFieldWindowsTest, AWindowTakesTheMouseOnlyWhileThePointerIsOverOneOfItsCats)
{
    Cat& a = cat(QStringLiteral("a"), {500, 500});
    ASSERT_EQ(fields->panels().size(), 1u);
    CatFieldPanel& panel = *fields->panels().front();

    fields->updateClicks({800, 500});
    EXPECT_FALSE(panel.isClickable());
    fields->updateClicks({520, 480});
    EXPECT_TRUE(panel.isClickable());
    const std::vector<QRect> shape = ownWindow.shapes.at(panel.windowHandle());
    ASSERT_EQ(shape.size(), 1u);
    EXPECT_TRUE(shape.front().contains(QPoint(500, 1080 - 500))) << "the cat's reach, y down";
    fields->updateClicks({800, 500});
    EXPECT_FALSE(panel.isClickable());
    EXPECT_TRUE(ownWindow.shapes.at(panel.windowHandle()).empty());
    EXPECT_EQ(panel.cat({500, 500}), &a);
}

TEST_F(CatFieldWindowsTest, TheCursorShowsTheActionOfTheModifierHeldOverACat)
{
    cat(QStringLiteral("a"), {500, 500});
    CatClickModifiers::set(CatClickModifier::command, CatClickAction::sendHome, settings);
    CatClickModifiers::set(CatClickModifier::option, CatClickAction::snooze5, settings);
    const struct {
        const char* what;
        bool ctrl, alt, super, button;
        QPointF at;
        std::optional<CatClickAction> shown;
    } rows[] = {
        {"nothing held", false, false, false, false, {500, 500}, std::nullopt},
        {"Ctrl is command", true, false, false, false, {500, 500}, CatClickAction::sendHome},
        {"Alt is option", false, true, false, false, {500, 500}, CatClickAction::snooze5},
        {"command wins", true, true, false, false, {500, 500}, CatClickAction::sendHome},
        {"Super is control: the menu", true, false, true, false, {500, 500}, std::nullopt},
        {"a button down", false, true, false, true, {500, 500}, std::nullopt},
        {"beside the cat", false, true, false, false, {700, 500}, std::nullopt},
    };
    for (const auto& row : rows) {
        hold(row.ctrl, row.alt, row.super, row.button);
        fields->updateClicks(row.at);
        EXPECT_EQ(fields->cursorShown(), row.shown) << row.what;
    }
    // A menu of ours is open: the normal pointer.
    hold(false, true, false);
    fields->updateClicks({500, 500});
    ASSERT_TRUE(fields->cursorShown());
    fields->menuShown();
    fields->updateClicks({500, 500});
    EXPECT_FALSE(fields->cursorShown());
    fields->menuHidden();
    fields->menuHidden(); // more ends than begins
    EXPECT_EQ(fields->menusOpen(), 0);
    fields->updateClicks({500, 500});
    EXPECT_EQ(fields->cursorShown(), CatClickAction::snooze5);
}

TEST_F(CatFieldWindowsTest, ThePointersMovesReachTheHerdWhileTheWindowsWatchIt)
{
    EXPECT_FALSE(fields->reportsPointerMoves()) << "no window, no watch";
    cat(QStringLiteral("a"), {500, 500});
    EXPECT_TRUE(fields->reportsPointerMoves());
    test::FakePointerWatch::State moved = pointer.current;
    moved.position = QPoint(700, 300);
    pointer.move(moved);
    EXPECT_EQ(herd.pointerMoves, 1);

    // Windows whose pointer cannot be watched say so: the herd keeps looking for it.
    herd.cats.clear();
    fields->closeAll();
    ASSERT_TRUE(test::pumpUntil([&] { return fields->panels().empty(); }, 2000));
    EXPECT_FALSE(fields->reportsPointerMoves());
    pointer.calls = false;
    cat(QStringLiteral("b"), {500, 500});
    EXPECT_FALSE(fields->reportsPointerMoves());
}

TEST_F(CatFieldWindowsTest, TheLaterOfTwoOverlappingCatsIsHitAndOneGoingHomeIsNot)
{
    Cat& first = cat(QStringLiteral("first"), {500, 500});
    Cat& second = cat(QStringLiteral("second"), {530, 500});
    CatFieldPanel& panel = *fields->panels().front();
    EXPECT_EQ(panel.cat({515, 500}), &second);
    EXPECT_EQ(panel.cat({470, 500}), &first);
    second.goHome(std::nullopt, std::nullopt, [] {});
    EXPECT_EQ(panel.cat({515, 500}), &first);
    EXPECT_EQ(panel.cat({565, 500}), nullptr) << "only the cat walking home is there";
}

TEST_F(CatFieldWindowsTest, CloseAllClosesOnceAfterTheDelayUnlessACatCameOut)
{
    cat(QStringLiteral("a"), {500, 500});
    herd.cats.clear();
    fields->closeAll();
    test::pumpFor(300);
    fields->closeAll(); // replaces the first
    test::pumpFor(400);
    EXPECT_EQ(fields->panels().size(), 1u) << "0.7 s after the first call, 0.4 s after the second";
    EXPECT_TRUE(test::pumpUntil([&] { return fields->panels().empty(); }, 2000));
    EXPECT_FALSE(pointer.watching());

    cat(QStringLiteral("b"), {500, 500});
    herd.cats.clear();
    fields->closeAll();
    test::pumpFor(200);
    cat(QStringLiteral("c"), {600, 500}); // came out meanwhile
    test::pumpFor(800);
    EXPECT_EQ(fields->panels().size(), 1u);
}

TEST_F(CatFieldWindowsTest, RemovingAScreenRemakesTheWindowsAndPlacesEveryCatAgain)
{
    Cat& a = cat(QStringLiteral("a"), {500, 500});
    Cat& b = cat(QStringLiteral("b"), {2500, 500});
    ASSERT_EQ(fields->panels().size(), 2u);
    const CatField* before = a.field().get();

    screens = {left};
    fields->screensChanged();
    ASSERT_EQ(fields->panels().size(), 1u);
    EXPECT_NE(a.field().get(), before);
    EXPECT_EQ(a.field().get(), static_cast<CatField*>(fields->panels().front().get()));
    EXPECT_EQ(rigOf(a).attached.back(), a.field().get());
    EXPECT_EQ(b.field(), nullptr) << "its screen has gone; the seating walks it back";
}

TEST_F(CatFieldWindowsTest, AWalkingCatSettlesWhereItHadGotToWhenTheScreensChange)
{
    Cat& walker = cat(QStringLiteral("w"), {300, 500}, false);
    walker.walk({1500, 500}, 0);
    walker.advance(1.0 / 30, 0);
    ASSERT_TRUE(walker.plan());
    const WalkPlan before = *walker.plan();
    const double started = walker.planStarted();
    const CatField* oldField = walker.field().get();
    test::pumpFor(400);

    screens = {left, QRect(1920, 0, 1920, 1080)}; // the right screen grew
    fields->screensChanged();
    const QPointF reached = before.sample(clock.elapsed() / 1000.0 - started).point;
    EXPECT_LT(QLineF(walker.position(), reached).length(), 20) << "settled where it had got to";
    EXPECT_GT(walker.position().x(), 320) << "it had left its start";
    // Not carried on along a path laid out over the old screens.
    EXPECT_FALSE(walker.plan());
    EXPECT_FALSE(walker.isWalking());
    EXPECT_FALSE(walker.target());
    EXPECT_FALSE(walker.walkingSince());
    EXPECT_FALSE(walker.isBraking());
    EXPECT_NE(walker.field().get(), oldField);
    EXPECT_EQ(walker.field().get(), static_cast<CatField*>(fields->panels().front().get()));
    EXPECT_GE(rigOf(walker).count(QStringLiteral("settle")), 1);
}

TEST_F(CatFieldWindowsTest, AClickGoesToTheCatOrWithAModifierToTheHerdAndSuperGivesTheMenu)
{
    Cat& a = cat(QStringLiteral("a"), {500, 500});
    int clicked = 0;
    a.onClick = [&] { ++clicked; };
    CatFieldPanel& panel = *fields->panels().front();
    auto press = [&](QPointF at, Qt::KeyboardModifiers modifiers) {
        const QPointF local(at.x(), 1080 - at.y());
        QMouseEvent event(QEvent::MouseButtonPress, local, panel.mapToGlobal(local), Qt::LeftButton,
                          Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(&panel, &event);
    };
    press({500, 500}, Qt::NoModifier);
    EXPECT_EQ(clicked, 1);
    press({700, 500}, Qt::NoModifier);
    EXPECT_EQ(clicked, 1) << "beside the cat";
    press({500, 500}, Qt::ControlModifier);
    press({500, 500}, Qt::AltModifier);
    press({500, 500}, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(herd.asked, (QStringList{"click a command", "click a option", "click a command"}));
    EXPECT_EQ(clicked, 1);

    press({500, 500}, Qt::MetaModifier | Qt::ControlModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Open Session"));
    EXPECT_EQ(herd.asked.size(), 3) << "a control-click only opens the menu";
    EXPECT_EQ(clicked, 1);
    menu->close();
}

TEST_F(CatFieldWindowsTest, TheCatMenuOffersTheCatsActionsAndFindsItsCatWhenChosen)
{
    Cat& a = cat(QStringLiteral("a"), {500, 500});
    int sentHome = 0;
    a.onSendHome = [&] { ++sentHome; };
    CatFieldPanel& panel = *fields->panels().front();
    std::unique_ptr<QMenu> menu(panel.menuFor(a));
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles,
              (QStringList{"Open Session", "Send Home", "Snooze", "-", "Send All Cats Home"}));
    QMenu* snooze = menu->actions()[2]->menu();
    ASSERT_NE(snooze, nullptr);
    QStringList minutes;
    for (QAction* action : snooze->actions())
        minutes << action->text();
    EXPECT_EQ(minutes, (QStringList{"1 Minute", "2 Minutes", "5 Minutes", "10 Minutes"}));

    menu->actions()[1]->trigger();
    EXPECT_EQ(sentHome, 1);
    snooze->actions()[2]->trigger();
    menu->actions()[4]->trigger();
    // Gone by the time it is chosen: sending home does nothing, a snooze still holds.
    herd.cats.clear();
    menu->actions()[1]->trigger();
    menu->actions()[0]->trigger();
    snooze->actions()[0]->trigger();
    EXPECT_EQ(herd.asked, (QStringList{"snooze a 5", "send all home", "snooze a 1"}));
}

} // namespace

TEST_F(CatFieldWindowsTest, AShapeKeepsThePixelsAtLeastHalfOpaqueAsTheAlphaMaskDoes)
{
    // Every alpha level along a row, rows that repeat, rows with gaps and an empty row.
    QImage levels(256, 6, QImage::Format_ARGB32_Premultiplied);
    levels.fill(Qt::transparent);
    for (int x = 0; x < 256; ++x) {
        for (int y : {0, 1, 2})
            levels.setPixel(x, y, qRgba(0, 0, 0, x));
        if (x % 7 < 3)
            levels.setPixel(x, 4, qRgba(x, 0, 0, 255));
        levels.setPixel(255 - x, 5, qRgba(0, 0, 0, x));
    }
    QImage blank(20, 20, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    CatPictures pictures{2};
    const CatCoat coat = CatCoat::coat(CatCoat::fingerprint(u"shape"));
    CatSprites::Key key;
    key.coat = coat.key;
    key.pose = CatPose::sitting;
    const QImage sprite = CatSprites::render(key, coat, palette(TriageState::blocked).accent, 1);
    const struct {
        const char* what;
        QImage image;
    } rows[] = {
        {"alpha levels", levels},
        {"a sprite", sprite},
        {"sleep letters", pictures.zzz(3, CatSize::medium).image},
        {"a name tag",
         pictures.tag({QStringLiteral("shape"), QString()}, TriageState::blocked, CatSize::medium)
             .image},
        {"nothing", blank},
    };
    for (const auto& row : rows) {
        ASSERT_FALSE(row.image.isNull()) << row.what;
        const QRegion shape = CatFieldPanel::shapeOf(row.image, QPoint(30, 40));
        EXPECT_TRUE(sameArea(shape, alphaShape(row.image).translated(30, 40))) << row.what;
        // Only the pixels of an area, whose edges fall on no particular pixel.
        const QRect area = row.image.rect().adjusted(3, 1, -2, 0);
        EXPECT_TRUE(sameArea(CatFieldPanel::shapeOf(row.image, QPoint(30, 40), area),
                             (alphaShape(row.image) & area).translated(30, 40)))
            << row.what;
    }
}

TEST(CatFieldPanelShapes, JoinedAsAddingUpTheRegionsGivesThem)
{
    auto sum = [](const std::vector<QRegion>& shapes) {
        QRegion all;
        for (const QRegion& shape : shapes)
            all += shape;
        return all;
    };
    const QRegion l = QRegion(0, 0, 10, 10) + QRegion(0, 10, 4, 5);
    const struct {
        const char* what;
        std::vector<QRegion> shapes;
    } rows[] = {
        {"none", {}},
        {"empty ones", {QRegion(), QRegion()}},
        {"one among empty ones", {QRegion(), l, QRegion()}},
        {"apart", {l, l.translated(30, 40)}},
        {"side by side in the same rows", {l, l.translated(20, 0)}},
        {"touching left and right", {QRegion(0, 0, 10, 10), QRegion(10, 0, 5, 10)}},
        {"one on the other, same width", {QRegion(0, 0, 10, 10), QRegion(0, 10, 10, 3)}},
        {"overlapping bands", {QRegion(0, 0, 10, 10), QRegion(5, 5, 10, 10)}},
        {"one inside another", {QRegion(0, 0, 50, 50), l.translated(5, 5)}},
        {"the same twice", {l, l}},
        {"three, staggered", {l, l.translated(3, 2), l.translated(-4, 7)}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CatFieldPanel::joined(row.shapes), sum(row.shapes)) << row.what;

    // Shapes as cats cut them: many short runs per row, rows that repeat, cats overlapping.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<QRegion> shapes;
        const int count = int(random() % 6);
        for (int i = 0; i < count; ++i) {
            QImage picture(int(random() % 40) + 1, int(random() % 40) + 1,
                           QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < picture.height(); ++y) {
                const bool repeat = y > 0 && random() % 3 == 0;
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb above = y > 0 ? picture.pixel(x, y - 1) : 0;
                    picture.setPixel(x, y, repeat ? above : random() % 2 ? 0xff000000u : 0u);
                }
            }
            const QPoint at(int(random() % 60) - 10, int(random() % 60) - 10);
            shapes.push_back(CatFieldPanel::shapeOf(picture, at));
        }
        ASSERT_EQ(CatFieldPanel::joined(shapes), sum(shapes)) << "round " << round;
    }
}

TEST_F(CatFieldWindowsTest, AWindowWhosePixelsTheDisplayKeepsHoldsWhatPaintingTheRigsShows)
{
    // The display keeps what was put before: whatever a frame leaves of a cat that moved
    // would stay on the screen, under the others' soft edges as much as anywhere.
    keepPixels();
    CatPictures pictures{2};
    Cat& a = drawnCat(QStringLiteral("a"), {500, 500}, pictures);
    Cat& b = drawnCat(QStringLiteral("b"), {530, 510}, pictures);
    Cat& c = drawnCat(QStringLiteral("c"), {800, 300}, pictures);
    // Taller than the rows painted at a time.
    Cat& d = drawnCat(QStringLiteral("d"), {1100, 600}, pictures, CatSize::large);
    ASSERT_EQ(fields->panels().size(), 1u);
    CatFieldPanel& panel = *fields->panels().front();
    auto check = [&](const char* when) {
        const double t = clock.elapsed() / 1000.0;
        expectFrameShowsTheRigs(panel, {&a, &b, &c, &d}, t, when);
    };
    check("sitting, two of them over each other");
    for (const QPointF step :
         {QPointF(40, 15), QPointF(-25, -30), QPointF(90, 5), QPointF(-3, 1)}) {
        a.setPosition(a.position() + step);
        a.place();
        check("after a move");
    }
    c.setPosition(b.position() + QPointF(12, -6));
    c.place();
    check("one moved onto another from afar");
    b.advance(0.1, 1000);
    b.rig()->refresh();
    ASSERT_EQ(b.pose(), CatPose::sleeping);
    test::pumpFor(700); // the letters fade in
    check("asleep");
    for (int step = 0; step < 2; ++step) {
        b.advance(0.6, 1000);
        b.rig()->refresh();
        check("the letters stepped");
    }
}

// Cats walking across the window: a walking cat's picture is painted anew at every frame over
// what the frame before left in it, as it grows, shrinks and stops to sit, while the others'
// pictures stay as they were painted.
TEST_F(CatFieldWindowsTest, WalkingCatsShowAtEachFrameWhatPaintingTheirRigsShows)
{
    keepPixels();
    stopped = now();
    CatPictures pictures{2};
    Cat& a = drawnCat(QStringLiteral("a"), {500, 500}, pictures, CatSize::medium, false);
    Cat& b = drawnCat(QStringLiteral("b"), {530, 510}, pictures, CatSize::medium, false);
    // Taller than the rows painted at a time.
    Cat& c = drawnCat(QStringLiteral("c"), {1100, 300}, pictures, CatSize::large, false);
    ASSERT_EQ(fields->panels().size(), 1u);
    CatFieldPanel& panel = *fields->panels().front();
    auto check = [&](const std::string& when) {
        expectFrameShowsTheRigs(panel, {&a, &b, &c}, *stopped, when);
    };
    check("all sitting");
    // Cats on their way, moved a little over a pixel or a few at each frame.
    auto walk = [&](const char* what, std::vector<std::pair<Cat*, QPointF>> walkers,
                    int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            *stopped += 0.034;
            for (const auto& [cat, step] : walkers) {
                cat->setPosition(cat->position() + step);
                cat->place();
            }
            check(what + std::to_string(frame));
        }
    };
    // Heading somewhere, held back long enough to be moved by hand.
    a.walk({1500, 560}, 1000);
    c.walk({200, 420}, 1000);
    ASSERT_TRUE(a.target() && c.target());
    // a over b and away from it; c the other way, the bigger.
    walk("both walking, frame ", {{&a, {6.3, 1.7}}, {&c, {-13.6, 0.4}}}, 30);
    // a stays where it got to and sits, its picture kept from now on; c walks on.
    ASSERT_TRUE(a.cancelGetUp());
    walk("a sat down, frame ", {{&c, {-4.2, -2.9}}}, 5);
    // b, seated so far, gets up and walks.
    b.walk({200, 700}, 1000);
    walk("b walking, frame ", {{&b, {-2.5, 3.1}}, {&c, {1.1, 0}}}, 20);
}

// A seated cat's looks come round again, here the sleep letters' round three times over: each
// shows and cuts the window as painting the rig shows it, and takes the mouse where it did the
// time before, whether painted anew or kept from the round before.
TEST_F(CatFieldWindowsTest, ALookThatComesRoundAgainShowsAndCutsAsItDidBefore)
{
    keepPixels();
    CatPictures pictures{2};
    Cat& a = drawnCat(QStringLiteral("a"), {500, 500}, pictures);
    Cat& b = drawnCat(QStringLiteral("b"), {800, 300}, pictures);
    ASSERT_EQ(fields->panels().size(), 1u);
    CatFieldPanel& panel = *fields->panels().front();
    fallAsleep(b, panel);
    test::pumpFor(700); // the letters fade in
    std::map<int, std::vector<QRect>> takesTheMouse; // by the letters' step
    for (int step = 0; step < 24; ++step) {
        const int phase = b.dozePhase();
        b.advance(0.6, 1000);
        ASSERT_NE(b.dozePhase(), phase);
        b.rig()->refresh();
        stopped = now();
        panel.frame();
        const QImage straight = paintedStraight(panel, {&a, &b}, *stopped);
        stopped.reset();
        EXPECT_EQ(kept, straight) << "step " << step;
        QRegion cut;
        for (const QRect& rect : ownWindow.cuts[panel.windowHandle()])
            cut += rect;
        EXPECT_TRUE(sameArea(cut, alphaShape(straight))) << "step " << step;
        const auto [seen, first] = takesTheMouse.try_emplace(b.dozePhase() % 8, panel.inputShape());
        if (!first) {
            EXPECT_EQ(panel.inputShape(), seen->second) << "step " << step;
        }
    }
    EXPECT_EQ(takesTheMouse.size(), 8u);

    // Moved, it takes the mouse where it is now and no longer where it slept.
    const QRegion before = alphaShape(paintedStraight(panel, {&b}, now()));
    b.setPosition(b.position() + QPointF(300, 0));
    b.place();
    panel.frame();
    const QRegion after = alphaShape(paintedStraight(panel, {&b}, now()));
    QRegion takes;
    for (const QRect& rect : panel.inputShape())
        takes += rect;
    EXPECT_FALSE((takes & after).isEmpty());
    EXPECT_TRUE((takes & before).isEmpty());
}

TEST_F(CatFieldWindowsTest, WhileTheFramesRunATickOfTheHerdShowsWhatChangedAtOnce)
{
    keepPixels();
    CatPictures pictures{2};
    Cat& a = drawnCat(QStringLiteral("a"), {500, 500}, pictures);
    ASSERT_EQ(fields->panels().size(), 1u);
    CatFieldPanel& panel = *fields->panels().front();
    fallAsleep(a, panel);
    // No turn of the event loop: no frame of the window's own comes in between.
    QThread::msleep(150);
    stopped = now();
    fields->ticked();
    EXPECT_EQ(kept, paintedStraight(panel, {&a}, *stopped)) << "the tick's frame";
    const QImage ticked = kept;
    stopped.reset();
    test::pumpFor(150);
    EXPECT_NE(kept, ticked) << "the frames go on while the letters fade in";
}

// A cat that reached home fades out where it is, frame by frame, though the herd has taken it
// in and no tick of its clock comes any more, and is then gone from the window.
TEST_F(CatFieldWindowsTest, ACatHomeFadesOutOnItsWindow)
{
    keepPixels();
    CatPictures pictures{2};
    Cat& a = drawnCat(QStringLiteral("a"), {500, 500}, pictures);
    ASSERT_EQ(fields->panels().size(), 1u);
    CatFieldPanel& panel = *fields->panels().front();
    panel.frame();
    // Without a compositor a fade shows as a share of the cat's pixels.
    const auto drawn = [this] {
        int pixels = 0;
        for (int y = 0; y < kept.height(); ++y) {
            for (int x = 0; x < kept.width(); ++x)
                pixels += qAlpha(kept.pixel(x, y)) > 0;
        }
        return pixels;
    };
    const int whole = drawn();
    ASSERT_GT(whole, 1000);

    a.leave();
    herd.home.push_back(std::move(herd.cats.back()));
    herd.cats.pop_back();
    test::pumpFor(150);
    const int fading = drawn();
    EXPECT_GT(fading, 0) << "gone at once";
    EXPECT_LT(fading, whole * 9 / 10) << "not fading";
    test::pumpFor(400);
    EXPECT_EQ(drawn(), 0) << "still there after the fade";
}

// A look that changes at a tick of the herd's clock is on screen at that tick, though nothing on
// the window was moving before: a resting clock wakes only for such a change.
TEST_F(CatFieldWindowsTest, ALookChangedAtATickShowsAtThatTick)
{
    keepPixels();
    CatPictures pictures{2};
    Cat& a = drawnCat(QStringLiteral("a"), {500, 500}, pictures);
    ASSERT_EQ(fields->panels().size(), 1u);
    CatFieldPanel& panel = *fields->panels().front();
    stopped = now();
    panel.frame();
    const QImage sitting = kept;
    ASSERT_EQ(sitting, paintedStraight(panel, {&a}, *stopped));

    *stopped += 0.25;
    a.advance(0.1, 1000);
    a.rig()->refresh();
    ASSERT_EQ(a.pose(), CatPose::sleeping);
    fields->ticked();
    EXPECT_NE(kept, sitting) << "the tick showed nothing";
    EXPECT_EQ(kept, paintedStraight(panel, {&a}, *stopped));
}

TEST_F(CatFieldWindowsTest, AClosedWindowPaintsNoMoreThoughACatStillHoldsIt)
{
    keepPixels();
    CatPictures pictures{2};
    Cat& a = drawnCat(QStringLiteral("a"), {500, 500}, pictures);
    ASSERT_EQ(fields->panels().size(), 1u);
    const std::shared_ptr<CatFieldPanel> closed = fields->panels().front();
    fallAsleep(a, *closed);
    fields->screensChanged();
    ASSERT_TRUE(closed->isHidden());
    bool painted = false;
    ownWindow.putPixelsTo = [&](QWindow* window, const std::vector<QRect>&,
                                const std::function<void(QPainter&, QRect)>&) {
        painted = painted || window == closed->windowHandle();
    };
    test::pumpFor(150);
    EXPECT_FALSE(painted);
}

TEST_F(CatFieldWindowsTest, WithoutACompositorTheWindowShowsAndCutsWhatPaintingTheRigsShows)
{
    ownWindow.compositor = false;
    CatPictures pictures{2};
    Cat& a = drawnCat(QStringLiteral("a"), {500, 500}, pictures);
    Cat& b = drawnCat(QStringLiteral("b"), {800, 300}, pictures);
    ASSERT_EQ(fields->panels().size(), 1u);
    CatFieldPanel& panel = *fields->panels().front();
    auto check = [&](const char* when) {
        const double t = clock.elapsed() / 1000.0;
        panel.frame();
        const QImage shown =
            panel.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage straight = paintedStraight(panel, {&a, &b}, t);
        EXPECT_EQ(shown, straight) << when;
        QRegion cut;
        for (Cat* cat : {&a, &b})
            cut += alphaShape(paintedStraight(panel, {cat}, t));
        EXPECT_FALSE(cut.isEmpty()) << when;
        EXPECT_TRUE(sameArea(panel.mask(), cut)) << when;
    };
    check("both sitting");

    // One cat moves: the window shows it at its new place only, and the other as it was.
    a.setPosition({620, 520});
    a.place();
    check("after a move");
    const QImage moved = panel.grab().toImage();
    EXPECT_EQ(qAlpha(moved.pixel(500, 1080 - 500)), 0) << "nothing left where it sat";

    // Asleep: its letters step while the rest of it stays as it was.
    b.advance(0.1, 1000);
    b.rig()->refresh();
    ASSERT_EQ(b.pose(), CatPose::sleeping);
    test::pumpFor(700); // the letters fade in
    check("asleep");
    for (int step = 0; step < 3; ++step) {
        const int phase = b.dozePhase();
        b.advance(0.6, 1000);
        ASSERT_NE(b.dozePhase(), phase);
        b.rig()->refresh();
        check("the letters stepped");
    }

    // A cat that has gone is wiped and no longer cut.
    herd.cats.erase(herd.cats.begin() + 1);
    const double t = clock.elapsed() / 1000.0;
    panel.frame();
    EXPECT_TRUE(sameArea(panel.mask(), alphaShape(paintedStraight(panel, {&a}, t))));
    EXPECT_EQ(panel.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              paintedStraight(panel, {&a}, t));
}
