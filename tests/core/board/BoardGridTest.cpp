/*
 * Checks the plain arithmetic behind the board window: its size for a grid, the grid that suits a
 * size, where the window goes on a screen, and the text logged about it. The functions are called
 * directly on BoardGrid with no object to set up, so every case stands alone. Coordinates grow to
 * the right and downwards, and a frame is held by its top-left corner. Results that may have no
 * answer come back as an empty optional.
 */
#include "core/board/BoardGrid.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace purrlot;

TEST(BoardGrid, ContentSizes)
{
    struct Row {
        qint64 columns, rows;
        double scale;
        QSizeF size;
    };
    // Sizes are rounded to whole points, and only the tiles scale. Three columns at 1.15 give 24 +
    // 3 × 119.6 + 2 × 8 = 398.8, so 399. With no columns or rows just the margins of 24 remain;
    // the gap count does not go negative.
    const Row rows[] = {
        {5, 1, 1.0, {576, 102}},   {1, 1, 0.2, {45, 40}}, // the window's minimum
        {3, 2, 1.15, {399, 211}},  {5, 2, 1.0, {576, 188}},
        {12, 2, 1.0, {1360, 188}}, {0, 0, 1.0, {24, 24}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.columns << "x" << row.rows << "@" << row.scale);
        EXPECT_EQ(BoardGrid::contentSize(row.columns, row.rows, row.scale), row.size);
    }
    EXPECT_EQ(BoardGrid::contentSize(1, 1, 0.2), BoardGrid::minimumSize);
}

TEST(BoardGrid, RowsNeverFallBelowOne)
{
    EXPECT_EQ(BoardGrid::rows(7, 5), 2);
    EXPECT_EQ(BoardGrid::rows(5, 5), 1);
    EXPECT_EQ(BoardGrid::rows(6, 5), 2);
    EXPECT_EQ(BoardGrid::rows(0, 5), 1);
    // A column count below one is treated as one, so three slots make three rows.
    EXPECT_EQ(BoardGrid::rows(3, 0), 3);
    EXPECT_EQ(BoardGrid::rows(-4, -1), 1);
    // The largest integer is odd, so half of it rounds up. Adding to the slot count before
    // dividing would overflow here.
    EXPECT_EQ(BoardGrid::rows(std::numeric_limits<qint64>::max(), 2),
              std::numeric_limits<qint64>::max() / 2 + 1);
}

TEST(BoardGrid, ColumnsAcrossTheScreenAndToFitAWidth)
{
    EXPECT_EQ(BoardGrid::columnsAcrossScreen(1440.0, 1.0), 12);
    // A column takes 20.8 + 8 = 28.8 points and the last one needs no gap: (1440 - 24 + 8) / 28.8
    // = 49.4, rounded down so that the board stays on the screen.
    EXPECT_EQ(BoardGrid::columnsAcrossScreen(1440.0, 0.2), 49);
    EXPECT_EQ(BoardGrid::columnsAcrossScreen(std::nullopt, 1.0), 12); // 1424 usable
    EXPECT_EQ(BoardGrid::columnsAcrossScreen(50.0, 2.2), 1);
    // An endless width is capped at a count that still fits the integer type.
    EXPECT_EQ(BoardGrid::columnsAcrossScreen(std::numeric_limits<double>::infinity(), 1), 1e9);

    EXPECT_EQ(BoardGrid::columnsToFit(400, 1.0), 3);
    // Unlike the screen limit, this rounds to the nearest column: (430 - 16) / 112 = 3.7 gives 4,
    // while 400 gives 3.4 and so 3.
    EXPECT_EQ(BoardGrid::columnsToFit(430, 1.0), 4);
    EXPECT_EQ(BoardGrid::columnsToFit(576, 1.0), 5);
    EXPECT_EQ(BoardGrid::columnsToFit(0, 1.0), 1);
    EXPECT_EQ(BoardGrid::columnsToFit(std::nan(""), 1.0), 1);
}

