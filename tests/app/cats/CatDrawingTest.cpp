#include "app/cats/CatDrawing.h"

#include "app/board/TilePaint.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

constexpr double scale = 8;

void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-3)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

CatCoat coatWith(CatCoat::Pattern pattern, int row = 1)
{
    CatCoat coat;
    coat.fur = CatCoat::bases[std::size_t(row)].fur;
    coat.dark = CatCoat::bases[std::size_t(row)].dark;
    coat.patch = CatCoat::bases[std::size_t((row + 1) % 8)].fur;
    coat.pattern = pattern;
    return coat;
}

CatDrawing drawingOf(const CatCoat& coat, CatPose pose)
{
    CatDrawing drawing;
    drawing.coat = coat;
    drawing.accent = Rgb{0.2, 0.5, 1.0, 1};
    drawing.pose = pose;
    drawing.pink = Rgb{1, 0.62, 0.68, 1};
    drawing.white = CatCoat::white;
    return drawing;
}

// The drawing alone, unpadded, 8 pixels per point.
QImage render(const CatDrawing& drawing)
{
    QImage image(int(CatDrawing::canvas.width() * scale), int(CatDrawing::canvas.height() * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    drawing.paint(painter);
    return image;
}

QColor at(const QImage& image, QPointF point)
{
    return image.pixelColor(int(point.x() * scale), int(point.y() * scale));
}

bool near(const QColor& actual, const Rgb& expected, double tolerance = 0.02)
{
    return actual.alpha() == 255 && std::abs(actual.redF() - expected.red) < tolerance &&
           std::abs(actual.greenF() - expected.green) < tolerance &&
           std::abs(actual.blueF() - expected.blue) < tolerance;
}

// The pixels in which two pictures differ, in canvas points; empty when they are equal.
QRectF difference(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                box = box.united(QRect(x, y, 1, 1));
        }
    }
    if (box.isNull())
        return {};
    return QRectF(box.x() / scale, box.y() / scale, box.width() / scale, box.height() / scale);
}

} // namespace

TEST(CatDrawing, TheTriangleRunsFromTheTopMiddleToTheBottomCorners)
{
    const QPainterPath triangle = CatDrawing::triangle(QRectF(2, 3, 12, 13));
    ASSERT_GE(triangle.elementCount(), 3);
    EXPECT_EQ(QPointF(triangle.elementAt(0)), QPointF(8, 3));
    EXPECT_EQ(QPointF(triangle.elementAt(1)), QPointF(14, 16));
    EXPECT_EQ(QPointF(triangle.elementAt(2)), QPointF(2, 16));
}

TEST(CatDrawing, TheCollarHangsUnderTheFaceFromAngle0905To2213)
{
    // Angles run clockwise from +x on the y-down canvas: 0.905 is below right, π/2 straight
    // down, 2.213 below left.
    const QPainterPath collar = CatDrawing::collar();
    const QPointF centre(15, 21);
    const auto onCircle = [&](double angle) {
        return centre + QPointF(14.4 * std::cos(angle), 14.4 * std::sin(angle));
    };
    expectNear(collar.pointAtPercent(0), onCircle(0.9050));
    expectNear(collar.pointAtPercent(1), onCircle(2.2130));
    expectNear(collar.pointAtPercent(0.5), onCircle((0.9050 + 2.2130) / 2), 0.01);
    EXPECT_NEAR(collar.pointAtPercent(0.5).y(), 35.4, 0.02); // through straight down
    EXPECT_NEAR(collar.length(), 14.4 * (2.2130 - 0.9050), 0.05);
    EXPECT_LT(collar.boundingRect().top(), 33); // not the long way round over the head
    EXPECT_GT(collar.boundingRect().top(), 32);
}

TEST(CatDrawing, TheHaunchLineArchesOverTheTopFromLeftToRight)
{
    const QSizeF size(22, 20);
    const QPainterPath haunch = CatDrawing::haunch(size);
    const QPointF start = haunch.pointAtPercent(0);
    const QPointF end = haunch.pointAtPercent(1);
    // 55 % of the outline, clockwise from the rightmost point, is a little past the left end,
    // on the way up; 98 % is a little short of the right end, from above. The outline is
    // nearly a circle, so those are nearly 198° and 352.8° round it.
    const auto round = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return QPointF(11 + 11 * std::cos(a), 10 + 10 * std::sin(a));
    };
    expectNear(start, round(198), 0.15);
    expectNear(end, round(352.8), 0.15);
    EXPECT_NEAR(haunch.boundingRect().top(), 0, 0.01);
    EXPECT_NEAR(haunch.pointAtPercent(0.5).y(), 0.5, 0.5); // over the top
}

TEST(CatDrawing, TrimmingCutsByLength)
{
    QPainterPath line;
    line.moveTo(0, 0);
    line.lineTo(10, 0);
    line.lineTo(10, 10);
    const QPainterPath cut = CatDrawing::trimmed(line, 0.25, 0.75);
    expectNear(cut.pointAtPercent(0), QPointF(5, 0));
    expectNear(cut.pointAtPercent(1), QPointF(10, 5));
    EXPECT_NEAR(cut.length(), 10, 1e-9);

    const QPainterPath tail = CatDrawing::tailPath(TailPath::sitting);
    const QPainterPath end = CatDrawing::trimmed(tail, 0.3, 1);
    EXPECT_NEAR(end.length(), 0.7 * tail.length(), 0.02 * tail.length());
    expectNear(end.pointAtPercent(1), TailPath::sitting.tip);
    EXPECT_TRUE(CatDrawing::trimmed(tail, 0.5, 0.5).isEmpty());
}

