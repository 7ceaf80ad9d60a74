#include "core/board/TileAway.h"

#include "core/board/TimingCurve.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(TileAway, FadesAndShrinksWhileItsCatIsOutAndComesBackWhenItIsHome)
{
    TileAway tile;
    EXPECT_EQ(tile.opacity(10), 1);
    EXPECT_EQ(tile.scale(10), 1);
    EXPECT_FALSE(tile.isMoving(10));

    tile.set(true, 10);
    EXPECT_EQ(tile.opacity(10), 1);
    EXPECT_TRUE(tile.isMoving(10.1));
    // Eased in and out: slow at first, halfway at half the time.
    EXPECT_GT(tile.opacity(10.035), 0.95);
    EXPECT_NEAR(tile.opacity(10.175), 0.5, 1e-6);
    EXPECT_NEAR(tile.scale(10.175), 0.925, 1e-6);
    EXPECT_EQ(tile.opacity(10.35), 0);
    EXPECT_DOUBLE_EQ(tile.scale(10.35), 0.85);
    EXPECT_FALSE(tile.isMoving(10.35));
    EXPECT_EQ(tile.opacity(60), 0);

    // The same news twice changes nothing.
    tile.set(true, 60);
    EXPECT_FALSE(tile.isMoving(60.1));

    tile.set(false, 60);
    EXPECT_EQ(tile.opacity(60), 0);
    EXPECT_NEAR(tile.opacity(60.175), 0.5, 1e-6);
    EXPECT_EQ(tile.opacity(60.35), 1);
    EXPECT_EQ(tile.scale(60.35), 1);

    // A cat called back halfway out: the tile turns back from where it is.
    tile.set(true, 100);
    tile.set(false, 100.1);
    const double at = TimingCurve::easeInEaseOut().value(0.1 / 0.35);
    EXPECT_NEAR(tile.opacity(100.1), 1 - at, 1e-9);
    EXPECT_EQ(tile.opacity(100.2), 1);
    EXPECT_FALSE(tile.isMoving(100.2));
}
