#include "app/board/PixelPainter.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

// A second painter goes where the first one paints, or refuses where it could not keep to
// what the first one may paint: a clip of its own, a scale, two pixels a point.
TEST(PixelPainter, PaintsWhereThePainterItFollowsPaintsOrRefuses)
{
    struct Case {
        const char* what;
        std::function<void(QPainter&)> set;
        bool begins;
    };
    const Case cases[] = {
        {"moved", [](QPainter& p) { p.translate(5, 3); }, true},
        {"moved by a fraction", [](QPainter& p) { p.translate(5.5, 3); }, false},
        {"scaled", [](QPainter& p) { p.scale(2, 2); }, false},
        {"clipped", [](QPainter& p) { p.setClipRect(0, 0, 10, 10); }, false},
    };
    for (const Case& c : cases) {
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        c.set(painter);
        PixelPainter pixels;
        ASSERT_EQ(pixels.begin(painter), c.begins) << c.what;
        if (!c.begins)
            continue;
        pixels.painter().fillRect(QRect(2, 2, 1, 1), Qt::white);
        pixels.end();
        painter.end();
        EXPECT_EQ(image.pixel(7, 5), qRgb(255, 255, 255)) << c.what;
        EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0)) << c.what;
    }
    // An image at two pixels a point.
    QImage sharp(80, 60, QImage::Format_ARGB32_Premultiplied);
    sharp.setDevicePixelRatio(2);
    QPainter onSharp(&sharp);
    PixelPainter pixels;
    EXPECT_FALSE(pixels.begin(onSharp));
}

// The backdrop's fill writes the very pixels the painter's fills would, where the painter
// would put them (moved, cut to the image), or leaves a format it does not know to the painter.
TEST(PixelPainter, FillsOpaqueAsThePainterWouldOrRefuses)
{
    const struct {
        QImage::Format format;
        bool fills;
    } cases[] = {
        {QImage::Format_RGB32, true},
        {QImage::Format_ARGB32, true},
        {QImage::Format_ARGB32_Premultiplied, true},
        {QImage::Format_RGB16, false},
        {QImage::Format_RGBA8888_Premultiplied, false},
    };
    QRegion region(QRect(1, 1, 6, 3));
    region += QRect(10, 2, 4, 9);
    region += QRect(30, 20, 20, 20); // reaches past the image once moved
    const QPoint moved(5, 3);
    for (const auto& c : cases) {
        QImage start(40, 30, c.format);
        start.fill(QColor(40, 90, 200, 130));
        QImage filled = start.copy();
        QImage expected = start.copy();
        {
            QPainter reference(&expected);
            reference.translate(moved);
            for (const QRect& rect : region)
                reference.fillRect(rect, QColor::fromRgba(0xff000000u));
        }
        QPainter painter(&filled);
        painter.translate(moved);
        PixelPainter pixels;
        ASSERT_TRUE(pixels.begin(painter)) << c.format;
        EXPECT_EQ(pixels.fillOpaque(region, 0xff000000u), c.fills) << c.format;
        pixels.end();
        painter.end();
        EXPECT_EQ(filled, c.fills ? expected : start) << c.format;
    }
}

} // namespace
} // namespace purrlot
