#include "app/board/TilePaint.h"

#include "app/board/ImageInk.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <functional>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// One of the typing dots (the others fully transparent) painted into a fresh image at `ratio`. A
// painter that only moves takes the kept dot pictures; one that scales (here by a hair) draws each
// dot as a curve, the look the pictures stand for.
QImage typingDots(const QRectF& frame, qreal ratio, bool drawn, int dot, TilePaint::DotLook look)
{
    QImage image(QSize(40, 24) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (drawn)
        painter.setTransform(QTransform::fromScale(1.000001, 1.000001));
    StateMark mark;
    mark.kind = StateMark::Kind::typingDots;
    mark.colour = Rgb{0.2, 0.5, 1.0, 1};
    TilePaint::DotLook dots[3] = {{0, 1}, {0, 1}, {0, 1}};
    dots[dot] = look;
    TilePaint::paintStateMark(painter, mark, frame, dots);
    painter.end();
    return image;
}

struct Ink {
    double alpha = 0, x = 0, y = 0; // total coverage and its centre, in device pixels
};

Ink ink(const QImage& image)
{
    Ink total;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double a = qAlpha(image.pixel(x, y)) / 255.0;
            total.alpha += a;
            total.x += a * (x + 0.5);
            total.y += a * (y + 0.5);
        }
    }
    if (total.alpha > 0) {
        total.x /= total.alpha;
        total.y /= total.alpha;
    }
    return total;
}

} // namespace

// A kept dot picture must cover what the curve covers, where the curve is, at every fraction of
// a pixel the board's frames put a tile at and at both screen ratios.
TEST(TilePaint, TypingDotsFromPicturesMatchTheDrawnDots)
{
    const TilePaint::DotLook looks[] = {{1.0, 1.0}, {0.6, 0.8}, {0.35, 0.68}};
    for (const qreal ratio : {1.0, 2.0}) {
        for (const QPointF offset :
             {QPointF(0, 0), QPointF(0.25, 0.5), QPointF(0.6, 0.85), QPointF(0.999, 0.125)}) {
            const QRectF frame(QPointF(4, 3) + offset, QSizeF(28, 14));
            for (int dot = 0; dot < 3; ++dot) {
                for (const TilePaint::DotLook& look : looks) {
                    const Ink kept = ink(typingDots(frame, ratio, false, dot, look));
                    const Ink drawn = ink(typingDots(frame, ratio, true, dot, look));
                    const auto where = testing::Message()
                                       << "ratio " << ratio << " offset " << offset.x() << ","
                                       << offset.y() << " dot " << dot << " scale " << look.scale;
                    ASSERT_GT(drawn.alpha, 0) << where;
                    // A diameter kept to a quarter pixel moves a 2.7 px dot's area by up to 5%, and
                    // a faint dot's eight-bit blending by a little more.
                    EXPECT_NEAR(kept.alpha / drawn.alpha, 1.0, 0.08) << where;
                    // A quarter pixel is the pictures' grain.
                    EXPECT_NEAR(kept.x, drawn.x, 0.25 * ratio) << where;
                    EXPECT_NEAR(kept.y, drawn.y, 0.25 * ratio) << where;
                }
            }
        }
    }
}

// An image's ink as a region holds every pixel that would change what it is blended over, and
// no other: a frame skips an image where the region misses its part. Its bounds hold every
// pixel of at least the alpha asked for, and are the smallest rect that does.
TEST(TilePaint, AnImagesInkRegionHoldsExactlyItsPixelsThatBlend)
{
    const auto image = [](const std::function<void(QPainter&)>& draw) {
        QImage picture(QSize(70, 50), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        painter.end();
        return picture;
    };
    const QImage pictures[] = {
        image([](QPainter&) {}),
        image([](QPainter& p) { p.fillRect(QRect(0, 0, 70, 50), QColor(10, 20, 30)); }),
        // A card's border with a pin, as the layer over the dots has them.
        image([](QPainter& p) {
            p.setPen(QPen(QColor(255, 255, 255, 40), 1));
            p.drawRoundedRect(QRectF(8.5, 6.5, 52.3, 38.2), 9.5, 9.5);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(240, 200, 20));
            p.drawEllipse(QPointF(52.4, 36.7), 2.6, 2.6);
        }),
        image([](QPainter& p) {
            p.setPen(QColor(200, 200, 200, 180));
            p.drawText(QRectF(2, 2, 66, 46), Qt::TextWordWrap, QStringLiteral("task 7 · 3m ago"));
        }),
    };
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
        const QImage& picture = pictures[i];
        const QRegion ink = ImageInk::region(picture);
        int wrong = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const bool blends = reinterpret_cast<const QRgb*>(picture.constScanLine(y))[x] != 0;
                wrong += ink.contains(QPoint(x, y)) != blends;
            }
        EXPECT_EQ(wrong, 0) << "picture " << i;
    }
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
        const QImage& picture = pictures[i];
        for (int minAlpha : {1, 128, 255}) {
            QRect expected;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (qAlpha(picture.pixel(x, y)) >= minAlpha)
                        expected |= QRect(x, y, 1, 1);
            EXPECT_EQ(ImageInk::bounds(picture, minAlpha), expected)
                << "picture " << i << ", alpha " << minAlpha;
        }
    }
    // Ink touching one edge only, and a single pixel in a line of its own.
    QImage edges(QSize(9, 5), QImage::Format_ARGB32_Premultiplied);
    edges.fill(Qt::transparent);
    edges.setPixel(8, 1, qRgba(0, 0, 0, 255));
    edges.setPixel(3, 3, qRgba(0, 0, 0, 255));
    EXPECT_EQ(ImageInk::bounds(edges), QRect(QPoint(3, 1), QPoint(8, 3)));
    edges.fill(Qt::transparent);
    edges.setPixel(0, 4, qRgba(0, 0, 0, 255));
    EXPECT_EQ(ImageInk::bounds(edges), QRect(0, 4, 1, 1));
    EXPECT_TRUE(ImageInk::region(pictures[0]).isEmpty());
    EXPECT_EQ(ImageInk::region(pictures[1]), QRegion(0, 0, 70, 50));
    // The border leaves the card's inside out.
    EXPECT_FALSE(ImageInk::region(pictures[2]).intersects(QRect(15, 12, 30, 20)));
}
