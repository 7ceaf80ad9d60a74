#include "app/cats/CatHitMask.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// 30 × 30 pixels shown on 30 × 30 points, y up: one pixel is one point, so the slack is three
// pixels. Only pixel (15, 15) is drawn, with the given alpha.
QImage dot(int alpha)
{
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(15, 15, qRgba(alpha, 0, 0, alpha));
    return image;
}

const QRectF shown(0, 0, 30, 30);

// The middle of pixel (x, y), rows counted from the top, in the y-up coordinates of `shown`.
QPointF pixel(double x, double y)
{
    return {x + 0.5, 30 - (y + 0.5)};
}

} // namespace

TEST(CatHitMask, CoversWithinThreePointsAlongAnAxisOfAPixelAboveTheThreshold)
{
    const struct {
        const char* what;
        int alpha;
        QPointF at;
        bool hit;
    } rows[] = {
        {"on it", 255, pixel(15, 15), true},
        {"alpha one above the threshold", 101, pixel(15, 15), true},
        {"alpha at the threshold", 100, pixel(15, 15), false},
        {"three right", 255, pixel(18, 15), true},
        {"three left", 255, pixel(12, 15), true},
        {"three above", 255, pixel(15, 12), true},
        {"three below", 255, pixel(15, 18), true},
        {"four right", 255, pixel(19, 15), false},
        {"four below", 255, pixel(15, 19), false},
        {"diagonally three away", 255, pixel(18, 18), false},
        {"diagonally one away", 255, pixel(16, 16), false},
        {"outside the picture", 255, QPointF(-2, 15), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CatHitMask::covers(dot(row.alpha), row.at, shown), row.hit) << row.what;
}

TEST(CatHitMask, NoPictureOrNoRoomIsNoHit)
{
    EXPECT_FALSE(CatHitMask::covers(QImage(), pixel(15, 15), shown));
    EXPECT_FALSE(CatHitMask::covers(dot(255), pixel(15, 15), QRectF(0, 0, 0, 30)));
    EXPECT_FALSE(CatHitMask::covers(dot(255), pixel(15, 15), QRectF(0, 0, 30, -1)));
}

TEST(CatHitMask, TheSlackIsThreePointsAtAnyPixelRatio)
{
    // Twice the pixels on the same points: the drawn pixel (30, 30) is point (15, 15), and the
    // slack six pixels.
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(30, 30, qRgba(255, 255, 255, 255));
    EXPECT_TRUE(CatHitMask::covers(image, QPointF(15.25 + 2.9, 30 - 15.25), shown));
    EXPECT_FALSE(CatHitMask::covers(image, QPointF(15.25 + 3.6, 30 - 15.25), shown));
}
