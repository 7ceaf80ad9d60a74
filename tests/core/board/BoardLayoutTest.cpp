#include "core/board/BoardLayout.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// "A,-,B" as slot ids.
SlotIds ids(const char* text)
{
    SlotIds result;
    if (!*text)
        return result;
    for (const QString& part : QString::fromUtf8(text).split(u',')) {
        if (part == u"-")
            result.push_back(std::nullopt);
        else
            result.push_back(part);
    }
    return result;
}

QString text(const SlotIds& order)
{
    QStringList parts;
    for (const auto& id : order)
        parts.append(id.value_or(QStringLiteral("-")));
    return parts.join(u',');
}

} // namespace

TEST(BoardLayout, StepsOriginsAndGridFrame)
{
    const BoardLayout seven(7, 5, 1.0);
    EXPECT_EQ(seven.step(), QSizeF(112, 86));
    EXPECT_EQ(seven.origin(6), QPointF(112, 86));
    EXPECT_EQ(seven.origin(0), QPointF(0, 0));
    EXPECT_EQ(seven.gridSize(), QSizeF(552, 164));
    EXPECT_EQ(seven.contentSize(), QSizeF(576, 188));

    EXPECT_EQ(BoardLayout(3, 3, 1.0).gridSize().width(), 328);
    // The controller's columns can exceed the slots for a moment; the grid frame cannot.
    EXPECT_EQ(BoardLayout(3, 5, 1.0).gridSize().width(), 328);

    const BoardLayout empty(0, 0, 0.5);
    EXPECT_EQ(empty.slotCount(), 1);
    EXPECT_EQ(empty.columns(), 1);
    EXPECT_EQ(empty.rows(), 1);
    EXPECT_EQ(empty.gridSize(), QSizeF(52, 39));
}

TEST(BoardLayout, WhichSlotAPointHits)
{
    const BoardLayout layout(7, 5, 1.0);
    EXPECT_EQ(layout.slotAt({12, 12}), 0);
    EXPECT_EQ(layout.slotAt({12 + 103.9, 12 + 77.9}), 0);
    EXPECT_EQ(layout.slotAt({12 + 104, 50}), std::nullopt); // in the gap
    EXPECT_EQ(layout.slotAt({12 + 112, 12 + 86}), 6);
    EXPECT_EQ(layout.slotAt({11.9, 50}), std::nullopt);         // in the margin
    EXPECT_EQ(layout.slotAt({12 + 5 * 112, 20}), std::nullopt); // beside the last column
    EXPECT_EQ(layout.slotAt({20, 12 + 2 * 86}), 10);            // a row past the board: a held tile
}

TEST(BoardLayout, DropTargetsCountSlotsInReadingOrder)
{
    const BoardLayout layout(12, 5, 1.0);
    struct Row {
        qint64 origin;
        QSizeF moved;
        qint64 target;
    };
    const Row rows[] = {
        {7, {-60, 0}, 6},                      // -0.54 steps round to -1
        {7, {-50, 0}, 7},                      // stays
        {7, {400, 300}, 11},                   // 7 + 4 + 3 × 5 = 26, kept on the board
        {7, {56, 0}, 8},                       // half a step rounds away from zero
        {7, {-56, 0}, 6},    {2, {0, -86}, 0}, // above the first row
        {4, {112, 0}, 5},                      // past a row's end onto the next row
        {5, {-112, 0}, 4},   {0, {1e300, 1e300}, 11}, {11, {-1e300, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.origin << " by " << row.moved.width() << "," << row.moved.height());
        EXPECT_EQ(layout.dropTarget(row.origin, row.moved), row.target);
    }
    EXPECT_EQ(BoardLayout(20, 5, 1.0).dropTarget(2, {120, 90}), 8);
}

TEST(BoardOrder, HeldOrderKeepsPlacesAndFillsHoles)
{
    struct Row {
        const char* held;
        const char* current;
        const char* order;
    };
    const Row rows[] =
        {
            {"A,B,C", "A,C,D", "A,D,C"}, // B went away, D takes its place
            {"A,B", "A,B,C,D", "A,B,C,D"},
            {"A,-,B", "A,B,C", "A,C,B"}, // an empty pinned slot is a hole too
            {"A,B,C", "A,B,C", "A,B,C"},
            {"A,B,C", "C,B,A", "A,B,C"}, // reordering underneath does not show
            {"A,B,C", "", "-,-,-"},
            {"", "A,B", "A,B"},
            {"A,B,C", "-,-,-,D", "D,-,-"},
            {"A,B", "B,C,D,E", "C,B,D,E"},
        };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.held << " over " << row.current);
        EXPECT_EQ(text(BoardOrder::heldOrder(ids(row.held), ids(row.current))),
                  QString::fromUtf8(row.order));
    }
}

