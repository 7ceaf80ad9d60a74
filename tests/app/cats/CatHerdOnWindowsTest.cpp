#include "app/cats/CatFieldPanel.h"
#include "app/cats/CatFieldWindows.h"
#include "app/cats/CatLayerRig.h"
#include "app/cats/CatPictures.h"
#include "app/cats/CatRigPainter.h"
#include "app/shell/ProgramServices.h"
#include "core/actions/WindowFocus.h"
#include "core/cats/CatHerd.h"
#include "core/cats/CatSettings.h"
#include "support/FakeCatRig.h"
#include "support/FakeDesktopWindows.h"
#include "support/FakePointerWatch.h"
#include "support/FakeProcessTable.h"
#include "support/FakeWallAlarm.h"
#include "support/FakeWorkspaceForActions.h"
#include "support/HeldProcessTable.h"
#include "support/KeptPixels.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"
#include "support/Wait.h"

#include <QPainter>
#include <QWindow>
#include <cstdlib>
#include <gtest/gtest.h>

// The program's herd on the program's cat windows, over a clock the test moves.
namespace purrlot {
namespace {

// One screen; the cats' points have y up from its bottom.
const QRect screen(0, 0, 800, 600);
const QRectF screenPoints(0, 0, 800, 600);

QPointF toQt(QPointF points)
{
    return {points.x(), screen.height() - points.y()};
}

// Whether two pictures show the same: the window paints each cat's picture within the
// rectangle its layers cover, and the faintest edge of a walking cat's stride may fall a pixel
// beyond it.
bool alike(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    // The same pixels, as nearly every comparison finds, are told at the speed of a memcmp.
    if (a.isNull() || a == b)
        return true;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (std::abs(qAlpha(p[col]) - qAlpha(q[col])) > 8 ||
                std::abs(qRed(p[col]) - qRed(q[col])) > 8 ||
                std::abs(qGreen(p[col]) - qGreen(q[col])) > 8 ||
                std::abs(qBlue(p[col]) - qBlue(q[col])) > 8)
                return false;
        }
    }
    return true;
}

// The windows as the herd uses them, counting the herd's ticks.
class CountedFields final : public CatFields {
public:
    explicit CountedFields(CatFieldWindows& windows) : m_windows(windows) {}
    std::shared_ptr<CatField> field(QPointF at) const override { return m_windows.field(at); }
    void updateClicks(QPointF pointer) override { m_windows.updateClicks(pointer); }
    void ticked() override
    {
        ++ticks;
        m_windows.ticked();
    }
    void closeAll() override { m_windows.closeAll(); }
    bool reportsPointerMoves() const override { return m_windows.reportsPointerMoves(); }

    int ticks = 0;

private:
    CatFieldWindows& m_windows;
};

// One session waiting for a minute, and what every herd over it shares: the model, the clock,
// the pointer and the pictures.
struct OneWaitingSession {
    test::ModelHarness h;
    std::shared_ptr<test::FakeProvider> code = h.addProvider(QStringLiteral("claude-code"));
    std::unique_ptr<PurrlotModel> model;
    test::FakeWallAlarm alarm{h.time};
    test::FakeDesktopWindows desktop;
    CatPictures pictures{1};
    QPointF pointer{500, 300};

    explicit OneWaitingSession(const std::function<void(Session&)>& shape = {})
    {
        h.settings.set(CatSettings::everyTile, true);
        Session s = test::session(QStringLiteral("a"), SessionStatus::waiting, h.time.now() - 60);
        s.statusUpdatedAt = h.time.now() - 60;
        if (shape)
            shape(s);
        code->sessions = {s};
        model = h.makeModel();
        model->refresh();
    }

    double mediaTime() const { return h.time.now().seconds; }
};

// A herd of the program on the program's cat windows, over a display that keeps what is put.
struct HerdOnWindows {
    test::FakePointerWatch watch;
    test::FakeOwnWindow ownWindow;
    QImage kept; // what the display keeps of the window
    int puts = 0;
    std::unique_ptr<CatFieldWindows> windows;
    std::unique_ptr<CountedFields> fields;
    CatRandom random{7};
    std::unique_ptr<CatHerd> herd;

