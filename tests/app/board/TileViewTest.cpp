#include "app/board/TileView.h"

#include "app/board/TileStage.h"
#include "app/shell/AnimationClock.h"
#include "core/board/BreathingFill.h"
#include "core/board/StatePalette.h"
#include "core/board/TileTexts.h"
#include "support/SessionBuilder.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

struct ManualClock {
    double time = 100;
    AnimationClock clock;
    ManualClock()
    {
        clock.setTimeSource([this] { return time; });
    }
};

TileView::Inputs tile(TriageState state, double scale = 1.0)
{
    TileView::Inputs inputs;
    inputs.item.session = test::session(QStringLiteral("s1"), SessionStatus::idle);
    inputs.item.state = state;
    inputs.item.age = 125;
    inputs.scale = scale;
    inputs.name = CustomName{QStringLiteral("Fix & login"), QStringLiteral("repo")};
    return inputs;
}

// The tile painted over the board's opaque black backdrop.
QImage render(TileView& view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A point of the card, in the rendered image.
QPoint at(const TileView& view, double x, double y)
{
    const QPointF card = view.placedAt() - QPointF(view.pos());
    return QPoint(int(std::floor(card.x() + x)), int(std::floor(card.y() + y)));
}

// `colour` at opacity `alpha` over `under`, both opaque.
QColor over(const Rgb& colour, double alpha, const Rgb& under)
{
    return QColor::fromRgbF(float(colour.red * alpha + under.red * (1 - alpha)),
                            float(colour.green * alpha + under.green * (1 - alpha)),
                            float(colour.blue * alpha + under.blue * (1 - alpha)));
}

::testing::AssertionResult near(QColor actual, QColor expected, int tolerance = 2)
{
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

QColor pixel(const QImage& image, QPoint point)
{
    return QColor(image.pixel(point));
}

TEST(TileView, StripeColoursFollowTheStateAndTheMotionSettings)
{
    ManualClock time;
    struct Case {
        TriageState state;
        TileEnvironment environment;
        double stripeOpacity; // of the palette's stripe over the background
    };
    const Case cases[] = {
        {TriageState::blocked, {}, 1.0},
        {TriageState::done, {}, 1.0},
        // A working stripe that may not breathe rests at its low point, except under Reduce
        // Motion, where it stands at full strength.
        {TriageState::working, {false, BoardMotion::live, true}, 0.45},
        {TriageState::working, {false, BoardMotion::still, false}, 0.45},
        {TriageState::working, {true, BoardMotion::live, false}, 1.0},
    };
    for (const Case& c : cases) {
        TileView view(time.clock, tile(c.state), c.environment);
        const QImage image = render(view);
        const StatePalette colours = palette(c.state);
        const QColor expected = over(colours.stripe, c.stripeOpacity, colours.background);
        EXPECT_TRUE(near(pixel(image, at(view, 52, 1)), expected))
            << toString(c.state).toStdString();
        // Below the stripe, away from the text, the card's own background.
        EXPECT_TRUE(near(pixel(image, at(view, 100, colours.stripeHeight + 3)),
                         over(colours.background, 1, Rgb::black())))
            << toString(c.state).toStdString();
    }
}

// How many pixels of the card below its stripe are near the state's accent colour.
int accentPixels(const TileView& view, const QImage& image, TriageState state)
{
    const StatePalette colours = palette(state);
    const QColor accent = over(colours.accent, 1, Rgb::black());
    const QRectF card = QRectF(view.placedAt() - QPointF(view.pos()), view.layout().size);
    int count = 0;
    for (int y = int(card.top() + colours.stripeHeight * view.inputs().scale) + 1;
         y < int(card.bottom()) - 1; ++y)
        for (int x = int(card.left()) + 1; x < int(card.right()) - 1; ++x)
            if (near(pixel(image, QPoint(x, y)), accent, 24))
                ++count;
    return count;
}

TEST(TileView, BelowScalePointThreeOnlyTheStateMarkShowsInTheMiddle)
{
    ManualClock time;
    const QColor red = over(palette(TriageState::blocked).accent, 1, Rgb::black());
    TileView chip(time.clock, tile(TriageState::blocked, 0.29), {});
    const QImage small = render(chip);
    // The mark's red circle, 26 · 0.29 points across, fills the tile's centre (beside its "!").
    const QRectF card(chip.placedAt() - QPointF(chip.pos()), chip.layout().size);
    EXPECT_TRUE(near(pixel(small, (card.center() - QPointF(2, 0)).toPoint()), red, 24));
    EXPECT_GT(accentPixels(chip, small, TriageState::blocked), 20);
    // Nothing of the chip reaches the sides.
    EXPECT_TRUE(near(pixel(small, at(chip, 3, 14)),
                     over(palette(TriageState::blocked).background, 1, Rgb::black()), 6));

    // At 0.3 the full layout, without header (so without mark) and without age line.
    TileView full(time.clock, tile(TriageState::blocked, 0.3), {});
    EXPECT_EQ(accentPixels(full, render(full), TriageState::blocked), 0);

    // Renaming needs the full layout at any scale.
    TileView::Inputs renaming = tile(TriageState::blocked, 0.29);
    renaming.isRenaming = true;
    TileView renamed(time.clock, renaming, {});
    EXPECT_TRUE(renamed.layout().shown.fullLayout);
}

TEST(TileView, ATransparentBackdropShowsThroughTheCard)
{
    ManualClock time;
    TileView::Inputs inputs = tile(TriageState::done);
    inputs.transparency = 0.85;
    TileView view(time.clock, inputs, {});
    const QImage image = render(view);
    const StatePalette colours = palette(TriageState::done);
    // The background at 0.15 over the black backdrop.
    EXPECT_TRUE(near(pixel(image, at(view, 100, colours.stripeHeight + 3)),
                     over(colours.background, 0.15, Rgb::black())));
    // The stripe at the content opacity, 1 − 0.5 · 0.85, over that.
    const Rgb under = colours.background.opacity(0.15);
    const Rgb card{under.red * 0.15, under.green * 0.15, under.blue * 0.15, 1};
    EXPECT_TRUE(near(pixel(image, at(view, 52, 1)), over(colours.stripe, 0.575, card)));
}

TEST(TileView, AHighlightGlowsRoundTheCard)
{
    ManualClock time;
    TileView::Inputs inputs = tile(TriageState::stale);
    inputs.isHighlighted = true;
    TileView glowing(time.clock, inputs, {});
    TileView plain(time.clock, tile(TriageState::stale), {});
    // Two points outside the card's left edge, half-way down.
    const QColor lit = pixel(render(glowing), at(glowing, -2, 39));
    EXPECT_GT(lit.blue(), 20);
    EXPECT_GT(lit.red(), 15);
    EXPECT_EQ(pixel(render(plain), at(plain, -2, 39)), QColor(Qt::black));
}

// Steps the clock through `seconds` and counts the hops: each time the tile rises past half
// the hop height.
int countHops(ManualClock& time, TileView& view, double seconds)
{
    int hops = 0;
    bool up = false;
    const double half = -7.5 * view.inputs().scale;
    for (double t = 0; t < seconds; t += 0.02) {
        time.time += 0.02;
        time.clock.tick();
        if (!up && view.bounceOffset() < half) {
            ++hops;
            up = true;
        } else if (up && view.bounceOffset() > half / 2) {
            up = false;
        }
    }
    return hops;
}

TEST(TileView, ANewlyWaitingSessionHopsBounceCountTimes)
{
    for (qint64 count : {0, 1, 3, 5}) {
        ManualClock time;
        TileView::Inputs inputs = tile(TriageState::blocked);
        inputs.bounceCount = count;
        TileView view(time.clock, inputs, {});
        inputs.bouncing = true;
        view.setInputs(inputs);
        EXPECT_EQ(countHops(time, view, 14), count) << count;
        EXPECT_EQ(view.bounceOffset(), 0);
        EXPECT_FALSE(view.isHopping());
        EXPECT_FALSE(time.clock.has(&view)) << "a resting tile leaves the clock";
    }
}

TEST(TileView, HopsStartOnlyOnARiseAndEndWhenTheSessionIsSeen)
{
    ManualClock time;
    TileView::Inputs inputs = tile(TriageState::blocked);
    inputs.bouncing = true;
    TileView already(time.clock, inputs, {});
    EXPECT_EQ(countHops(time, already, 6), 0);

    inputs.bouncing = false;
    TileView view(time.clock, inputs, {});
    inputs.bouncing = true;
    view.setInputs(inputs);
    EXPECT_EQ(countHops(time, view, 1), 1);
    // Acknowledged: no more hops, and back at rest within the 0.14 s ease.
    inputs.item.acknowledgedAt = Date{5};
    view.setInputs(inputs);
    EXPECT_EQ(countHops(time, view, 0.2), 0);
    EXPECT_EQ(view.bounceOffset(), 0);
    EXPECT_EQ(countHops(time, view, 6), 0);

    // blocked to done keeps hopping; done to working stops.
    inputs.bouncing = false;
    view.setInputs(inputs);
    inputs.bouncing = true;
    view.setInputs(inputs);
    EXPECT_EQ(countHops(time, view, 1), 1);
    inputs.item.state = TriageState::done;
    view.setInputs(inputs);
    EXPECT_EQ(countHops(time, view, 2.5), 1);
    inputs.item.state = TriageState::working;
    view.setInputs(inputs);
    EXPECT_EQ(countHops(time, view, 6), 0);
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    qint64 mostArea = 0; // the most pixels one paint's region held
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            qint64 area = 0;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                area += qint64(rect.width()) * rect.height();
            mostArea = std::max(mostArea, area);
        }
        return false;
    }
};