TEST(CatDrawing, PositiveLegAnglesSwingTheFeetBackwards)
{
    // In a leap the far hind leg turns +35.2° about its top centre (25.5, 42): its foot swings
    // back to about (17, 54). Its mirror image ahead of the hip stays empty.
    CatDrawing drawing = drawingOf(coatWith(CatCoat::Pattern::plain), CatPose::standing);
    drawing.leaping = true;
    const QImage image = render(drawing);
    EXPECT_TRUE(near(at(image, {17.1, 53.9}), drawing.coat.dark));
    EXPECT_EQ(at(image, {33.9, 53.9}).alpha(), 0);

    drawing.leaping = false;
    const QImage still = render(drawing);
    // Standing still, the far hind foot hangs straight under its hip.
    EXPECT_TRUE(near(at(still, {25.5, 57}), drawing.coat.dark));
    EXPECT_EQ(at(still, {17.1, 53.9}).alpha(), 0);
}

TEST(CatDrawing, LeapingIgnoresLegSwingAndTail)
{
    CatDrawing drawing = drawingOf(coatWith(CatCoat::Pattern::tabby), CatPose::standing);
    drawing.leaping = true;
    const QImage leap = render(drawing);
    drawing.legSwing = 1;
    drawing.tail = 12;
    EXPECT_EQ(render(drawing), leap);
}

TEST(CatDrawing, TheSleepingPoseAlwaysSleepsAndOthersBlink)
{
    for (const CatPose pose :
         {CatPose::standing, CatPose::sitting, CatPose::lying, CatPose::sleeping}) {
        CatDrawing drawing = drawingOf(coatWith(CatCoat::Pattern::plain), pose);
        const QImage open = render(drawing);
        drawing.eyesShut = true;
        const QImage shut = render(drawing);
        EXPECT_EQ(open == shut, pose == CatPose::sleeping) << toString(pose).toStdString();
    }
}

TEST(CatDrawing, DarkCoatsGetLightEyesAndLightCoatsGreyWhiskers)
{
    // Sitting, the head is at (46, 4): the left eye's middle at (56, 23), the right whiskers
    // run from (72, 30) to (82, 28).
    const QPointF eye(56, 23);
    const QPointF whisker(77, 29);
    struct Row {
        int furRow;
        Rgb eye;
        Rgb whisker;
    };
    const Rgb grey01{0.1, 0.1, 0.1, 1};
    const Row rows[] = {
        {2, Rgb{0.78, 0.86, 0.25, 1}, Rgb{1, 1, 1, 1}}, // black: brightness below 0.3
        {3, grey01, Rgb{0.45, 0.45, 0.45, 1}},          // white: brightness above 0.85
        {1, grey01, Rgb{1, 1, 1, 1}},
    };
    for (const Row& row : rows) {
        const QImage image =
            render(drawingOf(coatWith(CatCoat::Pattern::plain, row.furRow), CatPose::sitting));
        EXPECT_TRUE(near(at(image, eye), row.eye)) << row.furRow;
        const QColor line = at(image, whisker);
        // White whiskers are drawn at opacity 0.8 over whatever lies behind them.
        if (row.whisker == Rgb{1, 1, 1, 1})
            EXPECT_GT(line.lightnessF(), 0.7) << row.furRow;
        else
            EXPECT_TRUE(near(line, row.whisker)) << row.furRow;
    }
}

TEST(CatDrawing, ALyingTuxedoShowsWhiteOnlyOnTheMuzzle)
{
    const QImage tuxedo = render(drawingOf(coatWith(CatCoat::Pattern::tuxedo), CatPose::lying));
    const QImage plain = render(drawingOf(coatWith(CatCoat::Pattern::plain), CatPose::lying));
    // The head is at (46, 13); its muzzle is the ellipse 14 × 9 at (8, 24) in it.
    const QRectF muzzle(54, 37, 14, 9);
    const QRectF changed = difference(tuxedo, plain);
    ASSERT_FALSE(changed.isNull());
    EXPECT_TRUE(muzzle.adjusted(-0.25, -0.25, 0.25, 0.25).contains(changed));

    // Sitting, the chest shows white too.
    const QImage sitting = render(drawingOf(coatWith(CatCoat::Pattern::tuxedo), CatPose::sitting));
    EXPECT_TRUE(near(at(sitting, {53, 45}), CatCoat::white));
}

TEST(CatDrawing, APlainCoatWithoutSocksOrTipShowsOnlyFurAndDark)
{
    CatCoat coat = coatWith(CatCoat::Pattern::plain);
    const QImage bare = render(drawingOf(coat, CatPose::sitting));
    coat.socks = true;
    const QImage socks = render(drawingOf(coat, CatPose::sitting));
    coat.socks = false;
    coat.tailTip = true;
    const QImage tip = render(drawingOf(coat, CatPose::sitting));
    EXPECT_NE(bare, socks);
    EXPECT_NE(bare, tip);
    // Socks cover the bottoms of the legs; the dark tip the end of the tail, in front of the
    // feet.
    EXPECT_TRUE(near(at(socks, {59.5, 55}), CatCoat::white));
    EXPECT_TRUE(near(at(bare, {59.5, 55}), coat.fur));
    EXPECT_TRUE(near(at(tip, TailPath::sitting.tip + QPointF(0, 1)), coat.dark));
    EXPECT_TRUE(near(at(bare, TailPath::sitting.tip + QPointF(0, 1)), coat.fur));
}