    void start(OneWaitingSession& world)
    {
        watch.current.position = toQt(world.pointer).toPoint();
        test::keepPixelsIn(ownWindow, kept, &puts);
        const auto mediaTime = [&world] { return world.mediaTime(); };
        CatFieldWindows::Services w;
        w.pointer = &watch;
        w.ownWindow = &ownWindow;
        w.settings = &world.h.settings;
        w.now = mediaTime;
        w.screens = [] { return std::vector<QRect>{screen}; };
        windows = std::make_unique<CatFieldWindows>(w);
        fields = std::make_unique<CountedFields>(*windows);

        CatHerd::Services c;
        c.model = world.model.get();
        c.settings = &world.h.settings;
        c.wallClock = &world.h.time;
        c.scheduler = &world.h.time;
        c.alarm = &world.alarm;
        c.mediaTime = mediaTime;
        c.uptime = mediaTime;
        c.fields = fields.get();
        c.windows = &world.desktop;
        c.power = &world.h.power;
        c.random = &random;
        c.screens = [] { return std::vector<CatHerd::Screen>{{screenPoints, screenPoints}}; };
        c.pointer = [&world] { return world.pointer; };
        c.fromQt = [](const QRectF& r) {
            return QRectF(r.x(), screen.height() - r.y() - r.height(), r.width(), r.height());
        };
        c.reduceMotion = [] { return false; };
        c.tileFrame = [](const QString&) { return std::optional(QRectF(100, 450, 240, 80)); };
        c.whyNoTile = [](const QString&) { return QStringLiteral("fine"); };
        c.iconFrame = [] { return std::optional<QRectF>(); };
        c.whyNoIcon = [] { return QStringLiteral("none"); };
        c.makeRig = [&world, mediaTime](Cat& cat) -> std::unique_ptr<CatRig> {
            CatLayerRig::Services r;
            r.now = mediaTime;
            r.reduceMotion = [] { return false; };
            r.backing = 1;
            r.pictures = &world.pictures;
            return std::make_unique<CatLayerRig>(&cat, r);
        };
        herd = std::make_unique<CatHerd>(std::move(c));
        windows->setHerd(herd.get());
        herd->sync();
    }

    // The windows' own frames, while something on them moves between the herd's ticks, and
    // the frames asked for by a change between them (a blink's end, a swish's step).
    void frames()
    {
        for (const auto& panel : windows->panels()) {
            if (panel->framesRunning() || panel->frameRequested())
                panel->frame();
        }
    }

    // The cat out of its tile and seated by the pointer, the windows' own frames painted as
    // they come; none when it is not.
    Cat* seatedCat(OneWaitingSession& world)
    {
        run(world, 200);
        if (herd->catsOut().size() != 1)
            return nullptr;
        Cat* cat = herd->catsOut().front();
        return cat->plan() || cat->target() ? nullptr : cat;
    }

    // The clock moves on `steps` frames of 0.05 s, each painted as it comes.
    void run(OneWaitingSession& world, int steps)
    {
        for (int i = 0; i < steps; ++i) {
            world.h.time.advance(0.05);
            frames();
        }
    }
};

