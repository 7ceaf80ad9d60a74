#include "app/cats/Zzz.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// How much shows in a rectangle of the frame, in points at scale 4.
int coverage(const QImage& image, QRectF points)
{
    int sum = 0;
    const QRect pixels(int(points.x() * 4), int(points.y() * 4), int(points.width() * 4),
                       int(points.height() * 4));
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            sum += image.pixelColor(x, y).alpha();
    }
    return sum;
}

} // namespace

TEST(Zzz, TheLettersRiseFromTheBottomLeftCorner)
{
    const QImage phase0 = Zzz{0}.render(4);
    EXPECT_EQ(phase0.size(), QSize(160, 120));
    // At phase 0 the first letter is still invisible in the corner; the second is halfway up.
    const QRectF corner(0, 22, 3.5, 8);
    const QRectF halfway(4, 8, 6, 14);
    EXPECT_LT(coverage(phase0, corner), coverage(phase0, halfway) / 20);
    EXPECT_GT(coverage(phase0, halfway), 0);
    // A step later the first letter shows in the corner.
    const QImage phase1 = Zzz{1}.render(4);
    EXPECT_GT(coverage(phase1, corner), 10 * std::max(1, coverage(phase0, corner)));
}
