/*
 * Builds a panel over throwaway settings and a fake window service, and reads back what it shows:
 * the alpha of its backdrop, the pixels it paints, its scroll offset and its place on screen.
 * Settings are written before a panel is built where its first reading of them is the matter.
 * Painting is checked by rendering into an image, while wheel and mouse input goes in as Qt events
 * made by hand. Tests that need a shown panel attach it to the controller, show it and then pump
 * the event loop before they measure.
 */
#include "app/board/PurrlotPanel.h"

#include "app/board/PurrlotWindowController.h"
#include "core/base/Settings.h"
#include "support/FakeServices.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

// The member order matters: the settings need the home's path and the controller needs the
// settings and the window service, so each is built after what it uses and destroyed before it.
struct Panel {
    test::TempHome home;
    Settings settings{home.paths().settingsFile()};
    test::FakeOwnWindow ownWindow;
    PurrlotWindowController controller{settings, ownWindow};

    // An invalid QVariant writes nothing, so the panel meets a missing key and falls back to its
    // default. The panel lives for this call alone, so what is read is the state its constructor
    // left.
    double alphaFor(const QVariant& stored)
    {
        if (stored.isValid())
            settings.setValue(QStringLiteral("backdropTransparency"), stored);
        PurrlotPanel panel(controller, settings, true);
        return panel.backdrop().alphaF();
    }
};

TEST(PurrlotPanel, TheBackdropFollowsTheStoredTransparencyWithinItsBounds)
{
    struct Case {
        QVariant stored;
        double alpha;
    };
    // Alpha is one less the transparency: 0.3 gives 0.7. A stored 1.0 would give 0 but stops at
    // 0.15, and -0.3 would give 1.3 but stops at 1. Text is not taken for a number, even "0.5",
    // and counts as solid.
    const Case cases[] = {
        {QVariant(), 1.0}, {0.3, 0.7}, {1.0, 0.15}, {-0.3, 1.0}, {QStringLiteral("0.5"), 1.0},
    };
    for (const Case& c : cases) {
        Panel p;
        EXPECT_NEAR(p.alphaFor(c.stored), c.alpha, 0.005) << c.stored.toString().toStdString();
    }
}

TEST(PurrlotPanel, AGivenTransparencyWinsAndFadesWhenAskedTo)
{
    Panel p;
    p.settings.setValue(QStringLiteral("backdropTransparency"), 0.8);
    PurrlotPanel panel(p.controller, p.settings, true);
    panel.applyTransparency(0.5, 0);
    EXPECT_NEAR(panel.backdrop().alphaF(), 0.5, 0.005);
    // A second argument of 0 took effect at once above; one above 0 starts a fade, so straight
    // after the call the alpha is still the old 0.5.
    panel.applyTransparency(0.0, 0.18);
    EXPECT_NEAR(panel.backdrop().alphaF(), 0.5, 0.005) << "a fade starts where it was";
    // Its end, however late a loaded machine lets the animation's last step come.
    EXPECT_TRUE(test::pumpUntil([&] { return std::abs(panel.backdrop().alphaF() - 1.0) < 0.005; }))
        << panel.backdrop().alphaF();
    // No value: the setting again, at once.
    panel.applyTransparency(std::nullopt, 0);
    // The stored 0.8 was not overwritten by the values given before, so the alpha returns to 1 -
    // 0.8 = 0.2.
    EXPECT_NEAR(panel.backdrop().alphaF(), 0.2, 0.005);
}

// 39 tiles in 5 columns at the largest scale: a grid of 1200 × 1453 on an 800 × 600 screen.
struct LargeBoard : Panel {
    PurrlotPanel panel{controller, settings, false};
    QWidget* grid = new QWidget;

    LargeBoard()
    {
        // At scale 2.2 a card is 228.8 × 171.6, with gaps of 8 and margins of 12. Five columns
        // take 1144 + 32 + 24 = 1200, and eight rows take 1372.8 + 56 + 24 = 1452.8, which becomes
        // 1453.
        controller.setScale(2.2);
        controller.setPreferredColumns(5);
        controller.setTileCount(39);
        controller.applyColumns();
        panel.setContent(grid);
        controller.attach(&panel);
        panel.show();
        test::pumpFor(50);
    }

