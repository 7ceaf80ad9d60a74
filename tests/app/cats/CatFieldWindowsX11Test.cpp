#include "app/cats/CatFieldPanel.h"
#include "app/cats/CatFieldWindows.h"
#include "app/cats/CatLayerRig.h"
#include "app/cats/CatPictures.h"
#include "core/base/Settings.h"
#include "core/cats/Cat.h"
#include "core/cats/CatClickModifier.h"
#include "platform/x11/X11OwnWindow.h"
#include "platform/x11/X11PointerWatch.h"
#include "platform/x11/X11Window.h"
#include "support/FakeCatHerd.h"
#include "support/TempHome.h"
#include "support/XCursorImage.h"
#include "support/XDesktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include "support/XStacking.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <xcb/shape.h>
#include <xcb/xcb.h>

// Real cat windows on the test's X server under openbox, with real cats and rigs, driven with
// xdotool as a user's pointer and keys would.
namespace purrlot {
namespace {

using test::pumpFor;
using test::pumpUntil;
using test::run;

void xdotool(const QStringList& arguments)
{
    run(QStringLiteral("xdotool"), arguments);
}

// The window's shape as the X server holds it, in the window's pixels.
QRegion shapeOnServer(const QWindow* window)
{
    xcb_connection_t* c = X11Window::connection();
    xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, xcb_window_t(window->winId()), XCB_SHAPE_SK_BOUNDING),
        nullptr);
    QRegion shape;
    if (!reply)
        return shape;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        shape += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    std::free(reply);
    return shape;
}

// xdotool's move is a warp, which no device reports; the last point comes as a relative move,
// as a mouse's would.
void pointerTo(QPoint at)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x() - 1), QString::number(at.y())});
    xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("1"), QStringLiteral("0")});
}

// A window of another program's kind, below the cats, that counts the clicks it gets.
class LowerWindow final : public QWidget {
public:
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

// Another program's override-redirect pop-up (a menu, a tooltip, a notification), on its own
// connection to the X server; it counts the presses it gets.
class OtherProgramsPopup {
public:
    explicit OtherProgramsPopup(QRect frame) : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(m_display, DefaultScreen(m_display));
        attributes.event_mask = ButtonPressMask;
        m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), frame.x(), frame.y(),
                                 unsigned(frame.width()), unsigned(frame.height()), 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
    }
    ~OtherProgramsPopup()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool ok() const { return m_display && m_window; }

    // Whether the window stands above ours in the root window's stacking order.
    bool isAbove(WId ours) const { return test::standsAbove(WId(m_window), ours); }
    int presses()
    {
        XEvent event;
        while (XCheckWindowEvent(m_display, m_window, ButtonPressMask, &event))
            ++m_presses;
        return m_presses;
    }

private:
    Display* m_display;
    Window m_window = 0;
    int m_presses = 0;
};

class CatFieldWindowsOnX : public test::OpenboxSuite {
protected:
    test::TempHome home;
    Settings settings{home.paths().settingsFile()};
    X11PointerWatch pointer;
    X11OwnWindow ownWindow;
    test::FakeCatHerd herd;
    CatPictures pictures{1};
    QElapsedTimer clock;
    // While set, the clock stands there: a test steps an animation through itself and sees
    // each of its steps, however seldom a busy machine lets it look.
    std::optional<double> heldAt;
    // The one screen of the test's X server, shown to the windows as two side by side.
    std::vector<QRect> screens{QRect(0, 0, 960, 1080), QRect(960, 0, 960, 1080)};
    std::unique_ptr<CatFieldWindows> fields;
    // Our windows that stand above the cats, as the search panel does.
    std::vector<QWindow*> above;

    void SetUp() override
    {
        test::OpenboxSuite::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        clock.start();
        CatFieldWindows::Services s;
        s.herd = &herd;
        s.pointer = &pointer;
        s.ownWindow = &ownWindow;
        s.settings = &settings;
        s.now = [this] { return now(); };
        s.screens = [this] { return screens; };
        s.above = [this] { return above; };
        fields = std::make_unique<CatFieldWindows>(s);
        pointerTo({1900, 20});
    }

    void TearDown() override
    {
        herd.cats.clear();
        fields.reset();
        pumpFor(50);
    }

    double now() const { return heldAt ? *heldAt : clock.elapsed() / 1000.0; }