// A resting herd, whose windows report the pointer's moves and whose clock sleeps through the
// ticks that change nothing, against a ticking one, whose windows cannot report them, over
// the same session, pointer and clock for a few minutes: out of its tile, seated, blinking and
// swishing, lying down, dozing, asleep with its letters, then petted and left again. The
// windows show the same pictures at the same moments, each the picture of the cats at that
// moment, and the resting one puts no frame the ticking one does not.
TEST(CatHerdOnWindows, ARestingHerdPaintsWhatATickingOnePaintsAtTheSameMoments)
{
    OneWaitingSession world;
    test::ModelHarness& h = world.h;
    QPointF& pointer = world.pointer;
    const auto mediaTime = [&world] { return world.mediaTime(); };
    using Run = HerdOnWindows;
    std::array<Run, 2> runs;
    runs[1].watch.calls = false;
    for (Run& run : runs)
        run.start(world);
    ASSERT_TRUE(runs[0].windows->reportsPointerMoves());
    ASSERT_FALSE(runs[1].windows->reportsPointerMoves());

    // The cats as painting their rigs straight shows them at a moment.
    const auto straight = [&](const Run& run, double at) {
        QImage image(screen.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        for (const Cat* cat : run.windows->catsShown())
            CatRigPainter::paint(painter, *static_cast<const CatLayerRig*>(cat->rig()), at,
                                 screen.height(), {}, CatRigPainter::Fades::screenDoor);
        return image;
    };
    int compared = 0;
    int changes = 0;
    QImage last;
    const auto step = [&](double seconds) {
        for (double gone = 0; gone < seconds - 1e-9; gone += 0.05) {
            std::array<int, 2> ticks{};
            std::array<int, 2> puts{};
            for (size_t i = 0; i < 2; ++i) {
                ticks[i] = runs[i].fields->ticks;
                puts[i] = runs[i].puts;
            }
            h.time.advance(0.05);
            for (Run& run : runs)
                run.frames();
            const bool restingTicked = runs[0].fields->ticks != ticks[0];
            const bool tickingTicked = runs[1].fields->ticks != ticks[1];
            const double at = mediaTime();
            if (restingTicked) {
                ASSERT_TRUE(tickingTicked) << "the resting clock ticked alone at " << at;
            }
            // Faster clocks tick between the test's steps: their pictures are compared with each
            // other only. At the rest rate each window shows what the cats look like now, not at
            // the last tick: a blink is held 0.15 s and each step of a swish shows.
            if (runs[1].herd->timerInterval() == CatHerd::restRate) {
                for (const Run& run : runs) {
                    ASSERT_TRUE(alike(run.kept, straight(run, at))) << "at " << at;
                }
            }
            if (!tickingTicked && runs[0].puts == puts[0] && runs[1].puts == puts[1])
                continue;
            ++compared;
            ASSERT_EQ(runs[0].kept, runs[1].kept) << "at " << at;
            if (runs[1].kept != last)
                ++changes;
            last = runs[1].kept;
        }
    };

    // Out of its tile, seated by the pointer, then lying and asleep with the pointer still.
    step(140);
    const Cat* cat = runs[0].herd->catsOut().front();
    ASSERT_EQ(cat->pose(), CatPose::sleeping);
    EXPECT_TRUE(runs[0].herd->isResting());
    EXPECT_FALSE(runs[1].herd->isResting());
    // The resting clock woke for a fraction of the ticks.
    EXPECT_LT(runs[0].fields->ticks * 2, runs[1].fields->ticks);

    // The pointer comes onto the cat and rests there, then leaves again.
    pointer = cat->position() + QPointF(3, 7);
    for (Run& run : runs)
        run.watch.move({.position = toQt(pointer).toPoint()});
    step(10);
    pointer = QPointF(600, 250);
    for (Run& run : runs)
        run.watch.move({.position = toQt(pointer).toPoint()});
    step(30);

    EXPECT_GT(changes, 40) << "many pictures changed";
    EXPECT_GT(compared, changes);
}

// A plain click on a seated cat sets it off home, on screen, before its session's window is
// looked for: however long the look takes, the display already shows the cat leaving.
TEST(CatHerdOnWindows, AClickShowsTheCatLeavingBeforeItsSessionIsLookedFor)
{
    OneWaitingSession world;
    HerdOnWindows run;
    run.start(world);
    Cat* cat = run.seatedCat(world);
    ASSERT_TRUE(cat) << "no cat seated by the pointer";
    const QImage& kept = run.kept;
    ASSERT_FALSE(kept.isNull());

    const QImage before = kept;
    bool lookedFor = false;
    bool goingHome = false;
    bool shown = false;
    world.code->onFocus = [&](const Session&) {
        lookedFor = true;
        goingHome = cat->isGoingHome();
        shown = kept != before;
    };
    ASSERT_TRUE(cat->onClick);
    cat->onClick();
    ASSERT_TRUE(lookedFor);
    EXPECT_TRUE(goingHome) << "the cat set off before the look";
    EXPECT_TRUE(shown) << "the display showed it before the look";
}

// A click on a seated cat sends it home, and the cat walks home on screen while its session's
// window is still being looked for, however long the look takes: here the walk up the process
// tree is held until the cat has walked a second. The window comes forward once it is found.
TEST(CatHerdOnWindows, TheCatWalksHomeWhileItsSessionsWindowIsLookedFor)
{
    OneWaitingSession world([](Session& s) {
        s.host = SessionHost::terminal;
        s.processID = 700;
        s.workingDirectory = QStringLiteral("/home/u/proj");
    });
    HerdOnWindows run;
    run.start(world);
    Cat* cat = run.seatedCat(world);
    ASSERT_TRUE(cat) << "no cat seated by the pointer";

    // The session runs in a terminal (process 600) whose window is titled after its folder.
    test::FakeProcessTable processes;
    processes.processes[600] = {Date{}, 1, true};
    processes.processes[700] = {Date{}, 600, false};
    test::HeldProcessTable held(processes);
    test::FakeWorkspaceForActions workspace;
    workspace.processes[600] = {QStringLiteral("org.xterm"), {}, {}};
    test::FakeWindowSystem desktop;
    desktop.all[1] = {600, QStringLiteral("proj — shell"), false};
    WindowFocus focus{workspace, desktop, held, world.h.settings, world.h.time};
    int notFound = 0;
    const std::function<QString(const Session&)> reveal =
        revealWithNotice(focus, [&notFound] { ++notFound; });
    world.code->onFocus = [&reveal](const Session& s) { reveal(s); };

    ASSERT_TRUE(cat->onClick);
    cat->onClick();
    ASSERT_TRUE(cat->isGoingHome());
    ASSERT_TRUE(test::waitUntil([&held] { return held.asked(); }, 3000));
    const QPointF from = cat->position();
    const int puts = run.puts;
    run.run(world, 20);
    EXPECT_GT(run.puts, puts) << "no frame was put during the look";
    EXPECT_NE(cat->position(), from) << "the cat stood still during the look";
    EXPECT_TRUE(desktop.raised.empty()) << "the window came forward before it was found";

    held.release();
    EXPECT_TRUE(test::pumpUntil([&desktop] { return !desktop.raised.empty(); }));
    EXPECT_EQ(desktop.raised, std::vector<WindowSystem::Window>{1});
    EXPECT_EQ(notFound, 0);
    EXPECT_FALSE(held.askedOnMainThread()) << "the look held the main thread";
    EXPECT_EQ(held.gaveUp(), 0);
}

} // namespace
} // namespace purrlot
