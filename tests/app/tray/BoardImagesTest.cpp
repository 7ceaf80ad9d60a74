/*
 * Renders the board icon and the menu bar row into images and checks single pixels against the
 * palette. The points to look at come from the same layout functions that describe the drawing,
 * cells() and layout(), so the tests follow the geometry instead of repeating it. Sizes are
 * checked against worked numbers, and the count's text, whose exact shape depends on the font, is
 * checked only for where it has ink and in what colour.
 */
#include "app/tray/BoardImages.h"

#include "core/board/BoardIcon.h"
#include "core/board/MenuBarRow.h"
#include "core/board/StatePalette.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QRectF>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

QColor colourOf(const Rgb& rgb)
{
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), float(rgb.alpha));
}

// Colours compared as 8-bit values, with room for rounding: one step for opaque colours,
// more for faint ones, whose components the premultiplied image keeps only roughly.
void expectColour(const QImage& image, QPointF point, const QColor& want, const char* where)
{
    // pixelColor() takes whole device pixels, so the point is rounded to the nearest one, and
    // callers must already have scaled it by the image's pixel ratio.
    const QColor got = image.pixelColor(point.toPoint());
    SCOPED_TRACE(where);
    const int room = want.alpha() == 255 ? 1 : 8;
    EXPECT_NEAR(got.red(), want.red(), room);
    EXPECT_NEAR(got.green(), want.green(), room);
    EXPECT_NEAR(got.blue(), want.blue(), room);
    EXPECT_NEAR(got.alpha(), want.alpha(), 1);
}

bool hasInk(const QImage& image, const QRectF& area)
{
    // The area is widened to whole pixels and then cut to the image, since pixelColor() is only
    // valid inside it. An area wholly outside leaves an empty rectangle, and the answer is false.
    const QRect rect = area.toAlignedRect().intersected(image.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                return true;
    return false;
}

} // namespace

TEST(BoardIconImage, CellsTakeTheirStatesAccentOnTheDarkPlate)
{
    // Four entries for a grid of 3 by 2: the hole at index 1 and the cells at 4 and 5, past the
    // end of the list, must all be drawn as empty.
    const SlotStates states{TriageState::blocked, std::nullopt, TriageState::working,
                            TriageState::done};
    const QImage icon = BoardIcon::render(states, 512, 3, 2);
    // The pictures stay beside the test for whoever wants to look at them.
    icon.save(QDir::current().absoluteFilePath(QStringLiteral("purrlot-board-icon.png")));
    ASSERT_EQ(icon.size(), QSize(512, 512));

    const std::vector<BoardIcon::Cell> cells = BoardIcon::cells(states, 512, 3, 2);
    ASSERT_EQ(cells.size(), 6u);
    expectColour(icon, cells[0].rect.center(), colourOf(palette(TriageState::blocked).accent),
                 "blocked cell");
    expectColour(icon, cells[1].rect.center(), colourOf(BoardIcon::emptyCellColour), "hole");
    expectColour(icon, cells[2].rect.center(), colourOf(palette(TriageState::working).accent),
                 "working cell");
    expectColour(icon, cells[3].rect.center(), colourOf(palette(TriageState::done).accent),
                 "done cell");
    expectColour(icon, cells[5].rect.center(), colourOf(BoardIcon::emptyCellColour),
                 "past the list");

    // The plate between the cells and round them, and nothing outside its outline.
    expectColour(icon, QPointF(256, 100), colourOf(BoardIcon::plateColour), "plate above grid");
    // Two pixels right of the first cell, at half its height, lies in the gap before the second
    // cell, where the plate shows through.
    expectColour(icon, QPointF(cells[0].rect.right() + 2, cells[0].rect.center().y()),
                 colourOf(BoardIcon::plateColour), "gap between cells");
    expectColour(icon, QPointF(2, 2), QColor(0, 0, 0, 0), "corner outside the plate");
    // The plate stops short of the image's edge: at the same x, y = 100 above is plate while y =
    // 10 is still transparent.
    expectColour(icon, QPointF(256, 10), QColor(0, 0, 0, 0), "above the plate");
    // The cell's rounded corner shows the plate.
    expectColour(icon, cells[0].rect.topLeft() + QPointF(1, 1), colourOf(BoardIcon::plateColour),
                 "rounded corner");
}

TEST(BoardIconImage, DrawsAtThePixelRatioAndKeepsExtraStatesOff)
{
    // Seven states for a grid of 2 by 2: the last three have no cell and must not add any.
    const SlotStates states(7, TriageState::blocked);
    const QImage icon = BoardIcon::render(states, 64, 2, 2, 2);
    EXPECT_EQ(icon.size(), QSize(128, 128));
    EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(64, 64));
    const std::vector<BoardIcon::Cell> cells = BoardIcon::cells(states, 64, 2, 2);
    ASSERT_EQ(cells.size(), 4u);
    // cells() was asked for a 64-point icon, but the image holds 128 pixels a side at ratio 2, so
    // each centre is doubled to find its pixel.
    for (const BoardIcon::Cell& cell : cells)
        expectColour(icon, cell.rect.center() * 2, colourOf(palette(TriageState::blocked).accent),
                     "square cell");
}