    // Moves the held clock on through `seconds` a frame of 10 ms at a time, has `panel` draw
    // each frame, and calls `look` after each.
    void stepThrough(double seconds, CatFieldPanel& panel, const std::function<void()>& look)
    {
        const double from = *heldAt;
        for (int frame = 1; frame * 0.01 < seconds; ++frame) {
            heldAt = from + frame * 0.01;
            QCoreApplication::processEvents();
            panel.frame();
            look();
        }
    }

    // A sitting cat at a point of Qt's coordinates, shown by a real rig.
    Cat& cat(const QString& id, QPoint at)
    {
        Cat::Services s;
        s.fields = fields.get();
        s.mediaTime = [this] { return now(); };
        s.reduceMotion = [] { return true; };
        const QPointF point(at.x(), 1080 - at.y());
        auto made = std::make_unique<Cat>(
            s, id, CatCoat::coat(CatCoat::fingerprint(id)), CustomName{id, QString()},
            TriageState::blocked, Date{0}, CatSize::medium,
            QRectF(point - QPointF(10, 10), QSizeF(20, 20)), std::nullopt);
        CatLayerRig::Services r;
        r.now = [this] { return now(); };
        r.reduceMotion = [] { return true; };
        r.backing = 1;
        r.pictures = &pictures;
        made->setRig(std::make_unique<CatLayerRig>(made.get(), r));
        made->place();
        made->rig()->refresh();
        herd.cats.push_back(std::move(made));
        fields->updateClicks(fields->pointerPoint());
        return *herd.cats.back();
    }

    // Clicks the cat of `clickedCat` took.
    int clicked = 0;

    // A sitting cat that counts its clicks in `clicked`; a point on its body.
    QPoint clickedCat()
    {
        Cat& a = cat(QStringLiteral("a"), {300, 600});
        a.onClick = [this] { ++clicked; };
        return onCat(a);
    }

