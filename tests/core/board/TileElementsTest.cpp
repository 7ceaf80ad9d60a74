/*
 * Checks which parts of a tile are drawn, as decided from its scale and flags alone. A helper
 * builds the input with the optional parts switched on, and the whole set of resulting flags is
 * compared at once with a table row. The table covers the scale limits and renaming, and the
 * second test switches single flags to show that they act independently of those limits.
 */
#include "core/board/TileElements.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// Tag and pin are switched on here so that in the table the scale and renaming alone decide
// whether they show.
TileInputs at(double scale, bool renaming = false)
{
    TileInputs tile;
    tile.scale = scale;
    tile.isRenaming = renaming;
    tile.showsTag = true;
    tile.isPinned = true;
    return tile;
}

} // namespace

namespace purrlot {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of TileElements. It makes a failed comparison name each flag.
void PrintTo(const TileElements& e, std::ostream* out)
{
    *out << "full " << e.fullLayout << " header " << e.header << " tag " << e.tag << " title "
         << e.title << " subtitle " << e.subtitle << " fields " << e.renameFields << " age "
         << e.age << " pin " << e.pinMark << " glow " << e.highlightGlow << " lift " << e.dragLift;
}
} // namespace purrlot

// Which parts show at which scale, at the boundaries where each one appears.
TEST(TileElements, ByScaleAndRenaming)
{
    struct Row {
        double scale;
        bool renaming;
        // full, header, tag, title, subtitle, fields, age, pin
        TileElements shown;
    };
    // Each limit is inclusive and has a row just below it: full layout and title from 0.3, pin
    // from 0.45, age from 0.5, header and tag from 0.62, subtitle from 0.75. The flags are given
    // by position, so reordering the struct's members would change their meaning. Glow and lift
    // come last and are left at their defaults.
    const Row rows[] = {
        {0.2, false, {false, false, false, false, false, false, false, false}},
        {0.29, false, {false, false, false, false, false, false, false, false}},
        {0.3, false, {true, false, false, true, false, false, false, false}},
        {0.44, false, {true, false, false, true, false, false, false, false}},
        {0.45, false, {true, false, false, true, false, false, false, true}},
        {0.49, false, {true, false, false, true, false, false, false, true}},
        {0.5, false, {true, false, false, true, false, false, true, true}},
        {0.61, false, {true, false, false, true, false, false, true, true}},
        {0.62, false, {true, true, true, true, false, false, true, true}},
        {0.74, false, {true, true, true, true, false, false, true, true}},
        {0.75, false, {true, true, true, true, true, false, true, true}},
        {2.2, false, {true, true, true, true, true, false, true, true}},
        // Renaming always takes the full layout: fields instead of title, subtitle and age.
        {0.2, true, {true, false, false, false, false, true, false, false}},
        {0.29, true, {true, false, false, false, false, true, false, false}},
        {0.62, true, {true, true, true, false, false, true, false, true}},
        {1.0, true, {true, true, true, false, false, true, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.scale << (row.renaming ? " renaming" : ""));
        EXPECT_EQ(tileElements(at(row.scale, row.renaming)), row.shown);
    }
}

TEST(TileElements, TagPinGlowAndLiftFollowTheirFlags)
{
    TileInputs tile = at(1.0);
    tile.showsTag = false;
    tile.isPinned = false;
    TileElements shown = tileElements(tile);
    // The header depends on the scale and stays without its tag.
    EXPECT_TRUE(shown.header);
    EXPECT_FALSE(shown.tag);
    EXPECT_FALSE(shown.pinMark);
    EXPECT_FALSE(shown.highlightGlow);
    EXPECT_FALSE(shown.dragLift);

    tile.isHighlighted = true;
    // An offset on one axis is enough to count as being dragged, and its sign does not matter.
    tile.dragOffset = QSizeF(0, -3);
    shown = tileElements(tile);
    EXPECT_TRUE(shown.highlightGlow);
    EXPECT_TRUE(shown.dragLift);

    // The glow shows on a chip too.
    tile.scale = 0.2;
    // 0.2 lies below the 0.3 needed for the full layout, where the table shows every other part
    // off.
    EXPECT_TRUE(tileElements(tile).highlightGlow);
}
