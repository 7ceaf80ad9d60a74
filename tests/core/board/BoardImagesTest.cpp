/*
 * Checks the small pictures of the board: the signatures that summarise its slots, the icon's
 * plate and cells, and the row of squares with a count for the menu bar. Slots are reduced to
 * states, where an empty optional is a hole that still takes up a place. The drawing code is
 * tested through the rectangles, radii and colours it returns, so nothing is painted. Six places
 * are shown, and sessions beyond them matter only to the menu bar's counts.
 */
#include "core/board/BoardIcon.h"
#include "core/board/MenuBarRow.h"
#include "core/board/StatePalette.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// Builds slots from state names, with a dash for a hole. Other names must be ones that
// fromString<TriageState> accepts, because its result is dereferenced directly. Ids count sessions
// only, so holes do not use up a number.
std::vector<std::optional<TrackedSession>> slotsOf(std::initializer_list<const char*> states)
{
    std::vector<std::optional<TrackedSession>> slots;
    int n = 0;
    for (const char* name : states) {
        if (QString::fromUtf8(name) == u"-") {
            slots.push_back(std::nullopt);
            continue;
        }
        TrackedSession t;
        t.session.id = QString::number(n++);
        t.state = *fromString<TriageState>(QString::fromUtf8(name));
        slots.push_back(t);
    }
    return slots;
}

} // namespace

TEST(BoardSignature, DockSignatureNamesTheFirstSixSlots)
{
    EXPECT_EQ(BoardSignature::dock(slotsOf({"blocked", "-", "working"})),
              QStringLiteral("blocked,-,working"));
    EXPECT_EQ(BoardSignature::dock({}), QString());
    // A seventh slot does not count.
    const auto six = slotsOf({"done", "done", "done", "done", "done", "done", "working"});
    auto changed = six;
    // Index 6 is the seventh slot, so this change must not alter the signature.
    changed[6]->state = TriageState::blocked;
    EXPECT_EQ(BoardSignature::dock(six), BoardSignature::dock(changed));
}

TEST(BoardSignature, MenuBarCountsWhatDoesNotFit)
{
    // The parts are the shown states, the overflow and the waiting count. The blocked session here
    // is visible, so it does not add to the waiting count.
    EXPECT_EQ(BoardSignature::menuBar(slotsOf({"blocked", "working"})).signature(),
              QStringLiteral("blocked,working|0|0"));
    const auto eight =
        slotsOf({"done", "working", "recent", "stale", "recent", "working", "blocked", "blocked"});
    const BoardSignature::MenuBar bar = BoardSignature::menuBar(eight);
    EXPECT_EQ(bar.states.size(), 6u);
    // The two blocked sessions at the end fall past the sixth slot: both overflow and both count
    // as waiting.
    EXPECT_EQ(bar.overflow, 2);
    EXPECT_EQ(bar.waiting, 2);
    EXPECT_TRUE(bar.signature().endsWith(QStringLiteral("|2|2")));
    // Holes past the sixth slot are not sessions.
    const auto holes = slotsOf({"done", "-", "-", "-", "-", "-", "-", "-", "working", "done"});
    const BoardSignature::MenuBar sparse = BoardSignature::menuBar(holes);
    EXPECT_EQ(sparse.overflow, 2);
    EXPECT_EQ(sparse.waiting, 1);
    EXPECT_EQ(sparse.signature(), QStringLiteral("done,-,-,-,-,-|2|1"));
}

TEST(BoardIcon, ThePlateIsASuperellipseInsideTheImage)
{
    const std::vector<QPointF> plate = BoardIcon::plate(512);
    // The outline takes 2048 steps around, plus a last point that returns to the start. Index 512
    // is therefore a quarter turn and index 256 an eighth.
    ASSERT_EQ(plate.size(), 2049u);
    const double r = 512 * 0.415;
    EXPECT_NEAR(plate.front().x(), 256 + r, 1e-9);
    EXPECT_NEAR(plate.front().y(), 256, 1e-9);
    // A quarter turn: straight up (cos of a rounded half pi is not quite 0).
    EXPECT_NEAR(plate[512].x(), 256, 1e-3);
    EXPECT_NEAR(plate[512].y(), 256 - r, 1e-9);
    // The 45-degree point lies further out than a circle's.
    const QPointF diagonal = plate[256];
    EXPECT_GT(std::hypot(diagonal.x() - 256, diagonal.y() - 256), r);
    for (const QPointF& p : plate) {
        ASSERT_GE(p.x(), 0);
        ASSERT_LE(p.y(), 512);
    }
}

