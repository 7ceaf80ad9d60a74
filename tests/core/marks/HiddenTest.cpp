/*
 * Checks a set of hidden keys that holds two kinds of entry side by side: a session's own key,
 * made of provider and id, and a folder's working directory. A session counts as hidden when
 * either of its keys is in the set, so the tests hide by one kind and query through the other.
 * Showing a session takes out both. The later tests send the set through its JSON file in a
 * temporary home and compare exact bytes, unusable contents and a failed write.
 */
#include "core/marks/Hidden.h"

#include "support/SessionBuilder.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

QSet<QString> set(std::initializer_list<const char*> keys)
{
    QSet<QString> result;
    for (const char* key : keys)
        result.insert(QString::fromUtf8(key));
    return result;
}

const QString project = QStringLiteral("/work/app");

} // namespace

TEST(Hidden, KeysAreProviderAndSessionIdAndTheWorkingDirectory)
{
    EXPECT_EQ(Hidden::key(test::keyed("claude-code", "x")), QStringLiteral("claude-code:x"));
    EXPECT_EQ(Hidden::projectKey(test::keyed("claude-code", "x", project)), project);
    EXPECT_EQ(Hidden::projectKey(test::keyed("claude-code", "x")), std::nullopt);
}

TEST(Hidden, HidingAProjectHidesEverySessionInThatFolder)
{
    const Session a = test::keyed("claude-code", "a", project);
    const Session b = test::keyed("claude-code", "b", project);
    const Session elsewhere = test::keyed("claude-code", "c", QStringLiteral("/work/other"));

    Hidden hidden;
    hidden.hideProject(a);
    EXPECT_EQ(hidden.keys, set({"/work/app"}));
    EXPECT_TRUE(hidden.hides(b)); // its own key is absent
    EXPECT_TRUE(hidden.hidesProject(b));
    EXPECT_FALSE(hidden.hides(elsewhere));

    // Showing one session of the folder brings the whole folder back.
    hidden.show(a);
    EXPECT_TRUE(hidden.isEmpty());
    EXPECT_FALSE(hidden.hides(b));
}

TEST(Hidden, AProjectlessSessionIsHiddenByItsOwnKey)
{
    const Session loose = test::keyed("claude-code", "x");
    Hidden hidden;
    // With no working directory there is no project key, so the call falls back to the session's
    // own key. That is why hides() is true below while hidesProject() stays false.
    hidden.hideProject(loose);
    EXPECT_EQ(hidden.keys, set({"claude-code:x"}));
    EXPECT_TRUE(hidden.hides(loose));
    EXPECT_FALSE(hidden.hidesProject(loose));
    EXPECT_EQ(hidden.entries(loose), set({"claude-code:x"}));
}

TEST(Hidden, EntriesNameEveryKeyThatHidesTheSession)
{
    const Session s = test::keyed("claude-code", "x", project);
    Hidden hidden;
    EXPECT_TRUE(hidden.entries(s).isEmpty());

    hidden.hide(s);
    EXPECT_EQ(hidden.entries(s), set({"claude-code:x"}));
    hidden.hideProject(s);
    // This key belongs to another session, so count() gives 3 for the whole set while entries(s)
    // names just the two that hide s.
    hidden.hide(test::keyed("claude-code", "other"));
    EXPECT_EQ(hidden.entries(s), set({"claude-code:x", "/work/app"}));
    EXPECT_EQ(hidden.count(), 3);

    // Both of the session's entries must go; if the folder's stayed, the session would still be
    // hidden.
    hidden.show(s);
    EXPECT_TRUE(hidden.entries(s).isEmpty());
    EXPECT_EQ(hidden.keys, set({"claude-code:other"}));

    hidden.showEverything();
    EXPECT_TRUE(hidden.isEmpty());
}

TEST(Hidden, SessionsOfDifferentProvidersWithTheSameIdHideIndependently)
{
    const Session code = test::keyed("claude-code", "x");
    const Session chat = test::keyed("claude-chat", "x");
    Hidden hidden;
    hidden.hide(code);
    EXPECT_TRUE(hidden.hides(code));
    EXPECT_FALSE(hidden.hides(chat));
    hidden.hide(chat);
    hidden.show(code);
    EXPECT_FALSE(hidden.hides(code));
    EXPECT_TRUE(hidden.hides(chat));
}

TEST(Hidden, DuplicatesCollapseAndTheFileIsWrittenSorted)
{
    test::TempHome home;
    const QString file =
        home.write(QStringLiteral(".local/share/Purrlot/hidden.json"), R"(["b","a","a"])");
    // Loading into a set drops the second "a". A QSet has no dependable order, so the byte
    // comparison below holds only because saving sorts the keys.
    Hidden hidden = Hidden::load(home.paths());
    EXPECT_EQ(hidden.keys, set({"a", "b"}));
    ASSERT_TRUE(hidden.save(home.paths()));
    EXPECT_EQ(home.read(file), QByteArray(R"(["a","b"])"));
}

TEST(Hidden, SavesByCodePointWithSlashesEscapedAndLoadsItBack)
{
    test::TempHome home;
    // U+FFFD sorts before U+1F431 by code point, though not by UTF-16 unit.
    const Hidden hidden{{QStringLiteral("claude-code:x"), QStringLiteral("/work/app"),
                         QStringLiteral("\U0001F431"), QStringLiteral("\uFFFD")}};
    ASSERT_TRUE(hidden.save(home.paths()));
    // In UTF-16, U+1F431 begins with the surrogate D83D, which is below FFFD, so comparing QString
    // units would swap the last two entries. Characters outside ASCII are written as raw UTF-8.
    EXPECT_EQ(
        home.read(home.paths().storeFile(QStringLiteral("hidden.json"))),
        QByteArray("[\"\\/work\\/app\",\"claude-code:x\",\"\xEF\xBF\xBD\",\"\xF0\x9F\x90\xB1\"]"));
    EXPECT_EQ(Hidden::load(home.paths()), hidden);
}

TEST(Hidden, AMissingOrBadFileLoadsEmptyAndIsLeftAlone)
{
    test::TempHome home;
    EXPECT_TRUE(Hidden::load(home.paths()).isEmpty());

    // One element that isn't a string rejects the whole array: ["a",1] loads as empty, not as "a".
    const QByteArray bad[] = {
        "", "{\"a\":\"b\"}", "7", "[\"a\",1]", "[\"a\",null]", "[\"a\"", "[\"a\"] []", "\"a\"",
    };
    for (const QByteArray& bytes : bad) {
        const QString file = home.write(QStringLiteral(".local/share/Purrlot/hidden.json"), bytes);
        EXPECT_TRUE(Hidden::load(home.paths()).isEmpty()) << bytes.constData();
        EXPECT_EQ(home.read(file), bytes);
    }
}

TEST(Hidden, AFailedWriteReportsFalseAndTheNextSaveWritesTheKeys)
{
    test::TempHome home;
    // A regular file stands where the store's directory belongs, so the save can't create
    // hidden.json beneath it.
    const QString blocker = home.write(QStringLiteral(".local/share/Purrlot"), "in the way");
    const Hidden hidden{{QStringLiteral("claude-code:x")}};
    EXPECT_FALSE(hidden.save(home.paths()));

    ASSERT_TRUE(QFile::remove(blocker));
    // The failed save left the keys in memory, and this one also has to create the directory.
    ASSERT_TRUE(hidden.save(home.paths()));
    EXPECT_EQ(Hidden::load(home.paths()), hidden);
}