TEST(TileView, RepaintsOnlyWhenWhatItShowsChanged)
{
    ManualClock time;
    TileView::Inputs inputs = tile(TriageState::done);
    inputs.item.age = 61;
    TileView view(time.clock, inputs, {});
    PaintCounter counter;
    view.installEventFilter(&counter);
    view.show();
    QCoreApplication::processEvents();
    counter.paints = 0;

    inputs.item.age = 62; // still "1m"
    view.setInputs(inputs);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    inputs.item.age = 130; // "2m"
    view.setInputs(inputs);
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
}

TEST(TileView, AnAgeThatReadsTheSameChangesNothingElseDoes)
{
    ManualClock time;
    TileView::Inputs first = tile(TriageState::done);
    first.item.age = 61;
    const struct {
        const char* what;
        std::function<void(TileView::Inputs&)> edit;
        bool changes;
    } cases[] = {
        {"the same inputs", [](TileView::Inputs&) {}, false},
        {"an age still \"1m\"", [](TileView::Inputs& i) { i.item.age = 119; }, false},
        {"an age now \"2m\"", [](TileView::Inputs& i) { i.item.age = 120; }, true},
        {"a pin, the age the same", [](TileView::Inputs& i) { i.isPinned = true; }, true},
        {"a new name", [](TileView::Inputs& i) { i.name.title = QStringLiteral("renamed"); }, true},
        {"an age and a state",
         [](TileView::Inputs& i) {
             i.item.age = 62;
             i.item.state = TriageState::working;
         },
         true},
        {"the bounce flag", [](TileView::Inputs& i) { i.bouncing = true; }, true},
    };
    for (const auto& c : cases) {
        TileView view(time.clock, first, {});
        TileView::Inputs next = first;
        c.edit(next);
        const int before = view.changes();
        view.setInputs(next);
        EXPECT_EQ(view.changes() > before, c.changes) << c.what;
        // What is read from the tile later, its tooltip's age, is the newest.
        EXPECT_EQ(view.inputs().item.age, next.item.age) << c.what;
    }
}

