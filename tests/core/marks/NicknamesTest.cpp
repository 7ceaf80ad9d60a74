/*
 * Covers names given to sessions and folders, held in one map and stored as JSON. A session hosted
 * by the app can share its name with the app's own record: both lead to keys starting with
 * "work:", and interchangeable id prefixes are tried in turn. Setting a name writes under the
 * first pair key and the session's own key, and a lookup goes through the pair keys before that
 * own key. What is displayed falls back from the user's name to a real title or a folder name.
 * Loading accepts two file forms, but saving writes just one.
 */
#include "core/marks/Nicknames.h"

#include "support/SessionBuilder.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// A Claude Code session hosted by the Claude app, and the app's own record of the same work.
Session hostedCode(const char* hostSessionID)
{
    Session s = test::keyed("claude-code", "code-1");
    s.hostSessionID = QString::fromUtf8(hostSessionID);
    return s;
}

// Leaving out the subtitle gives an empty one, which equals a null QString in comparisons.
CustomName name(const char* title, const char* subtitle = "")
{
    return CustomName{QString::fromUtf8(title), QString::fromUtf8(subtitle)};
}

// Asks the paths object for the location, while several tests write to the spelled-out path, so
// the two must agree for those tests to work.
QString namesFile(const test::TempHome& home)
{
    return home.paths().storeFile(QStringLiteral("names.json"));
}

} // namespace

TEST(Nicknames, KeysAndPairKeys)
{
    // The pair keys begin with the id as it stands, followed by the other two prefixes in the
    // order cse_, session_, cshk_. For cshk_77 that gives cshk_77, cse_77, session_77. An id
    // without one of these prefixes has a single pair key, and a plain claude-code session without
    // a host has none.
    struct Row {
        Session session;
        QString key;
        QStringList pairKeys;
    } rows[] = {
        {test::keyed("claude-code", "abc"), "claude-code:abc", {}},
        {test::keyed("claude-code-remote", "r1"), "work:r1", {"work:r1"}},
        {test::keyed("claude-cowork", "cse_9"),
         "work:cse_9",
         {"work:cse_9", "work:session_9", "work:cshk_9"}},
        {hostedCode("session_01AB"),
         "work:session_01AB",
         {"work:session_01AB", "work:cse_01AB", "work:cshk_01AB"}},
        {hostedCode("cshk_77"), "work:cshk_77", {"work:cshk_77", "work:cse_77", "work:session_77"}},
        {hostedCode("local_5"), "work:local_5", {"work:local_5"}},
        {hostedCode("xcse_5"), "work:xcse_5", {"work:xcse_5"}}, // a prefix only at the start
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Nicknames::key(row.session), row.key);
        EXPECT_EQ(Nicknames::pairKeys(row.session), row.pairKeys) << row.key.toStdString();
    }
}

TEST(Nicknames, SetTrimsAndStoresUnderFirstPairKeyAndSessionKey)
{
    Nicknames nicknames;
    const Session s = hostedCode("session_X");
    nicknames.set(name("  Login \n", "\t api  "), s);
    EXPECT_EQ(nicknames.names,
              (QHash<QString, CustomName>{{"work:session_X", name("Login", "api")},
                                          {"claude-code:code-1", name("Login", "api")}}));

    // A blank title alone does not remove the name, because the subtitle still has text after
    // trimming.
    nicknames.set(name("   ", " api "), s);
    EXPECT_EQ(nicknames.ownName(s), name("", "api"));

    // Without pair keys there is just one entry, under the session's own key.
    Nicknames alone;
    const Session unpaired = test::keyed("claude-code", "solo");
    alone.set(name("Solo"), unpaired);
    EXPECT_EQ(alone.names, (QHash<QString, CustomName>{{"claude-code:solo", name("Solo")}}));
}

