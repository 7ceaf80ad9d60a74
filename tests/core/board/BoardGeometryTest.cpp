/*
 * Checks how a board derives columns, rows and scale from its tile count, the stored preferences,
 * the screen width and the user's drags. Each test starts from with(), then drives setters, nudges
 * or drags and reads the derived values back. The expected sizes follow one sum: margins of 24 in
 * all, tiles of 104 by 78 times the scale, and gaps of 8 that do not scale.
 */
#include "core/board/BoardGeometry.h"

#include <gtest/gtest.h>
#include <limits>

using namespace purrlot;

namespace {

BoardGeometry with(qint64 tiles, qint64 preferred = 5, bool singleRow = false)
{
    BoardGeometry geometry;
    // At scale 1.0 this width holds 12 columns: 24 + 12 × 104 + 11 × 8 = 1360, while a thirteenth
    // would need 1472.
    geometry.setScreenWidth(1440.0);
    geometry.setPreferredColumns(preferred);
    geometry.setSingleRow(singleRow);
    geometry.setTileCount(tiles);
    return geometry;
}

} // namespace

TEST(BoardGeometry, ColumnsFollowTheSlotsUpToThePreferredCount)
{
    BoardGeometry geometry = with(3);
    EXPECT_EQ(geometry.columns(), 3);
    EXPECT_EQ(geometry.rows(), 1);
    geometry.setTileCount(5);
    EXPECT_EQ(geometry.columns(), 5);
    EXPECT_EQ(geometry.rows(), 1);
    geometry.setTileCount(6);
    EXPECT_EQ(geometry.columns(), 5);
    EXPECT_EQ(geometry.rows(), 2);
    geometry.setTileCount(7);
    // Two rows of five columns: 24 + 5 × 104 + 4 × 8 = 576 wide and 24 + 2 × 78 + 8 = 188 high.
    EXPECT_EQ(geometry.contentSize(), QSizeF(576, 188));

    // No slots: one row, and the columns stay as they were.
    geometry.setTileCount(0);
    EXPECT_EQ(geometry.columns(), 5);
    EXPECT_EQ(geometry.rows(), 1);
}

TEST(BoardGeometry, SingleRowTakesAsManyColumnsAsTheScreenAllows)
{
    BoardGeometry geometry = with(20, 5, true);
    EXPECT_EQ(geometry.columns(), 12);
    EXPECT_EQ(geometry.rows(), 2);
    // A smaller scale fits more.
    geometry.setScale(0.5);
    // Tiles are now 52 wide, so 20 columns need 24 + 1040 + 152 = 1216 points and the tile count
    // is the limit.
    EXPECT_EQ(geometry.columns(), 20);
    EXPECT_EQ(geometry.rows(), 1);
    // Without single-row mode a scale change leaves the columns alone.
    BoardGeometry plain = with(20);
    plain.setScale(0.5);
    EXPECT_EQ(plain.columns(), 5);
}

TEST(BoardGeometry, NudgingColumnsSwitchesSingleRowAtTheSlotCount)
{
    BoardGeometry more = with(5, 4);
    more.nudgeColumns(1);
    EXPECT_TRUE(more.singleRow());
    EXPECT_EQ(more.preferredColumns(), 5);
    EXPECT_EQ(more.columns(), 5);

    BoardGeometry fewer = with(6, 5, true);
    // Six columns are shown although five are preferred. The nudge counts from the six shown, so
    // it gives 5 rather than 4, and falling below the slot count ends single-row mode.
    fewer.nudgeColumns(-1);
    EXPECT_FALSE(fewer.singleRow());
    EXPECT_EQ(fewer.preferredColumns(), 5);
    EXPECT_EQ(fewer.columns(), 5);

    // Never below one column.
    BoardGeometry one = with(4, 1);
    one.nudgeColumns(-1);
    EXPECT_EQ(one.preferredColumns(), 1);
    EXPECT_EQ(one.columns(), 1);

    // Nothing without slots; a hand-edited huge count does not overflow.
    BoardGeometry empty = with(0, 3);
    empty.nudgeColumns(1);
    EXPECT_EQ(empty.preferredColumns(), 3);
    BoardGeometry huge = with(4, std::numeric_limits<qint64>::max());
    // Counting from the four columns shown avoids adding to the largest integer; the result is
    // then held to the four slots.
    huge.nudgeColumns(1);
    EXPECT_TRUE(huge.singleRow());
    EXPECT_EQ(huge.preferredColumns(), 4);
}