TEST(TileView, AWorkingTilePaintsAtTheRateItsMotionNeedsAndOnlyWhenItLooksDifferent)
{
    ManualClock time;
    QWidget window;
    window.resize(200, 150);
    auto* view = new TileView(time.clock, tile(TriageState::working), {}, &window);
    PaintCounter counter;
    view->installEventFilter(&counter);
    window.show();
    QCoreApplication::processEvents();
    // The dots' wave wants fifteen frames a second; a breath alone wants ten.
    EXPECT_EQ(time.clock.interval(), int(AnimationClock::Pace::ambient));
    EXPECT_GE(int(AnimationClock::Pace::ambient), 60);
    EXPECT_GE(int(AnimationClock::Pace::breath), 100);

    // A second of frames at sixty a second, as while another tile hops: a frame that would
    // look the same as the last paints nothing, and one that changes paints the stripe and the
    // dots, not the card.
    counter.paints = 0;
    counter.mostArea = 0;
    for (int i = 0; i < 60; ++i) {
        time.time += 1.0 / 60;
        time.clock.tick();
        QCoreApplication::processEvents();
    }
    EXPECT_GT(counter.paints, 5) << "it still moves";
    EXPECT_LT(counter.paints, 60) << "frames that look the same paint nothing";
    EXPECT_LT(counter.mostArea, qint64(view->width()) * view->height() / 3);

    // The same moment twice: nothing new to show.
    time.clock.tick();
    QCoreApplication::processEvents();
    const int before = counter.paints;
    time.clock.tick();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, before);
}