    // A point of Qt's coordinates on the cat's drawn body.
    QPoint onCat(const Cat& cat) const
    {
        const auto* rig = static_cast<const CatLayerRig*>(cat.rig());
        const QRectF drawn = rig->timeline().drawnRect(now());
        // The middle of the widest row of whole points on the cat, well inside its outline.
        QPoint best;
        int widest = 0;
        for (int y = int(drawn.top()); y < int(drawn.bottom()); y += 2) {
            int first = -1;
            int last = -1;
            for (int x = int(drawn.left()); x < int(drawn.right()); ++x) {
                if (rig->contains(QPointF(x, y), false)) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
            if (first >= 0 && last - first > widest) {
                widest = last - first;
                best = QPoint((first + last) / 2, 1080 - y);
            }
        }
        return best;
    }

    // The X server's windows of ours that are mapped and cover a screen half.
    static int mappedHalves()
    {
        const QString tree =
            run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
        return int(tree.count(QStringLiteral("960x1080+")));
    }
};

TEST_F(CatFieldWindowsOnX, OneWindowPerScreenUntilTheDelayAfterTheLastCat)
{
    cat(QStringLiteral("a"), {300, 600});
    cat(QStringLiteral("b"), {1400, 600});
    ASSERT_EQ(fields->panels().size(), 2u);
    EXPECT_TRUE(pumpUntil([] { return mappedHalves() == 2; }));
    for (const auto& panel : fields->panels()) {
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(panel->testAttribute(Qt::WA_X11DoNotAcceptFocus));
    }

    // A cat that comes out within the delay keeps them.
    herd.cats.clear();
    fields->closeAll();
    pumpFor(200);
    cat(QStringLiteral("c"), {300, 600});
    pumpFor(800);
    EXPECT_EQ(fields->panels().size(), 2u);

    herd.cats.clear();
    QElapsedTimer closing;
    closing.start();
    fields->closeAll();
    pumpUntil([&] { return fields->panels().empty(); }, 3000);
    EXPECT_TRUE(fields->panels().empty());
    EXPECT_GE(closing.elapsed(), 595);
    EXPECT_TRUE(pumpUntil([] { return mappedHalves() == 0; }));
}

TEST_F(CatFieldWindowsOnX, AClickOnACatIsTheCatsAndOneBesideItReachesTheWindowBelow)
{
    LowerWindow below;
    below.setGeometry(100, 400, 400, 400);
    below.show();
    ASSERT_TRUE(pumpUntil([&] { return below.isVisible(); }));
    pumpFor(300);
    const QPoint body = clickedCat();
    ASSERT_FALSE(body.isNull());

    // Beside the cat, in the window below.
    pointerTo({150, 450});
    pumpFor(200);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(pumpUntil([&] { return below.clicks == 1; }));
    EXPECT_EQ(clicked, 0);

    // On the cat: the pointer's move makes the window clickable there.
    pointerTo(body);
    EXPECT_TRUE(pumpUntil([&] { return fields->panels().front()->isClickable(); }));
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(pumpUntil([&] { return clicked == 1; }));
    EXPECT_EQ(below.clicks, 1);

    // Away again: click-through.
    pointerTo({150, 450});
    EXPECT_TRUE(pumpUntil([&] { return !fields->panels().front()->isClickable(); }));
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(pumpUntil([&] { return below.clicks == 2; }));
}

TEST_F(CatFieldWindowsOnX, AltOverACatShowsTheSnoozeCursorAndSuperClickOpensItsMenu)
{
    CatClickModifiers::set(CatClickModifier::option, CatClickAction::snooze5, settings);
    Cat& a = cat(QStringLiteral("a"), {300, 600});
    const QPoint body = onCat(a);
    ASSERT_FALSE(body.isNull());
    pointerTo(body);
    ASSERT_TRUE(pumpUntil([&] { return fields->panels().front()->isClickable(); }));
    pumpFor(100);
    EXPECT_FALSE(fields->cursorShown());
    EXPECT_NE(test::cursorSize(), QSize(25, 26));

    // Alt pressed while the pointer rests: the raw key event brings the change.
    xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
    EXPECT_TRUE(pumpUntil([&] { return fields->cursorShown() == CatClickAction::snooze5; }));
    EXPECT_TRUE(pumpUntil([] { return test::cursorSize() == QSize(25, 26); })) << "the alarm clock";
    xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
    EXPECT_TRUE(pumpUntil([&] { return !fields->cursorShown(); }));
    EXPECT_TRUE(pumpUntil([] { return test::cursorSize() != QSize(25, 26); }));

    // Super (the Mac's control) and a click: the cat's menu.
    xdotool({QStringLiteral("keydown"), QStringLiteral("super")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    xdotool({QStringLiteral("keyup"), QStringLiteral("super")});
    ASSERT_TRUE(pumpUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Open Session"));
    EXPECT_EQ(fields->menusOpen(), 1);
    EXPECT_TRUE(herd.asked.isEmpty()) << "the click itself does nothing else";
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(pumpUntil([] { return !QApplication::activePopupWidget(); }));
    EXPECT_EQ(fields->menusOpen(), 0);
}

// The cats stay below menus and pop-ups: a cat under another program's pop-up is not raised
// over it when the pointer comes to it, shows no action and takes no click, and a cat window
// made while a pop-up shows goes under it.
TEST_F(CatFieldWindowsOnX, NoCatWindowRisesAboveAnotherProgramsPopup)
{
    CatClickModifiers::set(CatClickModifier::option, CatClickAction::snooze5, settings);
    const QPoint body = clickedCat();
    ASSERT_FALSE(body.isNull());
    ASSERT_TRUE(pumpUntil([] { return mappedHalves() == 1; }));
    OtherProgramsPopup popup(QRect(body - QPoint(60, 60), QSize(120, 120)));
    ASSERT_TRUE(popup.ok());
    const WId left = fields->panels().front()->winId();
    ASSERT_TRUE(pumpUntil([&] { return popup.isAbove(left); }));

    pointerTo(body);
    ASSERT_TRUE(pumpUntil([&] { return fields->panels().front()->isClickable(); }));
    pumpFor(200);
    EXPECT_TRUE(popup.isAbove(left));
    xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
    pumpFor(300);
    EXPECT_FALSE(fields->cursorShown());
    xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(pumpUntil([&] { return popup.presses() == 1; }));
    EXPECT_EQ(clicked, 0);

    // A cat that comes out on the other screen while a pop-up shows there.
    OtherProgramsPopup second(QRect(1300, 400, 200, 200));
    ASSERT_TRUE(second.ok());
    pumpFor(100);
    cat(QStringLiteral("b"), {1400, 600});
    ASSERT_EQ(fields->panels().size(), 2u);
    const WId right = fields->panels().back()->winId();
    ASSERT_TRUE(pumpUntil([] { return mappedHalves() == 2; }));
    pumpFor(200);
    EXPECT_TRUE(second.isAbove(right));
    EXPECT_TRUE(popup.isAbove(left));
}

// A window of ours that stands above the cats (the search panel) stays above them: when it is
// shown over a seated cat, and when the pointer then comes to the cat, and it takes the click.
TEST_F(CatFieldWindowsOnX, OurWindowsAboveTheCatsStayAboveThem)
{
    const QPoint body = clickedCat();
    ASSERT_FALSE(body.isNull());
    ASSERT_TRUE(pumpUntil([] { return mappedHalves() == 1; }));
    const WId left = fields->panels().front()->winId();

    LowerWindow panel;
    panel.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel.setGeometry(QRect(body - QPoint(100, 100), QSize(200, 200)));
    panel.show();
    ASSERT_TRUE(pumpUntil([&] { return panel.windowHandle()->isExposed(); }));
    pumpFor(200);
    ASSERT_TRUE(test::standsAbove(left, panel.winId())) << "unmanaged, the cats start above it";
    above = {panel.windowHandle()};
    fields->restack();
    EXPECT_TRUE(pumpUntil([&] { return test::standsAbove(panel.winId(), left); }));

    pointerTo(body);
    pumpFor(400);
    EXPECT_TRUE(test::standsAbove(panel.winId(), left));
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(pumpUntil([&] { return panel.clicks == 1; }));
    EXPECT_EQ(clicked, 0);
}

// What the screen shows of the cats is what their pictures paint: as they sit, move and sleep,
// and where another program's window came over them and went, which the X server puts back by
// itself.
TEST_F(CatFieldWindowsOnX, TheScreenShowsTheCatsAsPaintedAndGetsThemBackWhenUncovered)
{
    Cat& a = cat(QStringLiteral("a"), {300, 600});
    cat(QStringLiteral("b"), {500, 700});
    ASSERT_TRUE(pumpUntil([] { return mappedHalves() == 1; }));
    CatFieldPanel& panel = *fields->panels().front();
    const auto same = [&](const char* when) {
        panel.frame();
        pumpFor(150);
        const QImage painted =
            panel.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QRegion cut = shapeOnServer(panel.windowHandle());
        const QRect area = cut.boundingRect();
        ASSERT_FALSE(area.isEmpty()) << when;
        Display* display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        const QPoint at = panel.geometry().topLeft() + area.topLeft();
        XImage* screen =
            XGetImage(display, DefaultRootWindow(display), at.x(), at.y(), unsigned(area.width()),
                      unsigned(area.height()), AllPlanes, ZPixmap);
        ASSERT_TRUE(screen);
        int inside = 0;
        int differ = 0;
        for (const QRect& rect : cut) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    ++inside;
                    const unsigned long shown =
                        XGetPixel(screen, x - area.x(), y - area.y()) & 0xffffff;
                    differ += shown != (line[x] & 0xffffff);
                }
            }
        }
        XDestroyImage(screen);
        XCloseDisplay(display);
        EXPECT_GT(inside, 500) << when;
        EXPECT_EQ(differ, 0) << when;
    };
    same("sitting");

    {
        const QRect over = shapeOnServer(panel.windowHandle())
                               .boundingRect()
                               .translated(panel.geometry().topLeft());
        OtherProgramsPopup popup(over.adjusted(-10, -10, 10, 10));
        ASSERT_TRUE(popup.ok());
        pumpFor(200);
    }
    pumpFor(200);
    same("after a pop-up over them went");

    a.setPosition(a.position() + QPointF(70, 20));
    a.place();
    a.rig()->refresh();
    same("after a move");

    a.advance(0.1, 1000);
    a.rig()->refresh();
    ASSERT_EQ(a.pose(), CatPose::sleeping);
    pumpFor(700); // the letters fade in
    for (int step = 0; step < 3; ++step) {
        a.advance(0.6, 1000);
        a.rig()->refresh();
        same("the letters stepped");
    }
}

// Without a compositor the window is cut to its pixels' shape. A cat's fade, in and out,
// shows all along as a share of the cat's own pixels that follows its opacity: neither cut
// away at half nor darkened.
TEST_F(CatFieldWindowsOnX, WithoutACompositorAFadeShowsEachOfItsSteps)
{
    ASSERT_FALSE(ownWindow.hasCompositor());
    using Layer = CatRigTimeline::Layer;
    struct Sample {
        double opacity;
        int area;
    };
    // The share of the cat's full shape that shows while its opacity runs through a fade.
    const auto watchFade = [&](const CatLayerRig& rig, CatFieldPanel& panel, int full) {
        std::vector<Sample> samples;
        stepThrough(0.8, panel, [&] {
            // What the window shows was painted at the frame just drawn, at the held time.
            const int area = [&] {
                int n = 0;
                for (const QRect& r : shapeOnServer(panel.windowHandle()))
                    n += r.width() * r.height();
                return n;
            }();
            samples.push_back({rig.timeline().opacity(Layer::root, now()), area});
        });
        int between = 0;
        for (const Sample& sample : samples) {
            // The lower half of the fade, where a cut at half showed nothing.
            if (sample.opacity > 0.08 && sample.opacity < 0.42 && sample.area > full / 20 &&
                sample.area < full * 6 / 10)
                ++between;
        }
        return between;
    };

    Cat& a = cat(QStringLiteral("a"), {300, 600});
    ASSERT_TRUE(pumpUntil([] { return mappedHalves() == 1; }));
    CatFieldPanel& panel = *fields->panels().front();
    auto* rig = static_cast<CatLayerRig*>(a.rig());
    pumpFor(300);
    panel.frame();
    pumpFor(100);
    const QRegion whole = shapeOnServer(panel.windowHandle());
    int full = 0;
    for (const QRect& r : whole)
        full += r.width() * r.height();
    ASSERT_GT(full, 2000);
    // What the screen shows of the cat before the fade.
    const QRect area = whole.boundingRect();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const QPoint at = panel.geometry().topLeft() + area.topLeft();
    const auto screenNow = [&] {
        return XGetImage(display, DefaultRootWindow(display), at.x(), at.y(),
                         unsigned(area.width()), unsigned(area.height()), AllPlanes, ZPixmap);
    };
    XImage* before = screenNow();
    ASSERT_TRUE(before);

    // Going: the fade-out's steps show until its end.
    heldAt = now();
    rig->disappear();
    int between = 0;
    int own = 0;
    int shown = 0;
    stepThrough(0.8, panel, [&] {
        const double opacity = rig->timeline().opacity(Layer::root, now());
        const QRegion cut = shapeOnServer(panel.windowHandle());
        int n = 0;
        for (const QRect& r : cut)
            n += r.width() * r.height();
        if (opacity > 0.08 && opacity < 0.42 && n > full / 20 && n < full * 6 / 10) {
            ++between;
            // The pixels that show are the cat's own, as before the fade.
            XImage* during = screenNow();
            ASSERT_TRUE(during);
            for (const QRect& r : cut.translated(-area.topLeft())) {
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    for (int x = r.left(); x <= r.right(); ++x) {
                        ++shown;
                        own += XGetPixel(during, x, y) == XGetPixel(before, x, y);
                    }
                }
            }
            XDestroyImage(during);
        }
    });
    XDestroyImage(before);
    XCloseDisplay(display);
    EXPECT_GE(between, 2) << "the lower half of the fade-out showed";
    EXPECT_GT(own, shown * 9 / 10) << own << " of " << shown << " pixels the cat's own";
    EXPECT_TRUE(pumpUntil([&] { return shapeOnServer(panel.windowHandle()).isEmpty(); }))
        << "gone at the end";