TEST(BoardGrid, ScaleBounds)
{
    EXPECT_DOUBLE_EQ(BoardGrid::clampScale(2.0 * 1.15), 2.2);
    EXPECT_DOUBLE_EQ(BoardGrid::clampScale(0.15), 0.2);
    EXPECT_DOUBLE_EQ(BoardGrid::clampScale(0.2), 0.2);
    EXPECT_DOUBLE_EQ(BoardGrid::clampScale(2.2), 2.2);
    EXPECT_DOUBLE_EQ(BoardGrid::clampScale(1.3), 1.3);
}

// The side that moved further from the origin sets the scale, after the fixed margins and gaps are
// taken off. For a width of 700 that leaves 700 - 24 - 4 × 8 = 644 for five tiles of 104, hence
// 644 / 520.
TEST(BoardGrid, ScaleToFitFollowsTheDragsMainDirection)
{
    const QSizeF origin(576, 102); // 5 columns, 1 row at 1.0
    // Mainly horizontal: 5 columns dragged to 700 points wide.
    EXPECT_NEAR(BoardGrid::scaleToFit({700, 110}, origin, 5, 1), 644.0 / 520, 1e-12);
    // Mainly vertical: the height rules.
    EXPECT_NEAR(BoardGrid::scaleToFit({580, 180}, origin, 5, 1), 156.0 / 78, 1e-12);
    // Equal movements use the width.
    EXPECT_NEAR(BoardGrid::scaleToFit({626, 152}, origin, 5, 1), 570.0 / 520, 1e-12);
    // Far up and left, far down and right.
    EXPECT_EQ(BoardGrid::scaleToFit({-500, -500}, origin, 5, 1), 0.2);
    EXPECT_EQ(BoardGrid::scaleToFit({5000, 5000}, origin, 5, 1), 2.2);
}

TEST(BoardGrid, FittingKeepsTheTopLeftAndIgnoresHalfAPoint)
{
    const QRectF frame(100, 200, 576, 102);
    // Both sides differ by exactly half a point, which still counts as fitting, so there is no new
    // frame to apply.
    EXPECT_EQ(BoardGrid::fittedFrame(frame, {576.5, 101.5}), std::nullopt);
    EXPECT_EQ(BoardGrid::fittedFrame(frame, {576, 188}), QRectF(100, 200, 576, 188));
    EXPECT_EQ(BoardGrid::fittedFrame(frame, {577, 102}), QRectF(100, 200, 577, 102));
}