// A tile whose cat came out is gone once the fade's time is over, though no frame came while
// it ran (a busy machine): the first frame after it repaints the whole tile, at opacity 0.
TEST(TileView, ATileWhoseCatIsOutIsGoneAtItsFirstFrameAfterTheFade)
{
    ManualClock time;
    TileView::Inputs inputs = tile(TriageState::blocked);
    TileView view(time.clock, inputs, {});
    PaintCounter counter;
    view.installEventFilter(&counter);
    view.show();
    QCoreApplication::processEvents();
    inputs.catOut = true;
    view.setInputs(inputs);
    QCoreApplication::processEvents();
    counter.paints = 0;
    counter.mostArea = 0;

    time.time += TileAway::duration + 0.1;
    time.clock.tick();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.awayOpacity(), 0);
    EXPECT_GE(counter.paints, 1) << "the tile stayed as it was drawn";
    EXPECT_EQ(counter.mostArea, qint64(view.width()) * view.height());
    EXPECT_FALSE(time.clock.has(&view)) << "nothing moves any more";
}

TEST(TileView, EveryPixelThatMovesLiesInTheRectsItsFramesRepaint)
{
    // A pixel that changes outside what a frame repaints would keep its old colour on screen.
    struct Region : QObject {
        QRegion painted;
        bool rendering = false; // a render of the whole tile for the test's own look
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !rendering)
                painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    };
    for (double scale : {0.8, 1.0, 1.37, 2.2}) {
        for (double fraction : {0.0, 0.125, 0.5, 0.77}) {
            ManualClock time;
            QWidget window;
            window.resize(int(300 * scale), int(200 * scale));
            auto* view = new TileView(time.clock, tile(TriageState::working, scale), {}, &window);
            view->placeAt(QPointF(10 + fraction, 12 + fraction / 2));
            Region region;
            view->installEventFilter(&region);
            window.show();
            QCoreApplication::processEvents();
            region.painted = QRegion();
            region.rendering = true;
            const QImage first = render(*view);
            region.rendering = false;
            QRegion moved;
            for (int i = 0; i < 60; ++i) {
                time.time += 1.0 / 30;
                time.clock.tick();
                QCoreApplication::processEvents();
                region.rendering = true;
                const QImage now = render(*view);
                region.rendering = false;
                for (int y = 0; y < now.height(); ++y)
                    for (int x = 0; x < now.width(); ++x)
                        if (now.pixel(x, y) != first.pixel(x, y))
                            moved += QRect(x, y, 1, 1);
            }
            EXPECT_FALSE(moved.isEmpty()) << "the stripe and the dots move";
            EXPECT_TRUE(moved.subtracted(region.painted).isEmpty())
                << "at scale " << scale << ", " << fraction
                << " px off the grid: " << (moved - region.painted).boundingRect().x() << ","
                << (moved - region.painted).boundingRect().y();
        }
    }
}