TEST(Nicknames, BlankOrMissingNameUnnames)
{
    // A missing name and one that is blank in both parts must act alike, so both go through the
    // same steps.
    for (const std::optional<CustomName>& blank :
         {std::optional<CustomName>(), std::optional<CustomName>(name("   ", " \n "))}) {
        Nicknames nicknames;
        const Session s = hostedCode("cse_X");
        // This entry uses a different prefix from the session's cse_X, so removing just the first
        // pair key would leave the partner's name behind.
        nicknames.names.insert(QStringLiteral("work:session_X"), name("Partner's"));
        nicknames.names.insert(QStringLiteral("/code/app"), name("Folder"));
        nicknames.set(name("Mine"), s);
        nicknames.set(blank, s);
        EXPECT_EQ(nicknames.ownName(s), std::nullopt);
        // Every pair variant goes; the name of a folder is never touched.
        EXPECT_EQ(nicknames.names, (QHash<QString, CustomName>{{"/code/app", name("Folder")}}));
    }
}

TEST(Nicknames, PairsShareNamesAcrossPrefixes)
{
    const Session code = hostedCode("session_X");
    Session app = test::keyed("claude-code-remote", "cse_X"); // pairs by its own id
    Nicknames nicknames;

    nicknames.set(name("Shared"), app);
    EXPECT_EQ(nicknames.ownName(code), name("Shared"));

    // The app's record looks under cse_X first, where "Shared" was stored, while the code session
    // writes under session_X. The new name is seen from both sides only because the older variant
    // does not survive the change.
    nicknames.set(name("From code"), code);
    EXPECT_EQ(nicknames.ownName(app), name("From code"));

    // Un-naming the app's record removes every pair entry; the code session still has the
    // name under its own session key, found last.
    nicknames.set(std::nullopt, app);
    EXPECT_EQ(nicknames.ownName(app), std::nullopt);
    EXPECT_EQ(nicknames.ownName(code), name("From code"));
    EXPECT_EQ(nicknames.names.size(), 1);
}

TEST(Nicknames, PairKeysAreSearchedBeforeTheSessionKey)
{
    const Session s = hostedCode("cse_1");
    Nicknames nicknames;
    // Entries go straight into the map, since set() would tidy up the other variants and this mix
    // could not arise. The third variant already beats the session key, and adding the first
    // variant then beats both.
    nicknames.names.insert(QStringLiteral("claude-code:code-1"), name("Session"));
    nicknames.names.insert(QStringLiteral("work:cshk_1"), name("Third variant"));
    EXPECT_EQ(nicknames.ownName(s), name("Third variant"));
    nicknames.names.insert(QStringLiteral("work:cse_1"), name("First variant"));
    EXPECT_EQ(nicknames.ownName(s), name("First variant"));
}

TEST(Nicknames, DisplayNameKeepsRealTitlesOverFolderNames)
{
    Nicknames nicknames;
    nicknames.names.insert(QStringLiteral("/code/my_app"), name("The App", "main"));

    Session real = test::keyed("claude-code", "a");
    real.workingDirectory = QStringLiteral("/code/my_app");
    real.title = QStringLiteral("fix-login-form");
    // The variants are copied from one another and differ in one respect each. The last two start
    // from the derived one, so their titles count as derived too and only the folder separates
    // them.
    Session derived = real;
    derived.titleIsDerived = true;
    Session untitled = real;
    untitled.title.reset();
    Session emptyTitle = real;
    // The title is present but empty here, unlike the untitled case, and must fall through to the
    // folder name in the same way.
    emptyTitle.title = QString();
    Session elsewhere = derived;
    elsewhere.workingDirectory = QStringLiteral("/code/other");
    Session noFolder = derived;
    noFolder.workingDirectory.reset();

    // A title the user did not name is split at its first dash: "fix-login-form" becomes "FIX"
    // above "login form". The same split serves derived titles when no folder name is found.
    EXPECT_EQ(nicknames.displayName(real), name("FIX", "login form"));
    EXPECT_EQ(nicknames.displayName(derived), name("The App", "main"));
    EXPECT_EQ(nicknames.displayName(untitled), name("The App", "main"));
    EXPECT_EQ(nicknames.displayName(emptyTitle), name("The App", "main"));
    EXPECT_EQ(nicknames.displayName(elsewhere), name("FIX", "login form"));
    EXPECT_EQ(nicknames.displayName(noFolder), name("FIX", "login form"));
    EXPECT_EQ(nicknames.name(derived), name("The App", "main"));
    EXPECT_EQ(nicknames.projectName(noFolder), std::nullopt);

    // The user's own name wins over everything.
    nicknames.set(name("Mine"), real);
    EXPECT_EQ(nicknames.displayName(real), name("Mine"));
    EXPECT_EQ(nicknames.name(real), name("Mine"));
}

