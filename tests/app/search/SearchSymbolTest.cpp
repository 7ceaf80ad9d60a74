#include "app/search/SearchSymbol.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <thread>

// The symbols keep their shapes once made: painted again in another colour and size, each must
// come out as it does when its shapes are made for that very painting.
namespace purrlot {
namespace {

const char* const names[] = {"terminal",
                             "chevron.left.forwardslash.chevron.right",
                             "sidebar.left",
                             "macwindow",
                             "cloud",
                             "briefcase",
                             "paintpalette",
                             "bubble.left",
                             "eye.slash",
                             "exclamationmark.circle.fill",
                             "checkmark.circle.fill",
                             "ellipsis.circle.fill",
                             "circle.inset.filled",
                             "circle",
                             "clock",
                             "square.stack.3d.up",
                             "chevron.down",
                             "magnifyingglass",
                             "xmark.circle.fill"};

// Every symbol in a row, at `size` points in `colour`, a fraction off the pixel grid.
QImage row(double size, const QColor& colour)
{
    QImage image(40 * int(std::size(names)), 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (std::size_t i = 0; i < std::size(names); ++i)
        SearchSymbol::paint(painter, QString::fromLatin1(names[i]),
                            QPointF(20.3 + 40 * double(i), 19.6), size, colour);
    return image;
}

bool inked(const QImage& cell)
{
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            if (cell.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

TEST(SearchSymbol, PaintedAgainInAnotherColourAndSizeAsWhenFirstMade)
{
    struct Look {
        double size;
        QColor colour;
    };
    const std::vector<Look> looks = {{13, Qt::black},
                                     {11.5, QColor(200, 30, 40, 160)},
                                     {20, Qt::blue},
                                     {17.3, QColor(0, 0, 0, 77)}};
    for (const char* name : names)
        EXPECT_TRUE(SearchSymbol::known(QString::fromLatin1(name))) << name;

    // Each look first on a thread of its own, whose symbols are made for it.
    std::vector<QImage> fresh;
    for (const Look& look : looks)
        std::thread([&] { fresh.push_back(row(look.size, look.colour)); }).join();
    // Then all of them on one thread, one after the other.
    for (std::size_t i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage again = row(looks[i].size, looks[i].colour);
        EXPECT_TRUE(again == fresh[i]);
        // Every symbol drew something.
        for (std::size_t n = 0; n < std::size(names); ++n)
            EXPECT_TRUE(inked(again.copy(int(n) * 40, 0, 40, 40))) << names[n];
    }
}

} // namespace
} // namespace purrlot
