/*
 * Follows a rename from start to each of its endings: commit, cancel, and focus leaving both
 * fields. Edits change only the draft, and the ending call hands it back at most once. Later calls
 * return nullopt, so overlapping key and focus events cannot deliver a name twice.
 */
#include "core/board/TileRename.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

const CustomName shown{QStringLiteral("FIX"), QStringLiteral("login form")};

} // namespace

TEST(TileRename, StartEditsACopyOfTheShownNameTitleFirst)
{
    TileRename rename;
    EXPECT_FALSE(rename.isRenaming());
    rename.start(shown);
    EXPECT_TRUE(rename.isRenaming());
    EXPECT_EQ(rename.draft(), shown);
    EXPECT_EQ(rename.focused(), TileRename::Line::title);
}

TEST(TileRename, ReturnCommitsOnceAndEscapeAfterItDoesNothing)
{
    TileRename rename;
    rename.start(shown);
    rename.edit(TileRename::Line::title, QStringLiteral("Login"));
    rename.focus(TileRename::Line::subtitle);
    rename.edit(TileRename::Line::subtitle, QString());

    // The emptied subtitle is committed as empty; it does not fall back to the shown one.
    EXPECT_EQ(rename.commit(), (CustomName{QStringLiteral("Login"), QString()}));
    EXPECT_FALSE(rename.isRenaming());
    EXPECT_EQ(rename.focused(), std::nullopt);
    EXPECT_EQ(rename.commit(), std::nullopt);
    // The focus leaving after the commit finds the rename over.
    EXPECT_EQ(rename.commitIfAbandoned(), std::nullopt);
}

TEST(TileRename, EscapeDropsTheDraft)
{
    TileRename rename;
    rename.start(shown);
    rename.edit(TileRename::Line::title, QStringLiteral("typo"));
    // cancel takes the name to return to, and the draft reads as that name afterwards instead of
    // "typo".
    rename.cancel(shown);
    EXPECT_FALSE(rename.isRenaming());
    EXPECT_EQ(rename.draft(), shown);
    EXPECT_EQ(rename.commitIfAbandoned(), std::nullopt);
    EXPECT_EQ(rename.commit(), std::nullopt);
}

TEST(TileRename, FocusLeavingBothFieldsCommitsTheDraft)
{
    TileRename rename;
    rename.start(shown);
    rename.edit(TileRename::Line::title, QString());
    rename.edit(TileRename::Line::subtitle, QString());
    // Moving between the fields is not leaving.
    rename.focus(TileRename::Line::subtitle);
    // The subtitle still has the focus, so the call returns nothing and the rename goes on.
    EXPECT_EQ(rename.commitIfAbandoned(), std::nullopt);
    EXPECT_TRUE(rename.isRenaming());

    // No focused line means that both fields were left; only now does commitIfAbandoned end the
    // rename.
    rename.focus(std::nullopt);
    // Both lines emptied: the empty name goes to the model, which drops the user's name.
    EXPECT_EQ(rename.commitIfAbandoned(), CustomName{});
    EXPECT_FALSE(rename.isRenaming());
}