TEST(BoardGeometry, AdjustingTheScaleStaysWithinBounds)
{
    BoardGeometry geometry = with(3);
    geometry.setScale(2.0);
    geometry.adjustScale(1.15);
    EXPECT_DOUBLE_EQ(geometry.scale(), 2.2);
    geometry.setScale(0.2);
    geometry.adjustScale(0.75);
    EXPECT_DOUBLE_EQ(geometry.scale(), 0.2);
    geometry.setScale(1.0);
    // A factor that is not a number must leave the scale as it was, since clamping alone cannot be
    // relied on to remove a NaN.
    geometry.adjustScale(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(geometry.scale(), 1.0);
}

TEST(BoardGeometry, DraggingTheEdgeChangesColumnsOneStepAtATime)
{
    BoardGeometry geometry = with(8, 3);
    EXPECT_FALSE(geometry.isResizing());
    // Before the drag begins a movement does nothing.
    geometry.dragHandle(BoardGeometry::Handle::columns, {300, 0});
    EXPECT_EQ(geometry.columns(), 3);

    geometry.beginHandleDragIfNeeded();
    EXPECT_TRUE(geometry.isResizing());
    // Three columns are 352 wide; 112 more makes 464, which is exactly four.
    geometry.dragHandle(BoardGeometry::Handle::columns, {112, 0});
    EXPECT_EQ(geometry.columns(), 4);
    EXPECT_EQ(geometry.preferredColumns(), 4);
    // A second begin while dragging keeps the start.
    geometry.beginHandleDragIfNeeded();
    // Movements are measured from the start of the drag. Had the second begin taken a new start at
    // four columns, no movement would give 4 here.
    geometry.dragHandle(BoardGeometry::Handle::columns, {0, 0});
    EXPECT_EQ(geometry.columns(), 3);
    // Reaching the slot count turns single-row mode on.
    geometry.dragHandle(BoardGeometry::Handle::columns, {5 * 112, 0});
    EXPECT_TRUE(geometry.singleRow());
    EXPECT_EQ(geometry.preferredColumns(), 8);
    EXPECT_EQ(geometry.columns(), 8);
    geometry.endHandleDrag();
    EXPECT_FALSE(geometry.isResizing());
}

TEST(BoardGeometry, DraggingTheCornerScalesByTheMainDirection)
{
    BoardGeometry geometry = with(5);
    geometry.beginHandleDragIfNeeded(); // 576 × 102
    geometry.dragHandle(BoardGeometry::Handle::scale, {124, 0});
    EXPECT_NEAR(geometry.scale(), 644.0 / 520, 1e-12);
    // The height moved further, so it decides: (102 + 78 - 24) / 78 = 2.0, still counted from the
    // starting size and not from the previous step.
    geometry.dragHandle(BoardGeometry::Handle::scale, {10, 78});
    EXPECT_NEAR(geometry.scale(), 2.0, 1e-12);
    geometry.dragHandle(BoardGeometry::Handle::scale, {-2000, -1000});
    EXPECT_EQ(geometry.scale(), 0.2);
    geometry.dragHandle(BoardGeometry::Handle::scale, {3000, 3000});
    EXPECT_EQ(geometry.scale(), 2.2);
}

TEST(BoardGeometry, StoredSettingsAreAdoptedWithAtLeastOneColumn)
{
    BoardGeometry geometry = with(4);
    geometry.adoptSettings(1.5, 0, false);
    EXPECT_EQ(geometry.scale(), 1.5);
    EXPECT_EQ(geometry.preferredColumns(), 1);
    EXPECT_EQ(geometry.columns(), 1);
    EXPECT_EQ(geometry.rows(), 4);
    geometry.adoptSettings(1.0, 3, true);
    EXPECT_TRUE(geometry.singleRow());
    EXPECT_EQ(geometry.preferredColumns(), 3);
    // In single-row mode the four tiles set the columns; the preferred 3 is only kept for later.
    EXPECT_EQ(geometry.columns(), 4);
}