TEST(BoardIcon, CellsRowByRowFromTheTop)
{
    const SlotStates states = {TriageState::blocked, std::nullopt,        TriageState::working,
                               TriageState::done,    TriageState::recent, TriageState::stale,
                               TriageState::blocked};
    const auto cells = BoardIcon::cells(states, 512, 3, 2);
    ASSERT_EQ(cells.size(), 6u); // the seventh state is not drawn
    // The grid spans 0.56 of the image and each gap 0.05 of it: (286.72 - 2 × 25.6) / 3 gives
    // cells about 78.5 wide. The height follows from the width, and the whole grid is centred both
    // ways.
    const double w = (0.56 * 512 - 0.05 * 512 * 2) / 3;
    const double h = 0.74 * w;
    EXPECT_NEAR(cells[0].rect.width(), w, 1e-9);
    EXPECT_NEAR(cells[0].rect.height(), h, 1e-9);
    EXPECT_NEAR(cells[0].radius, 0.27 * w, 1e-9);
    EXPECT_NEAR(cells[0].rect.left(), (512 - 0.56 * 512) / 2, 1e-9);
    const double gridHeight = 0.05 * 512 + 2 * h;
    EXPECT_NEAR(cells[0].rect.top(), (512 - gridHeight) / 2, 1e-9);
    // Index 3 begins the second row, one cell height and one gap below the first.
    EXPECT_NEAR(cells[3].rect.top(), cells[0].rect.top() + h + 0.05 * 512, 1e-9);
    EXPECT_NEAR(cells[2].rect.right(), (512 + 0.56 * 512) / 2, 1e-9);
    EXPECT_EQ(cells[0].colour, palette(TriageState::blocked).accent);
    EXPECT_EQ(cells[1].colour, BoardIcon::emptyCellColour);
    EXPECT_EQ(cells[5].colour, palette(TriageState::stale).accent);

    // Square cells when the grid is square; an empty list gives only empty cells.
    const auto square = BoardIcon::cells({}, 100, 2, 2);
    // Two by two in 100 points gives sides of (56 - 5) / 2 = 25.5.
    ASSERT_EQ(square.size(), 4u);
    EXPECT_DOUBLE_EQ(square[0].rect.width(), square[0].rect.height());
    for (const BoardIcon::Cell& cell : square)
        EXPECT_EQ(cell.colour, BoardIcon::emptyCellColour);
}

TEST(MenuBarRow, CountText)
{
    // The waiting count replaces the overflow when there is one. Without overflow there is no
    // text, whatever is waiting.
    EXPECT_EQ(MenuBarRow::countText(5, 0), QStringLiteral("+5"));
    EXPECT_EQ(MenuBarRow::countText(5, 2), QStringLiteral("+2"));
    EXPECT_EQ(MenuBarRow::countText(0, 3), QString());
    EXPECT_EQ(MenuBarRow::countText(-1, 0), QString());
}

TEST(MenuBarRow, SquaresThenTheCount)
{
    const SlotStates states = {TriageState::working, std::nullopt, TriageState::blocked};
    // Nothing overflows, so the 4 waiting and the text width of 99 must have no effect.
    const MenuBarRow::Layout plain = MenuBarRow::layout(states, 0, 4, 6, 1, 99);
    EXPECT_EQ(plain.size, QSizeF(6 * 8 + 5 * 3, 18)); // no text, no extra width
    EXPECT_TRUE(plain.text.isEmpty());
    ASSERT_EQ(plain.squares.size(), 6u);
    EXPECT_EQ(plain.squares[0].rect, QRectF(0, 5, 8, 8));
    // Squares of 8 with gaps of 3 advance by 11, so the third starts at 22; (18 - 8) / 2 = 5
    // centres it in the row.
    EXPECT_EQ(plain.squares[2].rect, QRectF(22, 5, 8, 8));
    EXPECT_EQ(plain.squares[0].radius, 2);
    EXPECT_EQ(plain.squares[0].colour, palette(TriageState::working).accent);
    EXPECT_EQ(plain.squares[1].colour, std::nullopt);
    // Places past the end of the state list are drawn like holes, without a colour.
    EXPECT_EQ(plain.squares[5].colour, std::nullopt);

    const MenuBarRow::Layout counted = MenuBarRow::layout(states, 5, 0, 6, 2, 20);
    EXPECT_EQ(counted.text, QStringLiteral("+5"));
    // At scale 2 the squares take 2 × 63 = 126 and the gap before the text 6. The text width of 20
    // is added as given, not scaled again.
    EXPECT_EQ(counted.size, QSizeF(126 + 6 + 20, 36));
    EXPECT_EQ(counted.textX, 132);
    EXPECT_FALSE(counted.textInDoneAccent);
    EXPECT_TRUE(MenuBarRow::layout(states, 5, 2, 6, 1, 10).textInDoneAccent);
    // A line 13 high (10 up, 3 down) in an 18-point row starts 2.5 from the top.
    EXPECT_EQ(MenuBarRow::textTop(1, 10, 3), 2.5);
    EXPECT_EQ(MenuBarRow::textTop(2, 20, 6), 5);
}