TEST(TileView, AWorkingTileAnimatesOnlyItsStripeAndDots)
{
    ManualClock time;
    TileView::Inputs inputs = tile(TriageState::working);
    TileView working(time.clock, inputs, {});
    EXPECT_TRUE(time.clock.has(&working));
    // In Low Power Mode the stripe rests but the dots still pulse.
    TileView lowPower(time.clock, inputs, {false, BoardMotion::live, true});
    EXPECT_TRUE(time.clock.has(&lowPower));
    // Still motion: nothing moves.
    TileView still(time.clock, inputs, {false, BoardMotion::still, false});
    EXPECT_FALSE(time.clock.has(&still));
    TileView done(time.clock, tile(TriageState::done), {});
    EXPECT_FALSE(time.clock.has(&done));
}

TEST(TileView, ItsCachedImagesPaintTheCardAsDrawnWhole)
{
    struct Case {
        TriageState state;
        bool pinned;
        double at; // seconds into the motion
    };
    const Case cases[] = {
        {TriageState::working, false, 0.3}, {TriageState::working, true, 0.75},
        {TriageState::working, false, 1.6}, {TriageState::blocked, true, 0.0},
        {TriageState::done, false, 0.0},
    };
    for (const Case& c : cases) {
        ManualClock time;
        TileView::Inputs inputs = tile(c.state);
        inputs.isPinned = c.pinned;
        TileView view(time.clock, inputs, {});
        time.time += c.at;
        const QImage cached = render(view);

        const TileLayout shown = view.layout();
        BreathingFill breath;
        breath.show(palette(c.state).stripe, float(shown.stripe.low), shown.stripe.period);
        QImage whole(view.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::black);
        QPainter painter(&whole);
        painter.translate(view.placedAt() - QPointF(view.pos()));
        TileView::paintCard(painter, shown, tileTexts(inputs.item, inputs.name), c.state, c.at,
                            breath);
        painter.end();

        int differ = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                if (!near(pixel(cached, QPoint(x, y)), pixel(whole, QPoint(x, y)), 3))
                    ++differ;
        EXPECT_EQ(differ, 0) << toString(c.state).toStdString() << " at " << c.at;
    }
}

TEST(TileView, ARedrawInItsKeptImagesLeavesNothingOfTheLastDrawing)
{
    // From a tile with a pin, a glow and a long name to one with none of them, and back:
    // each redraw paints exactly what a tile made afresh with those inputs paints.
    TileView::Inputs rich = tile(TriageState::blocked);
    rich.isPinned = true;
    rich.isHighlighted = true;
    rich.name = CustomName{QStringLiteral("A much longer title that fills the card"),
                           QStringLiteral("a-long-project-name")};
    const TileView::Inputs plain = tile(TriageState::stale);
    ManualClock time;
    TileView view(time.clock, rich, {});
    render(view);
    for (const TileView::Inputs& inputs : {plain, rich, plain}) {
        view.setInputs(inputs);
        const QImage redrawn = render(view);
        ManualClock freshTime;
        TileView fresh(freshTime.clock, inputs, {});
        ASSERT_EQ(fresh.size(), view.size());
        EXPECT_EQ(redrawn, render(fresh)) << toString(inputs.item.state).toStdString();
    }
}

// New texts alone redraw the still image alone: the tile still paints what a tile made afresh
// with them paints, its pin, glow, border and moving parts included.
TEST(TileView, NewTextsAlonePaintWhatATileMadeAfreshWithThemPaints)
{
    TileView::Inputs inputs = tile(TriageState::working);
    inputs.isPinned = true;
    inputs.isHighlighted = true;
    struct Step {
        const char* what;
        void (*change)(TileView::Inputs&);
    };
    const Step steps[] = {
        {"an older age", [](TileView::Inputs& i) { i.item.age = 3 * 3600; }},
        {"a longer title",
         [](TileView::Inputs& i) {
             i.name.title = QStringLiteral("A much longer title that fills the card");
         }},
        {"no subtitle", [](TileView::Inputs& i) { i.name.subtitle.clear(); }},
        {"the first texts again", [](TileView::Inputs& i) { i = tile(TriageState::working); }},
    };
    ManualClock time;
    TileView view(time.clock, inputs, {});
    render(view);
    for (const Step& step : steps) {
        step.change(inputs);
        inputs.isPinned = true;
        inputs.isHighlighted = true;
        view.setInputs(inputs);
        const QImage redrawn = render(view);
        ManualClock freshTime;
        TileView fresh(freshTime.clock, inputs, {});
        ASSERT_EQ(fresh.size(), view.size());
        EXPECT_EQ(redrawn, render(fresh)) << step.what;
    }
}

