#include "app/cats/CatSprites.h"

#include "support/CatSpriteKeys.h"

#include <gtest/gtest.h>

using namespace purrlot;
using test::accent;
using test::coat;
using test::keyOf;

TEST(CatSprites, ASpriteIsTheCanvasPaddedAtTheGivenScale)
{
    struct Row {
        qreal scale;
        QSize pixels;
    };
    for (const Row& row :
         {Row{1, {108, 90}}, Row{2, {216, 180}}, Row{2.7, {292, 243}}, Row{0.75, {81, 68}}}) {
        const QImage sprite = CatSprites::render(keyOf(CatPose::sitting), coat, accent, row.scale);
        EXPECT_EQ(sprite.size(), row.pixels) << row.scale;
        EXPECT_DOUBLE_EQ(sprite.devicePixelRatio(), row.scale);
    }
}

TEST(CatSprites, TheScaleIsTheLargestScreenTimesTheCatSize)
{
    EXPECT_DOUBLE_EQ(CatSprites::renderScale({1, 2}, CatSize::large), 2.7);
    EXPECT_DOUBLE_EQ(CatSprites::renderScale({2, 1}, CatSize::small), 1.5);
    EXPECT_DOUBLE_EQ(CatSprites::renderScale({1}, CatSize::medium), 1);
    // Without a screen the sprites are drawn for a 2x display.
    EXPECT_DOUBLE_EQ(CatSprites::renderScale({}, CatSize::medium), 2);
}

TEST(CatSprites, TheSpriteHasASoftShadowUnderTheCat)
{
    const QImage sprite = CatSprites::render(keyOf(CatPose::sitting), coat, accent, 2);
    // Below the cat's lowest point (the tail at about y 63 of the canvas, 75 of the sprite)
    // only the shadow, dropped 2 points and blurred, shows: black and faint.
    const QColor under = sprite.pixelColor(2 * 45, 2 * 78);
    EXPECT_GT(under.alpha(), 0);
    EXPECT_LT(under.alpha(), 80);
    EXPECT_EQ(under.red(), 0);
    EXPECT_EQ(sprite.pixelColor(0, 0).alpha(), 0);
}
