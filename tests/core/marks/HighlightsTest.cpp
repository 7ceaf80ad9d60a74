/*
 * Checks that highlights are a set of provider and session id keys, stored as one JSON array under
 * a temporary home. Here highlight() and remove() change the set in memory, save() writes it out
 * and load() builds a new set from whatever the file holds. A file that is missing or malformed
 * counts as no highlights, while a failed save is reported to the caller.
 */
#include "core/marks/Highlights.h"

#include "support/SessionBuilder.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

const QString app = QStringLiteral("/work/app");

} // namespace

TEST(Highlights, MarksSessionsByProviderAndId)
{
    const Session code = test::keyed("claude-code", "x", app);
    const Session chat = test::keyed("claude-chat", "x", app);
    Highlights highlights;
    EXPECT_TRUE(highlights.isEmpty());

    highlights.highlight(code);
    EXPECT_EQ(highlights.keys, QSet<QString>{QStringLiteral("claude-code:x")});
    EXPECT_TRUE(highlights.contains(code));
    EXPECT_FALSE(highlights.contains(chat));

    highlights.remove(chat); // not highlighted: nothing changes
    EXPECT_TRUE(highlights.contains(code));
    highlights.remove(code);
    EXPECT_TRUE(highlights.isEmpty());
}

TEST(Highlights, SavesSortedAndLoadsItBack)
{
    test::TempHome home;
    // The file is unsorted and names one key twice. Loading into a set leaves two keys, and saving
    // sorts them, so equal sets give equal bytes.
    const QString file = home.write(QStringLiteral(".local/share/Purrlot/highlights.json"),
                                    R"(["claude-code:b","claude-code:a","claude-code:a"])");
    const Highlights highlights = Highlights::load(home.paths());
    EXPECT_EQ(highlights.keys.size(), 2);
    ASSERT_TRUE(highlights.save(home.paths()));
    EXPECT_EQ(home.read(file), QByteArray(R"(["claude-code:a","claude-code:b"])"));
    EXPECT_EQ(Highlights::load(home.paths()), highlights);

    // An empty set is written as an empty array, replacing the keys saved before it.
    ASSERT_TRUE(Highlights{}.save(home.paths()));
    EXPECT_EQ(home.read(file), QByteArray("[]"));
}

TEST(Highlights, AMissingOrBadFileLoadsEmpty)
{
    test::TempHome home;
    EXPECT_TRUE(Highlights::load(home.paths()).isEmpty());
    // The second case holds one good key beside a nested array, and the whole file is rejected
    // rather than loaded in part.
    for (const QByteArray& bytes : {QByteArray(R"({"claude-code:x":true})"),
                                    QByteArray(R"(["claude-code:x",["y"]])"), QByteArray("nul")}) {
        home.write(QStringLiteral(".local/share/Purrlot/highlights.json"), bytes);
        EXPECT_TRUE(Highlights::load(home.paths()).isEmpty()) << bytes.constData();
    }
}

TEST(Highlights, AFailedWriteReportsFalseAndTheNextSaveWritesTheKeys)
{
    test::TempHome home;
    // A plain file stands where the store folder belongs, so nothing can be created below that
    // path.
    const QString blocker = home.write(QStringLiteral(".local/share/Purrlot"), "in the way");
    Highlights highlights;
    highlights.highlight(test::keyed("claude-code", "x", app));
    EXPECT_FALSE(highlights.save(home.paths()));

    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(highlights.save(home.paths()));
    EXPECT_EQ(Highlights::load(home.paths()), highlights);
}