void type(QWidget* field, Qt::Key key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
}

struct Renaming {
    ManualClock time;
    QWidget window;
    // On the board the tiles are hidden widgets its stage paints, shown only while renamed.
    TileStage* stage = nullptr; // the window's
    TileView* view = nullptr;
    std::vector<CustomName> names;
    int ended = 0;

    explicit Renaming(bool onStage = false)
    {
        TileView::Inputs inputs = tile(TriageState::done, 0.29);
        view = new TileView(time.clock, inputs, {}, &window);
        if (onStage) {
            stage = new TileStage(window, time.clock);
            view->setStage(stage);
        }
        window.resize(200, 150);
        QObject::connect(view, &TileView::renamed,
                         [this](const CustomName& name) { names.push_back(name); });
        QObject::connect(view, &TileView::renameEnded, [this] { ++ended; });
        window.show();
        inputs.isRenaming = true;
        view->setInputs(inputs);
        QCoreApplication::processEvents();
    }

    // The board answers the end of a rename by no longer renaming the tile.
    void boardStops()
    {
        TileView::Inputs inputs = view->inputs();
        inputs.isRenaming = false;
        view->setInputs(inputs);
    }
};

TEST(TileView, ReturnCommitsTheRenameOnce)
{
    Renaming r;
    ASSERT_TRUE(r.view->titleField()->isVisible());
    EXPECT_TRUE(r.view->layout().shown.fullLayout) << "renaming needs the full layout";
    EXPECT_EQ(r.view->titleField()->text(), QStringLiteral("Fix & login"));
    EXPECT_EQ(r.view->subtitleField()->text(), QStringLiteral("repo"));
    // The whole title is selected, so typing replaces it.
    EXPECT_EQ(r.view->titleField()->selectedText(), QStringLiteral("Fix & login"));
    type(r.view->titleField(), Qt::Key_O, QStringLiteral("O"));
    type(r.view->titleField(), Qt::Key_K, QStringLiteral("K"));
    type(r.view->titleField(), Qt::Key_Return);
    ASSERT_EQ(r.names.size(), 1u);
    EXPECT_EQ(r.names[0], (CustomName{QStringLiteral("OK"), QStringLiteral("repo")}));
    EXPECT_EQ(r.ended, 1);
    EXPECT_FALSE(r.view->titleField()->isVisible());
    r.boardStops();
    type(r.view->titleField(), Qt::Key_Escape);
    type(r.view->titleField(), Qt::Key_Return);
    EXPECT_EQ(r.names.size(), 1u);
    EXPECT_EQ(r.ended, 1);
}

// Both fields show the start of a long name: the title field, which has the keyboard, and the
// subtitle field beneath it, whose end alone would read as the old subtitle cut off.
TEST(TileView, ARenameShowsTheStartOfALongName)
{
    const QString longTitle =
        QStringLiteral("Start of a long title that is far wider than the tile's field, the end");
    const QString longSubtitle =
        QStringLiteral("Start of a long subtitle, far wider than its field too, and its end");
    ManualClock time;
    QWidget window;
    TileView::Inputs inputs = tile(TriageState::done, 1);
    inputs.name = CustomName{longTitle, longSubtitle};
    TileView view(time.clock, inputs, {}, &window);
    window.resize(200, 150);
    window.show();
    inputs.isRenaming = true;
    view.setInputs(inputs);
    QCoreApplication::processEvents();
    struct Field {
        const char* name;
        QLineEdit* field;
        QString text;
    };
    for (const Field& f : {Field{"title", view.titleField(), longTitle},
                          Field{"subtitle", view.subtitleField(), longSubtitle}}) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(f.field->text(), f.text);
        ASSERT_GT(f.field->fontMetrics().horizontalAdvance(f.text), f.field->width())
            << "the name must not fit for this to show anything";
        EXPECT_EQ(f.field->cursorPosition(), 0);
        // What shows is the start: the cursor, at the first letter, sits at the field's left.
        EXPECT_LT(f.field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(),
                  f.field->width() / 4);
    }
    EXPECT_EQ(view.titleField()->selectedText(), longTitle) << "typing still replaces it";
}

