/*
 * Checks when the board freezes its tile order and when its backdrop turns solid. A hold keeps a
 * snapshot of slot ids, taken when the pointer comes over or a rename starts, and order() fits the
 * current sessions into it. The snapshot goes only when neither reason is left. Solidity is
 * decided separately, so the board can stay solid for a moment after the order is released.
 */
#include "core/board/BoardHold.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

const SlotIds abc = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
const SlotIds acd = {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")};

} // namespace

TEST(BoardHold, ThePointerHoldsTheOrderUntilItLeaves)
{
    BoardHold hold;
    EXPECT_EQ(hold.order(abc), abc);
    hold.setPointerOver(true, abc);
    EXPECT_EQ(hold.held(), abc);
    const SlotIds held = {QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("C")};
    // A and C keep their places from the snapshot, and the newcomer D fills the hole that B left.
    EXPECT_EQ(hold.order(acd), held);
    // Coming over again does not take a new snapshot.
    hold.setPointerOver(true, acd);
    EXPECT_EQ(hold.held(), abc);
    hold.setPointerOver(false, acd);
    EXPECT_EQ(hold.held(), std::nullopt);
    EXPECT_EQ(hold.order(acd), acd);
}

TEST(BoardHold, AnEditIsAdoptedAtOnceWhileHeld)
{
    BoardHold hold;
    // With nothing held there is no snapshot to replace, and adopting an order must not start a
    // hold.
    hold.adopt(abc);
    EXPECT_EQ(hold.held(), std::nullopt);
    hold.setPointerOver(true, abc);
    hold.adopt(acd);
    EXPECT_EQ(hold.held(), acd);
}

TEST(BoardHold, ARenameHoldsAndThenShowsTheNewName)
{
    BoardHold hold;
    EXPECT_EQ(hold.startRename(abc), QStringLiteral("rename started: board held solid"));
    EXPECT_EQ(hold.held(), abc);
    // The pointer leaving during a rename keeps the hold.
    hold.setPointerOver(true, abc);
    hold.setPointerOver(false, abc);
    EXPECT_EQ(hold.held(), abc);

    EXPECT_EQ(hold.endRename(), QStringLiteral("rename ended: board held solid for 3.0 seconds"));
    EXPECT_EQ(hold.held(), std::nullopt);
    EXPECT_TRUE(hold.showingNewName());
    // The order is free again, yet the backdrop stays solid until newNameShown() ends this moment.
    // The test calls it directly and does not wait out the seconds named in the message.
    EXPECT_EQ(hold.shownTransparency(0.5, false, false, false), 0);
    EXPECT_EQ(hold.newNameShown(), QStringLiteral("rename hold over: board back to see-through"));
    EXPECT_EQ(hold.shownTransparency(0.5, false, false, false), 0.5);
}

TEST(BoardHold, ARenameUnderThePointerKeepsTheHoldAfterwards)
{
    BoardHold hold;
    hold.setPointerOver(true, abc);
    hold.startRename(acd);
    EXPECT_EQ(hold.held(), abc); // already held, stays held
    // The pointer is still over the board, so ending the rename removes only one of the two
    // reasons to hold.
    hold.endRename();
    EXPECT_EQ(hold.held(), abc);
    EXPECT_EQ(hold.newNameShown(),
              QStringLiteral("rename hold over: board back to solid, pointer over it"));
}

TEST(BoardHold, ANewRenameEndsTheNewNameMoment)
{
    BoardHold hold;
    hold.startRename(abc);
    hold.endRename();
    EXPECT_TRUE(hold.showingNewName());
    hold.startRename(abc);
    EXPECT_FALSE(hold.showingNewName());
    EXPECT_TRUE(hold.isRenaming());
}

TEST(BoardHold, TheBackdropIsSolidWhileTheUserWorksWithTheBoard)
{
    BoardHold idle;
    // Zero means solid. The stored value of 0.6 comes through only when no drag, window move,
    // pointer or rename is active; one of them is enough to override it.
    EXPECT_EQ(idle.shownTransparency(0.6, false, false, false), 0.6);
    EXPECT_EQ(idle.shownTransparency(0.6, true, false, false), 0); // a handle drag
    EXPECT_EQ(idle.shownTransparency(0.6, false, true, false), 0); // a window move
    EXPECT_EQ(idle.shownTransparency(0.6, false, false, true), 0); // a tile drag
    BoardHold over;
    over.setPointerOver(true, abc);
    EXPECT_EQ(over.shownTransparency(0.6, false, false, false), 0);
    BoardHold renaming;
    renaming.startRename(abc);
    EXPECT_EQ(renaming.shownTransparency(0.6, false, false, false), 0);

    EXPECT_FALSE(BoardHold::tracksPointer(0));
    EXPECT_TRUE(BoardHold::tracksPointer(0.01));
}