TEST(BoardGrid, AFrameIsKeptInsideTheScreenMovedFirstThenCut)
{
    const QRectF screen(0, 24, 1280, 776);
    struct Case {
        const char* what;
        QRectF frame;
        QRectF kept;
    };
    // The usable area ends at 1280 across and 800 down. A frame 704 high that runs past the bottom
    // moves up to 800 - 704 = 96 and keeps its size. Only a frame larger than the area is cut,
    // after it has moved to the area's edge.
    const Case cases[] = {
        {"inside", {352, 349, 576, 102}, {352, 349, 576, 102}},
        {"grown below the bottom", {352, 349, 576, 704}, {352, 96, 576, 704}},
        {"past the right edge", {1000, 100, 576, 102}, {704, 100, 576, 102}},
        {"before the top-left corner", {-50, 0, 576, 102}, {0, 24, 576, 102}},
        {"taller than the screen", {40, 300, 1200, 1453}, {40, 24, 1200, 776}},
        {"larger both ways", {-10, -10, 2384, 1453}, {0, 24, 1280, 776}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoardGrid::constrainedFrame(c.frame, screen), c.kept) << c.what;
    // An empty screen rectangle sets no limits, so the frame comes back unchanged instead of being
    // cut to nothing.
    EXPECT_EQ(BoardGrid::constrainedFrame({5, 6, 7, 8}, {}), QRectF(5, 6, 7, 8));
}

// A board the user has not placed: centred across, a third of the free height above it, and
// inside the usable area whatever its size.
TEST(BoardGrid, TheFirstPlaceIsCentredAcrossAndAboveTheMiddle)
{
    struct Case {
        const char* what;
        QSizeF size;
        QRectF area;
        QRectF frame;
    };
    // The free height is split one third above and two thirds below, counted from the area's top:
    // with the panel, 24 + (1056 - 102) / 3 = 342. A board taller than the area starts at its top
    // and is cut to its height.
    const Case cases[] = {
        {"one empty slot on 1920x1080", {140, 102}, {0, 0, 1920, 1080}, {890, 326, 140, 102}},
        {"39 tiles on 1920x1080",
         {576, 704},
         {0, 0, 1920, 1080},
         {672, 125.3333333333333, 576, 704}},
        {"below a top panel", {576, 102}, {0, 24, 1920, 1056}, {672, 342, 576, 102}},
        {"taller than the area", {1200, 1453}, {0, 0, 1280, 800}, {40, 0, 1200, 800}},
    };
    for (const Case& c : cases) {
        const QRectF frame = BoardGrid::firstFrame(c.size, c.area);
        EXPECT_NEAR(frame.x(), c.frame.x(), 1e-6) << c.what;
        EXPECT_NEAR(frame.y(), c.frame.y(), 1e-6) << c.what;
        EXPECT_EQ(frame.size(), c.frame.size()) << c.what;
    }
}

TEST(BoardGrid, RestoringASavedCorner)
{
    const std::vector<QRectF> screens = {QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1080)};
    const QSizeF size(576, 102);
    EXPECT_EQ(BoardGrid::restoredFrame(QPointF(10, 20), size, screens), QRectF(10, 20, 576, 102));
    EXPECT_EQ(BoardGrid::restoredFrame(QPointF(2000, 500), size, screens),
              QRectF(2000, 500, 576, 102));
    // Overlapping a visible frame by a single point is enough.
    EXPECT_EQ(BoardGrid::restoredFrame(QPointF(-575, 20), size, screens),
              QRectF(-575, 20, 576, 102));
    // The right edge now lies at 0 and merely touches the screen, which is not an overlap.
    EXPECT_EQ(BoardGrid::restoredFrame(QPointF(-576, 20), size, screens), std::nullopt);
    EXPECT_EQ(BoardGrid::restoredFrame(QPointF(5000, 5000), size, screens), std::nullopt);
    EXPECT_EQ(BoardGrid::restoredFrame(std::nullopt, size, screens), std::nullopt);
    EXPECT_EQ(BoardGrid::restoredFrame(QPointF(0, 0), size, {}), std::nullopt);
}

TEST(BoardGrid, LogNumbersReadBackAndKeepAFraction)
{
    EXPECT_EQ(BoardGrid::formatNumber(1.0), QStringLiteral("1.0"));
    EXPECT_EQ(BoardGrid::formatNumber(1.15), QStringLiteral("1.15"));
    // Enough digits are written for the value to read back as the same double, even where that
    // looks untidy.
    EXPECT_EQ(BoardGrid::formatNumber(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(BoardGrid::formatNumber(-3), QStringLiteral("-3.0"));
    EXPECT_EQ(BoardGrid::formatNumber(0), QStringLiteral("0.0"));
    EXPECT_EQ(BoardGrid::formatSize({576, 102}), QStringLiteral("(576.0, 102.0)"));
    EXPECT_EQ(BoardGrid::formatRect({0, 0, 576, 102}), QStringLiteral("(0.0, 0.0, 576.0, 102.0)"));
    EXPECT_EQ(BoardGrid::fitLogLine(5, 1, 1.0, {576, 102}, {576, 102}),
              QStringLiteral("fit 5x1@1.0 wanted (576.0, 102.0) got (576.0, 102.0)"));
    EXPECT_EQ(BoardGrid::fitLogLine(3, 2, 1.15, {399, 211}, {399, 200.5}),
              QStringLiteral("fit 3x2@1.15 wanted (399.0, 211.0) got (399.0, 200.5)"));
}
