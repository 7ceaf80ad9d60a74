/*
 * Checks the conversion between Qt's screen coordinates, where y grows downwards, and a space
 * where y grows upwards from the bottom left corner of the first screen. A shared table of screen
 * layouts gives each rectangle in both forms, and the tests convert rectangles and points both
 * ways.
 */
#include "platform/x11/ScreenSpace.h"

#include <gtest/gtest.h>
#include <vector>

using namespace purrlot;

namespace {

// The two lists run in parallel: entry i of one is the same screen as entry i of the other.
struct Layout {
    const char* what;
    // Qt's geometries, the primary screen first, and the same screens with y up.
    std::vector<QRectF> qt;
    // With y up, a rectangle's y is its lower edge, although QRectF still calls that edge its top.
    std::vector<QRectF> up;
};

const std::vector<Layout>& layouts()
{
    // The new y is the first screen's bottom in Qt minus the rectangle's bottom in Qt. For the
    // screen to the left that is 1080 - (200 + 1024) = -144. The new x is the distance from the
    // first screen's left edge, as in 0 - 1920 = -1920 where the primary screen starts at 1920.
    static const std::vector<Layout> all = {
        {"one screen", {QRectF(0, 0, 1920, 1080)}, {QRectF(0, 0, 1920, 1080)}},
        {"a screen to the left, lower down",
         {QRectF(0, 0, 1920, 1080), QRectF(-1280, 200, 1280, 1024)},
         {QRectF(0, 0, 1920, 1080), QRectF(-1280, -144, 1280, 1024)}},
        {"a screen above and one below",
         {QRectF(0, 0, 1920, 1080), QRectF(0, -1440, 2560, 1440), QRectF(320, 1080, 1280, 800)},
         {QRectF(0, 0, 1920, 1080), QRectF(0, 1080, 2560, 1440), QRectF(320, -800, 1280, 800)}},
        {"the primary screen right of the origin",
         {QRectF(1920, 0, 2560, 1440), QRectF(0, 360, 1920, 1080)},
         {QRectF(0, 0, 2560, 1440), QRectF(-1920, 0, 1920, 1080)}},
        {"the primary screen at negative coordinates",
         {QRectF(-1920, -1080, 1920, 1080), QRectF(0, 0, 1280, 1024)},
         {QRectF(0, 0, 1920, 1080), QRectF(1920, -1024, 1280, 1024)}},
    };
    return all;
}

} // namespace

TEST(ScreenSpace, ScreensKeepTheirPlacesWithTheFirstAtTheOrigin)
{
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.what);
        const ScreenSpace space(layout.qt.front());
        for (std::size_t i = 0; i < layout.qt.size(); ++i) {
            EXPECT_EQ(space.fromQt(layout.qt[i]), layout.up[i]) << i;
            EXPECT_EQ(space.toQt(layout.up[i]), layout.qt[i]) << i;
        }
    }
}

TEST(ScreenSpace, PointsTurnOverTheFirstScreensBottomEdge)
{
    const ScreenSpace space(QRectF(-1920, -1080, 1920, 1080));
    struct Row {
        const char* what;
        QPointF qt;
        QPointF up;
    };
    // The first screen's bottom lies at y 0 in Qt and its left edge at x -1920, so (100, 10)
    // becomes (100 + 1920, 0 - 10) = (2020, -10).
    const Row rows[] = {
        {"top left of the first screen", {-1920, -1080}, {0, 1080}},
        {"its bottom left", {-1920, 0}, {0, 0}},
        {"its middle", {-960, -540}, {960, 540}},
        {"on the screen right of it, near its top", {100, 10}, {2020, -10}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(space.fromQt(r.qt), r.up) << r.what;
        EXPECT_EQ(space.toQt(r.up), r.qt) << r.what;
    }
}

TEST(ScreenSpace, APointStaysOnItsScreen)
{
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.what);
        const ScreenSpace space(layout.qt.front());
        for (std::size_t i = 0; i < layout.qt.size(); ++i) {
            // A point a quarter in from each screen's top left is in that screen alone.
            const QRectF& qt = layout.qt[i];
            // Kept off the edges because QRectF::contains counts them as inside, and a point on an
            // edge shared by two screens would be in both.
            const QPointF point = qt.topLeft() + QPointF(qt.width() / 4, qt.height() / 4);
            const QPointF up = space.fromQt(point);
            for (std::size_t j = 0; j < layout.up.size(); ++j)
                EXPECT_EQ(layout.up[j].contains(up), i == j) << i << " in " << j;
            // Higher on the screen in Qt is higher here too.
            EXPECT_GT(up.y(), space.fromQt(point + QPointF(0, 1)).y());
        }
    }
}
