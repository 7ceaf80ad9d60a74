/*
 * Checks the cursor pictures drawn for cat click actions, from their geometry down to single
 * pixels, and the cursors built for them. Sizes and hot spots are stated in points, so a picture's
 * pixel size depends on the backing scale asked for. The colour tests count only fully opaque
 * pixels, which keeps antialiased edges out of the totals. The last test turns from pictures to
 * the shared cursor objects and compares their addresses.
 */
#include "app/cats/CatCursor.h"

#include <QColor>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// Takes a position in points and truncates it to a pixel: at ratio 2, (12.5, 13.5) reads pixel
// (25, 27). Going through fromRgba keeps the alpha, which the QColor constructor taking a QRgb
// would drop.
QColor at(const QImage& image, QPointF point)
{
    const qreal ratio = image.devicePixelRatio();
    return QColor::fromRgba(image.pixel(int(point.x() * ratio), int(point.y() * ratio)));
}

} // namespace

TEST(CatCursor, PicturesHaveTheirSizesAndHotSpotsAtBothBackingScales)
{
    const struct {
        CatClickAction action;
        QSizeF points;
        QPointF hotSpot;
    } rows[] = {
        // A clock of 22 × 23 pt with its rim; the hot spot on the face's centre.
        {CatClickAction::snooze1, {25, 26}, {12.5, 13.5}},
        {CatClickAction::snooze2, {25, 26}, {12.5, 13.5}},
        {CatClickAction::snooze5, {25, 26}, {12.5, 13.5}},
        {CatClickAction::snooze10, {25, 26}, {12.5, 13.5}},
        // The drawn symbols, hot spot in the middle.
        {CatClickAction::sendHome, {23, 20}, {11.5, 10}},
        {CatClickAction::stopNagging, {22, 22}, {11, 11}},
    };
    for (const auto& row : rows) {
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(row.action) << " at " << ratio);
            const CatCursor::Picture picture = CatCursor::picture(row.action, ratio);
            // The image grows with the ratio while the hot spot stays in points: 25 × 26 becomes
            // 50 × 52 pixels at ratio 2.
            EXPECT_EQ(picture.image.size(), (row.points * ratio).toSize());
            EXPECT_EQ(picture.image.devicePixelRatio(), ratio);
            EXPECT_EQ(picture.hotSpot, row.hotSpot);
        }
    }
}

TEST(CatCursor, TwoDigitMinutesTakeTheSmallerDigits)
{
    EXPECT_EQ(CatCursor::digitSize(1), 12.5);
    EXPECT_EQ(CatCursor::digitSize(5), 12.5);
    EXPECT_EQ(CatCursor::digitSize(9), 12.5);
    EXPECT_EQ(CatCursor::digitSize(10), 10.5);
}

TEST(CatCursor, AClockShowsWhiteDigitsOnABlackFaceInsideAWhiteRim)
{
    const CatCursor::Picture ten = CatCursor::picture(CatClickAction::snooze10, 2);
    const QImage& image = ten.image;
    // Across the face's middle row: white rim, black face, white digits somewhere, black
    // again, white rim.
    int white = 0;
    int black = 0;
    // Half a point is one pixel at ratio 2, so this reads 36 neighbouring pixels, columns 7 to 42.
    for (double x = 3.5; x < 21.5; x += 0.5) {
        const QColor c = at(image, QPointF(x, ten.hotSpot.y()));
        if (c.alpha() == 255 && c.lightness() > 200)
            ++white;
        if (c.alpha() == 255 && c.lightness() < 50)
            ++black;
    }
    EXPECT_GT(white, 2);
    EXPECT_GT(black, 4);
    EXPECT_GT(at(image, QPointF(ten.hotSpot.x() - 10.2, ten.hotSpot.y())).lightness(), 240)
        << "the rim left of the face";
    EXPECT_EQ(at(image, QPointF(0.2, 0.2)).alpha(), 0) << "the corner stays clear";
}

TEST(CatCursor, TheSymbolsAreDarkInsideAWhiteRim)
{
    for (const CatClickAction action : {CatClickAction::sendHome, CatClickAction::stopNagging}) {
        const CatCursor::Picture picture = CatCursor::picture(action, 1);
        int white = 0;
        int black = 0;
        for (int y = 0; y < picture.image.height(); ++y) {
            for (int x = 0; x < picture.image.width(); ++x) {
                const QColor c = QColor::fromRgba(picture.image.pixel(x, y));
                // The conditional picks the counter and the bool adds 0 or 1, so a mid-grey pixel
                // selects black but adds nothing.
                if (c.alpha() == 255)
                    (c.lightness() > 200 ? white : black) +=
                        c.lightness() > 200 || c.lightness() < 50;
            }
        }
        EXPECT_GT(black, 60) << static_cast<int>(action);
        EXPECT_GT(white, 40) << static_cast<int>(action);
    }
}

TEST(CatCursor, AnActionsCursorIsMadeOnceAndKept)
{
    const QCursor& first = CatCursor::cursor(CatClickAction::snooze5);
    EXPECT_EQ(&first, &CatCursor::cursor(CatClickAction::snooze5));
    EXPECT_NE(&first, &CatCursor::cursor(CatClickAction::snooze2));
    EXPECT_EQ(first.shape(), Qt::BitmapCursor);
    // QCursor holds whole-number hot spots, so the picture's (12.5, 13.5) is expected here rounded
    // up.
    EXPECT_EQ(first.hotSpot(), QPoint(13, 14));
}