// Whether the field is drawn as one the keyboard is not in: without a selection or a caret. It
// is drawn again after it was told the keyboard left it, which takes both away.
bool drawnAsLeft(QLineEdit& field)
{
    const QImage drawn = field.grab().toImage();
    field.deselect();
    QFocusEvent left(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(&field, &left);
    return drawn == field.grab().toImage();
}

// A rename that ended in the subtitle field leaves nothing of it behind: at the next rename the
// title field has the keyboard and its text selected, and the subtitle field neither: it is
// drawn without a selection or a caret. Started as the board starts it, from the tile's menu,
// whose closing hands the keyboard back to the window's focus; on the board's stage too, where
// the tile itself is hidden between renames.
TEST(TileView, TheNextRenameStartsInTheTitleAfterOneThatEndedInTheSubtitle)
{
    for (const bool onStage : {false, true}) {
        SCOPED_TRACE(onStage ? "on the stage" : "a widget of its own");
        Renaming r(onStage);
        r.window.activateWindow();
        QCoreApplication::processEvents();
        r.view->subtitleField()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(r.view->subtitleField()->hasFocus());
        EXPECT_EQ(r.view->subtitleField()->selectedText(), QStringLiteral("repo"));
        type(r.view->subtitleField(), Qt::Key_Return);
        ASSERT_EQ(r.names.size(), 1u);
        r.boardStops();
        QCoreApplication::processEvents();

        QMenu menu(&r.window);
        QObject::connect(menu.addAction(QStringLiteral("Rename…")), &QAction::triggered, [&r] {
            TileView::Inputs inputs = r.view->inputs();
            inputs.isRenaming = true;
            r.view->setInputs(inputs);
        });
        menu.popup(r.window.mapToGlobal(QPoint(20, 20)));
        QCoreApplication::processEvents();
        ASSERT_TRUE(menu.isVisible());
        type(&menu, Qt::Key_Down);
        type(&menu, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(r.view->subtitleField()->isVisible());
        EXPECT_TRUE(r.view->titleField()->hasFocus());
        EXPECT_EQ(r.view->titleField()->selectedText(), QStringLiteral("Fix & login"));
        EXPECT_FALSE(r.view->subtitleField()->hasFocus());
        EXPECT_TRUE(r.view->subtitleField()->selectedText().isEmpty())
            << r.view->subtitleField()->selectedText().toStdString();
        EXPECT_EQ(r.view->rename().focused(), TileRename::Line::title);
        EXPECT_TRUE(drawnAsLeft(*r.view->subtitleField()))
            << "the subtitle field is drawn with a selection or a caret";
    }
}

TEST(TileView, EscapeCancelsTheRename)
{
    Renaming r;
    type(r.view->subtitleField(), Qt::Key_X, QStringLiteral("x"));
    type(r.view->subtitleField(), Qt::Key_Escape);
    EXPECT_TRUE(r.names.empty());
    EXPECT_EQ(r.ended, 1);
    EXPECT_FALSE(r.view->rename().isRenaming());
    EXPECT_EQ(r.view->rename().draft().subtitle, QStringLiteral("repo"));
}

TEST(TileView, FocusLeavingBothFieldsKeepsWhatWasTyped)
{
    Renaming r;
    QLineEdit elsewhere(&r.window);
    elsewhere.show();
    r.window.activateWindow();
    QCoreApplication::processEvents();
    r.view->titleField()->setFocus();
    QCoreApplication::processEvents();
    type(r.view->titleField(), Qt::Key_End);
    type(r.view->titleField(), Qt::Key_Exclam, QStringLiteral("!"));
    // Moving between the two fields does not end it.
    r.view->subtitleField()->setFocus();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.ended, 0);
    elsewhere.setFocus();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(r.names.size(), 1u);
    EXPECT_EQ(r.names[0].title, QStringLiteral("Fix & login!"));
    EXPECT_EQ(r.ended, 1);
}

} // namespace
} // namespace purrlot