TEST(Nicknames, SavesAndLoadsTheCurrentForm)
{
    test::TempHome home;
    Nicknames nicknames;
    nicknames.names.insert(QStringLiteral("/code/app"), name("Folder", ""));
    nicknames.names.insert(QStringLiteral("work:cse_1"), name("Ünïcode \"q\"", "sub"));
    ASSERT_TRUE(nicknames.save(home.paths()));

    const QByteArray bytes = home.read(namesFile(home));
    // The slashes in the key are escaped and the file has no line breaks, so the exact bytes are
    // checked before the round trip.
    EXPECT_TRUE(bytes.contains(R"("\/code\/app":{)")) << bytes.constData();
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_EQ(Nicknames::load(home.paths()), nicknames);
}

TEST(Nicknames, LoadsTheOlderFormAndRewritesItInTheCurrentOne)
{
    test::TempHome home;
    // In the older form the value is a bare string. It becomes the title, with an empty subtitle,
    // and the next save turns it into an object with both members.
    home.write(QStringLiteral(".local/share/Purrlot/names.json"),
               R"({"claude-code:abc":"Fix login"})");
    Nicknames nicknames = Nicknames::load(home.paths());
    EXPECT_EQ(nicknames.names,
              (QHash<QString, CustomName>{{"claude-code:abc", name("Fix login", "")}}));

    ASSERT_TRUE(nicknames.save(home.paths()));
    const QJsonObject saved = QJsonDocument::fromJson(home.read(namesFile(home))).object();
    EXPECT_EQ(saved.value(QStringLiteral("claude-code:abc")).toObject(),
              (QJsonObject{{"title", "Fix login"}, {"subtitle", ""}}));
}

TEST(Nicknames, FilesInNeitherFormLoadAsNoNames)
{
    // Loading is all or nothing. In the second and fourth cases a:1 is valid, yet it is dropped
    // along with the entry that does not fit.
    const QByteArray files[] = {
        R"({"a:1":{"title":"T"}})",                                    // no subtitle
        R"({"a:1":{"title":"T","subtitle":"s"},"a:2":{"title":"U"}})", // one bad entry
        R"({"a:1":{"title":"T","subtitle":2}})",
        R"({"a:1":{"title":"T","subtitle":"s"},"a:2":"U"})", // the two forms mixed
        R"({"a:1":null})",
        R"(["a:1","T"])",
        R"({"a:1":"T")", // truncated
        "",
    };
    for (const QByteArray& file : files) {
        test::TempHome home;
        home.write(QStringLiteral(".local/share/Purrlot/names.json"), file);
        EXPECT_TRUE(Nicknames::load(home.paths()).names.isEmpty()) << file.constData();
    }

    test::TempHome empty;
    EXPECT_TRUE(Nicknames::load(empty.paths()).names.isEmpty());

    // Other members of an entry are ignored.
    test::TempHome extra;
    extra.write(QStringLiteral(".local/share/Purrlot/names.json"),
                R"({"a:1":{"title":"T","subtitle":"s","colour":3}})");
    EXPECT_EQ(Nicknames::load(extra.paths()).names,
              (QHash<QString, CustomName>{{"a:1", name("T", "s")}}));
}

TEST(Nicknames, AFailedWriteIsNotReportedAsSaved)
{
    test::TempHome home;
    home.write(QStringLiteral(".local/share/Purrlot"), "a file where the folder should be");
    Nicknames nicknames;
    nicknames.set(name("Kept"), test::keyed("claude-code", "a"));
    EXPECT_FALSE(nicknames.save(home.paths()));
    // The failed save leaves the name in memory, so the caller can still try again.
    EXPECT_EQ(nicknames.names.size(), 1);
}