    void wheel(QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The event goes to the QWindow, so Qt itself picks the widget under the point as it would
        // for real input. The pixel delta is empty, which leaves the angle to scroll by; 120 is
        // one notch.
        QWheelEvent event(QPointF(20, 20), panel.mapToGlobal(QPointF(20, 20)), QPoint(), angle,
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(panel.windowHandle(), &event);
    }
};

TEST(PurrlotPanel, ASeeThroughBackdropPaintedInAFramesFewRectsLooksAsPaintedWhole)
{
    Panel p;
    p.settings.setValue(QStringLiteral("backdropTransparency"), 0.3);
    PurrlotPanel panel(p.controller, p.settings, true);
    panel.resize(300, 200);
    const auto paint = [&](const QRegion& region) {
        // Starting transparent makes a pixel that was not painted read as 0. The flags leave out
        // child widgets, so the image holds the backdrop alone.
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        panel.render(&image, QPoint(), region, QWidget::DrawWindowBackground);
        return image;
    };
    const QImage whole = paint(QRegion(panel.rect()));
    ASSERT_EQ(whole.pixel(150, 100), qPremultiply(panel.backdrop().rgba()));
    ASSERT_EQ(qAlpha(whole.pixel(0, 0)), 0) << "the corners are round";

    // A stripe and dots in the middle, rects reaching into each rounded corner and along
    // each edge, and one across the whole panel.
    QRegion parts;
    for (const QRect& rect : {QRect(40, 30, 104, 4), QRect(50, 40, 22, 7), QRect(0, 0, 30, 9),
                              QRect(280, 190, 20, 10), QRect(5, 100, 20, 3),
                              QRect(290, 60, 10, 6), QRect(120, 195, 40, 5),
                              QRect(0, 150, 300, 2)})
        parts += rect;
    const QImage framed = paint(parts);
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            // Inside the region the partial paint must match the whole one bit for bit; outside it
            // the pixel must still be 0, so painting beyond the region counts as a difference too.
            const QRgb expected = parts.contains(QPoint(x, y)) ? whole.pixel(x, y) : 0;
            differing += framed.pixel(x, y) != expected;
        }
    EXPECT_EQ(differing, 0);
}

TEST(PurrlotPanel, AGridLargerThanTheScreenIsCutToItAndScrolledWithTheWheel)
{
    LargeBoard b;
    const QRect screen = b.panel.screen()->availableGeometry();
    ASSERT_EQ(b.controller.contentSize(), QSizeF(1200, 1453));
    EXPECT_EQ(b.panel.geometry(), screen) << "moved in, then cut to the screen";
    EXPECT_EQ(b.grid->geometry(), QRect(0, 0, 1200, 1453));

    b.wheel(QPoint(0, -120));
    EXPECT_EQ(b.panel.scrollOffset(), QPoint(0, 40));
    EXPECT_EQ(b.grid->pos(), QPoint(0, -40));
    // Forty more notches ask for 1600, but the grid can go up by 1453 - 600 = 853 on a screen 600
    // high. QRect::bottom() is the last row inside, hence the 1 taken from the height.
    for (int i = 0; i < 40; ++i)
        b.wheel(QPoint(0, -120));
    EXPECT_EQ(b.grid->geometry().bottom(), b.panel.height() - 1) << "no further than the end";
    b.wheel(QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_EQ(b.panel.scrollOffset().x(), 40) << "Shift scrolls across";
    // Upwards the offset stops at 0, and the sideways 40 stays, as the two axes scroll apart.
    for (int i = 0; i < 40; ++i)
        b.wheel(QPoint(0, 120));
    EXPECT_EQ(b.panel.scrollOffset(), QPoint(40, 0));

    // Smaller tiles: the grid fits again and nothing is left scrolled.
    b.controller.setScale(0.5);
    // At 0.5 the grid is 316 × 392, which fits on 800 × 600. The pump gives the new fit time to
    // land before the sizes are compared.
    test::pumpFor(50);
    EXPECT_EQ(b.panel.size(), b.controller.contentSize().toSize());
    EXPECT_EQ(b.panel.scrollOffset(), QPoint(0, 0));
    EXPECT_EQ(b.grid->pos(), QPoint(0, 0));
}

TEST(PurrlotPanel, ADragOnTheBackgroundEndsWithItsButton)
{
    Panel p;
    PurrlotPanel panel(p.controller, p.settings, false);
    panel.setContent(new QWidget);
    p.controller.attach(&panel);
    panel.show();
    test::pumpFor(50);
    const QPoint start = panel.pos();
    // The global position is reckoned from where the panel stands now, so `by` counts from its
    // current place, not from where the drag began. After a move by (30, 20), a release at {0, 0}
    // is a pointer that stayed on the same spot of the panel.
    auto send = [&panel](QEvent::Type type, QPoint by, Qt::MouseButton button,
                         Qt::MouseButtons held) {
        const QPointF local(10, 10);
        QMouseEvent event(type, local, panel.mapToGlobal(local) + by, button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &event);
    };
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {30, 20}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(panel.pos(), start + QPoint(30, 20));
    send(QEvent::MouseButtonRelease, {0, 0}, Qt::LeftButton, Qt::NoButton);
    const QPoint dropped = panel.pos();
    send(QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(panel.pos(), dropped) << "the board follows no pointer after the release";

    // A release that never came (a tap the window manager swallowed): the first motion without
    // the button ends the drag.
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {40, 0}, Qt::NoButton, Qt::NoButton);
    // A second motion without the button shows that the drag is over, not that one motion was
    // skipped.
    send(QEvent::MouseMove, {80, 0}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(panel.pos(), dropped);
    // A right press ends it too.
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonPress, {}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    // The left button is still held here, so it is the right press that ended the drag, not a
    // missing button.
    send(QEvent::MouseMove, {40, 0}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(panel.pos(), dropped);
}

} // namespace
} // namespace purrlot
