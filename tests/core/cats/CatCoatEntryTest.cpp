/*
 * Checks how coat entries are read from text: one entry is split at colons into name, seed and
 * state, and a list is split at commas into entries. Empty pieces are dropped at both levels.
 * Malformed entries are kept and marked as not valid.
 */
#include "core/cats/CatCoatEntry.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(CatCoatEntry, AnEntryNeedsExactlyThreePiecesEndingInAState)
{
    struct Row {
        QString text;
        bool valid;
        QString name;
        QString seed;
        TriageState state;
    };
    // "a::b:done" loses its empty piece and leaves three, so it is valid. "Done" and " done" fail
    // because the state must match exactly, with no trimming or change of case.
    const Row rows[] = {
        {QStringLiteral("a:b:stale"), true, QStringLiteral("a"), QStringLiteral("b"),
         TriageState::stale},
        {QStringLiteral("a::b:done"), true, QStringLiteral("a"), QStringLiteral("b"),
         TriageState::done},
        {QStringLiteral(":x:1:blocked:"), true, QStringLiteral("x"), QStringLiteral("1"),
         TriageState::blocked},
        {QStringLiteral("a:b"), false, {}, {}, {}},
        {QStringLiteral("a:b:c:d"), false, {}, {}, {}},
        {QStringLiteral("a:b:Done"), false, {}, {}, {}},
        {QStringLiteral("a:b: done"), false, {}, {}, {}},
        {QStringLiteral(":::"), false, {}, {}, {}},
    };
    for (const Row& row : rows) {
        const CatCoatEntry entry = CatCoatEntry::entry(row.text);
        EXPECT_EQ(entry.text, row.text);
        EXPECT_EQ(entry.valid, row.valid) << row.text.toStdString();
        // The other fields of rows that are not valid are fillers and are not compared.
        if (row.valid) {
            EXPECT_EQ(entry.name, row.name);
            EXPECT_EQ(entry.seed, row.seed);
            EXPECT_EQ(entry.state, row.state);
        }
    }
}

TEST(CatCoatEntry, EmptyEntriesOfTheListAreDropped)
{
    // The commas give four pieces, two of them empty, which leaves x and y.
    const QList<CatCoatEntry> entries = CatCoatEntry::list(u"x:1:done,,y:2:blocked,");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, QStringLiteral("x"));
    EXPECT_EQ(entries[1].name, QStringLiteral("y"));
    EXPECT_TRUE(CatCoatEntry::list(u",").isEmpty());
    EXPECT_TRUE(CatCoatEntry::list(u"").isEmpty());

    // An invalid entry stays in the list, as it stood, so that it can be reported.
    const QList<CatCoatEntry> mixed = CatCoatEntry::list(u"good:1:done, bad");
    ASSERT_EQ(mixed.size(), 2);
    EXPECT_TRUE(mixed[0].valid);
    EXPECT_FALSE(mixed[1].valid);
    // The leading blank survives, so the text can be reported just as it was typed.
    EXPECT_EQ(mixed[1].text, QStringLiteral(" bad"));
}