TEST(MenuBarRowImage, SquaresAndTheCountWhereTheRowPutsThem)
{
    const QColor secondary(60, 60, 60, 128);
    const SlotStates states{TriageState::blocked, std::nullopt, TriageState::stale};
    // After the states come the number shown as "+5", the number waiting, the squares, the scale
    // and the pixel ratio. Here three wait but the first number is 0, so no count is drawn. The
    // next two images both have 5 there: with none waiting the text is +5, with two waiting it is
    // +2.
    const QImage plain = MenuBarRow::render(states, 0, 3, 6, 1, 1, secondary);
    const QImage counted = MenuBarRow::render(states, 5, 0, 6, 1, 1, secondary);
    const QImage waiting = MenuBarRow::render(states, 5, 2, 6, 1, 1, secondary);
    counted.save(QDir::current().absoluteFilePath(QStringLiteral("purrlot-row-counted.png")));
    waiting.save(QDir::current().absoluteFilePath(QStringLiteral("purrlot-row-waiting.png")));

    // Six squares and no count: 6 × 8 + 5 × 3 wide, 18 high, whatever waits.
    EXPECT_EQ(plain.size(), QSize(63, 18));
    EXPECT_GT(counted.width(), 63 + 3);
    EXPECT_EQ(counted.height(), 18);

    // At scale 1 and pixel ratio 1 the layout's coordinates are the image's pixels, so its
    // rectangles can be sampled without conversion.
    const MenuBarRow::Layout row = MenuBarRow::layout(states, 0, 3, 6, 1, 0);
    expectColour(plain, row.squares[0].rect.center(),
                 colourOf(palette(TriageState::blocked).accent), "blocked square");
    expectColour(plain, row.squares[2].rect.center(), colourOf(palette(TriageState::stale).accent),
                 "stale square");
    // An empty square is the secondary colour made fainter: its alpha is multiplied by the
    // opacity, not replaced by it, so the half-transparent 128 given above still counts.
    QColor empty = secondary;
    empty.setAlphaF(secondary.alphaF() * float(MenuBarRow::emptyOpacity));
    expectColour(plain, row.squares[1].rect.center(), empty, "hole");
    expectColour(plain, row.squares[5].rect.center(), empty, "past the list");
    expectColour(plain, QPointF(row.squares[0].rect.center().x(), 1), QColor(0, 0, 0, 0),
                 "above the squares");

    // The count starts after the squares and a gap, inside the row's height.
    const QRectF countArea(63 + 3, 0, counted.width() - 66, 18);
    // Ink must start only after the gap: the columns from 63 to 65 stay blank, and so do the top
    // two rows over the text.
    EXPECT_TRUE(hasInk(counted, countArea));
    EXPECT_FALSE(hasInk(counted, QRectF(63, 0, 3, 18)));
    EXPECT_FALSE(hasInk(counted, QRectF(66, 0, counted.width() - 66, 2))) << "text is centred";

    // Its colour: the secondary text for +5, the done accent for +2.
    auto inkColours = [](const QImage& image, const QRectF& area) {
        // The edges of letters are blended to a lower alpha, so the most opaque pixel is the one
        // nearest to the text's true colour. On a tie the first one found stays, and an area
        // without ink gives transparent black, which fails the colour checks below.
        QColor strongest(0, 0, 0, 0);
        const QRect rect = area.toAlignedRect().intersected(image.rect());
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixelColor(x, y).alpha() > strongest.alpha())
                    strongest = image.pixelColor(x, y);
        return strongest;
    };
    const QColor doneAccent = colourOf(palette(TriageState::done).accent);
    const QColor waitingInk = inkColours(waiting, countArea);
    EXPECT_NEAR(waitingInk.red(), doneAccent.red(), 8);
    EXPECT_NEAR(waitingInk.green(), doneAccent.green(), 8);
    EXPECT_NEAR(waitingInk.blue(), doneAccent.blue(), 8);
    const QColor countedInk = inkColours(counted, countArea);
    EXPECT_NEAR(countedInk.red(), secondary.red(), 8);
    // Text drawn in the secondary colour can be no more opaque than that colour's alpha of 128,
    // with one step allowed for rounding. There is no lower bound, as thin strokes may never cover
    // a whole pixel.
    EXPECT_LE(countedInk.alpha(), secondary.alpha() + 1);
}

TEST(MenuBarRowImage, ScalesAndDrawsAtLeastOneSquare)
{
    // Zero squares are asked for and one is still drawn. At scale 2 it is 8 × 2 = 16 wide in a row
    // 18 × 2 = 36 high, and the area checked next is the middle of that image.
    const QImage one = MenuBarRow::render({}, 0, 0, 0, 2, 1, QColor(0, 0, 0, 200));
    EXPECT_EQ(one.size(), QSize(16, 36));
    EXPECT_TRUE(hasInk(one, QRectF(2, 12, 12, 12)));
    // Six squares at scale 1 are 63 by 18, which pixel ratio 2 doubles to 126 by 36.
    const QImage sharp = MenuBarRow::render({}, 0, 0, 6, 1, 2, QColor(0, 0, 0, 200));
    EXPECT_EQ(sharp.size(), QSize(126, 36));
}