TEST(BoardOrder, DisplayIndexPreviewsADrop)
{
    const SlotIds order = ids("A,B,-,C,D");
    QHash<QString, qint64> index = BoardOrder::displayIndex(order, std::nullopt);
    EXPECT_EQ(index.size(), 4);
    EXPECT_EQ(index.value(QStringLiteral("C")), 3);

    // B dragged to slot 3: the entries between shift up by one.
    index = BoardOrder::displayIndex(order, TileDrag{QStringLiteral("B"), {}, 1, 3});
    EXPECT_EQ(index.value(QStringLiteral("A")), 0);
    EXPECT_EQ(index.value(QStringLiteral("C")), 2);
    EXPECT_EQ(index.value(QStringLiteral("B")), 3);
    EXPECT_EQ(index.value(QStringLiteral("D")), 4);

    // Targets beyond the order stick to its ends.
    index = BoardOrder::displayIndex(order, TileDrag{QStringLiteral("D"), {}, 4, -3});
    EXPECT_EQ(index.value(QStringLiteral("D")), 0);
    EXPECT_EQ(index.value(QStringLiteral("A")), 1);
    index = BoardOrder::displayIndex(order, TileDrag{QStringLiteral("A"), {}, 0, 99});
    EXPECT_EQ(index.value(QStringLiteral("A")), 4);

    // A dragged id that is not on the board changes nothing.
    index = BoardOrder::displayIndex(order, TileDrag{QStringLiteral("Z"), {}, 0, 2});
    EXPECT_EQ(index, BoardOrder::displayIndex(order, std::nullopt));
}

TEST(BoardOrder, TheDraggedTileStaysAtItsOriginWithoutGliding)
{
    const SlotIds order = ids("A,B,C");
    const TileDrag drag{QStringLiteral("A"), {40, 0}, 0, 2};
    const auto index = BoardOrder::displayIndex(order, drag);
    EXPECT_EQ(BoardOrder::placement(QStringLiteral("A"), index, drag),
              (BoardOrder::Placement{0, -1}));
    EXPECT_EQ(BoardOrder::placement(QStringLiteral("B"), index, drag),
              (BoardOrder::Placement{0, 0}));
    EXPECT_EQ(BoardOrder::placement(QStringLiteral("C"), index, drag),
              (BoardOrder::Placement{1, 1}));
    EXPECT_EQ(BoardOrder::placement(QStringLiteral("Z"), index, std::nullopt),
              (BoardOrder::Placement{0, 0}));
}

TEST(BoardOrder, TilesGlideWithASlightOvershoot)
{
    const Spring glide = BoardOrder::glide();
    double furthest = 0;
    for (int i = 1; i <= 100; ++i)
        furthest = std::max(furthest, glide.position(0, 100, i / 100.0));
    EXPECT_GT(furthest, 100);
    EXPECT_LT(furthest, 105);
    EXPECT_NEAR(glide.position(0, 100, 0.32), 100, 5);
    EXPECT_NEAR(glide.position(0, 100, 1.0), 100, 0.1);
}