    // Coming: a new cat shows from the first steps of its fade-in.
    Cat& b = cat(QStringLiteral("b"), {300, 600});
    auto* second = static_cast<CatLayerRig*>(b.rig());
    second->appear();
    EXPECT_GE(watchFade(*second, panel, full), 2) << "the first half of the fade-in showed";
}

TEST_F(CatFieldWindowsOnX, RemovingAScreenRemakesTheWindowsAndPlacesTheCatsAgain)
{
    Cat& a = cat(QStringLiteral("a"), {300, 600});
    Cat& b = cat(QStringLiteral("b"), {1400, 600});
    ASSERT_TRUE(pumpUntil([] { return mappedHalves() == 2; }));
    screens = {QRect(0, 0, 960, 1080)};
    fields->screensChanged();
    ASSERT_EQ(fields->panels().size(), 1u);
    const auto* rig = static_cast<const CatLayerRig*>(a.rig());
    EXPECT_EQ(rig->field(), static_cast<CatField*>(fields->panels().front().get()));
    EXPECT_EQ(a.field().get(), rig->field());
    EXPECT_EQ(b.field(), nullptr);
    EXPECT_TRUE(pumpUntil([] { return mappedHalves() == 1; }));
    // The cat shows on the new window where it sat.
    const QPoint body = onCat(a);
    ASSERT_FALSE(body.isNull());
    pointerTo(body);
    EXPECT_TRUE(pumpUntil([&] { return fields->panels().front()->isClickable(); }));
}

} // namespace
} // namespace purrlot
