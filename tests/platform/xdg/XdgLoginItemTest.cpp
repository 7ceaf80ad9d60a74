/*
 * Checks the switch that starts the program at login, which is kept as a desktop entry in the
 * autostart folder. Nearly every test works on a fresh temporary home, puts the entry, a link or
 * an obstacle in place, calls set or followProgram, and then reads the disk again. Both calls give
 * nothing on success and a message for the user on failure, so a bare EXPECT_TRUE on the result
 * expects a refusal. Besides the text of the entry, the tests pin down what must stay untouched:
 * links, their targets and entries that are switched off.
 */
#include "platform/xdg/XdgLoginItem.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace purrlot {
namespace {

// A login item with a home of its own. The order of the members matters, since program and item
// are both initialised from home. The program is only a path here, and the tests put no file at
// it.
struct Login {
    test::TempHome home;
    QString program = home.path() + QStringLiteral("/bin/purrlot");
    XdgLoginItem item{home.paths().configHome, program};
};

TEST(XdgLoginItem, OnWritesTheAutostartEntryAndOffRemovesIt)
{
    Login l;
    EXPECT_EQ(l.item.entryPath(),
              l.home.path() + QStringLiteral("/.config/autostart/purrlot.desktop"));
    EXPECT_FALSE(l.item.isEnabled());
    EXPECT_EQ(l.item.set(false), std::nullopt) << "nothing to remove is no failure";

    EXPECT_EQ(l.item.set(true), std::nullopt);
    EXPECT_TRUE(l.item.isEnabled());
    const QByteArray written = l.home.read(l.item.entryPath());
    EXPECT_EQ(written, "[Desktop Entry]\nType=Application\nName=Purrlot\nExec=\"" +
                           l.program.toUtf8() + "\"\nX-GNOME-Autostart-enabled=true\n");
    // A login entry names a command to run, so other users must not be able to change it.
    EXPECT_EQ(QFile::permissions(l.item.entryPath()) & QFile::WriteOther, 0);
    EXPECT_EQ(l.item.set(true), std::nullopt) << "again replaces it";

    EXPECT_EQ(l.item.set(false), std::nullopt);
    EXPECT_FALSE(l.home.exists(l.item.entryPath()));
    EXPECT_FALSE(l.item.isEnabled());
}

// Checks the two layers of escaping, which apply one after the other. A quote in the path first
// becomes \" and then \\" in the file; a single backslash becomes two and then four. A real line
// break is written as a backslash and the letter n, so the value stays on one line.
TEST(XdgLoginItem, TheProgramIsOneQuotedArgumentWhateverItsPathHolds)
{
    struct Case {
        const char* program;
        const char* exec;
    };
    // Inside the quotes ", `, $ and \ take a backslash; as a desktop-file string each backslash
    // is then written twice, and % is doubled so it is not read as a field code.
    const Case cases[] = {
        {"/opt/Purrlot/purrlot", R"("/opt/Purrlot/purrlot")"},
        {"/home/a b/My \"Cat\"/purrlot", R"("/home/a b/My \\"Cat\\"/purrlot")"},
        {"/x/$HOME/`id`/50%/purrlot", R"("/x/\\$HOME/\\`id\\`/50%%/purrlot")"},
        {"/x/back\\slash/purrlot", R"("/x/back\\\\slash/purrlot")"},
        {"/x/new\nline/purrlot", R"("/x/new\nline/purrlot")"},
    };
    for (const Case& c : cases) {
        const QString program = QString::fromUtf8(c.program);
        EXPECT_EQ(XdgLoginItem::execArgument(program), QString::fromUtf8(c.exec)) << c.program;
        // One line per key: nothing in a path can add a line to the entry.
        const QList<QByteArray> lines = XdgLoginItem::entry(program).split('\n');
        // Five lines that each end in a newline split into six pieces, the last one empty. A path
        // that broke its line would raise the count.
        EXPECT_EQ(lines.size(), 6) << c.program;
        // Index 3 is the Exec line, after the group header, Type and Name.
        EXPECT_EQ(lines[3], "Exec=" + QByteArray(c.exec)) << c.program;
    }
}

// An entry that is on and starts another copy of the program is written for this one; an entry
// that is off, missing or already this program's stays as it is.
TEST(XdgLoginItem, AnEntryThatIsOnFollowsTheProgram)
{
    // Relative, because the home's write takes paths below the home.
    const QString entryName = QStringLiteral(".config/autostart/purrlot.desktop");
    const struct {
        const char* name;
        QByteArray before; // empty: no entry
        bool rewritten;
    } rows[] = {
        {"on, for a build folder's program",
         XdgLoginItem::entry(QStringLiteral("/home/ann/src/purrlot/build/src/app/purrlot")), true},
        {"off, for a build folder's program",
         "[Desktop Entry]\nType=Application\nExec=/elsewhere/purrlot\nHidden=true\n", false},
        {"no entry", QByteArray(), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new home, so no entry is left over from the row before.
        Login l;
        if (!row.before.isEmpty())
            l.home.write(entryName, row.before);
        EXPECT_EQ(l.item.followProgram(), std::nullopt);
        bool ok = false;
        // The flag tells a missing entry from one that reads as empty, which the bytes alone would
        // not show. In the row without an entry it proves that followProgram did not create one.
        const QByteArray after = l.home.read(l.item.entryPath(), &ok);
        EXPECT_EQ(after, row.rewritten ? XdgLoginItem::entry(l.program) : row.before);
        EXPECT_EQ(ok, !row.before.isEmpty());
    }
    // Already this program's: not written again (its own keys stay).
    Login same;
    // The extra key is a marker: writing the entry afresh would drop it, so finding it afterwards
    // shows that the file was left alone.
    const QByteArray own = XdgLoginItem::entry(same.program) + "X-Something=kept\n";
    same.home.write(entryName, own);
    EXPECT_EQ(same.item.followProgram(), std::nullopt);
    EXPECT_EQ(same.home.read(same.item.entryPath()), own);
}

// Two things must hold: the program lies in a folder named bin, and ../share/applications beside
// that folder has its menu entry. For prefix/bin/purrlot the entry is
// prefix/share/applications/purrlot.desktop, and the answer turns to true once it exists.
TEST(XdgLoginItem, OnlyAProgramInAnInstalledPlaceCountsAsInstalled)
{
    test::TempHome home;
    home.write(QStringLiteral("prefix/bin/purrlot"), "program");
    home.write(QStringLiteral("build/src/app/purrlot"), "program");
    EXPECT_FALSE(XdgLoginItem::isInstalled(home.path() + QStringLiteral("/prefix/bin/purrlot")))
        << "no entry in the application menu beside it";
    home.write(QStringLiteral("prefix/share/applications/purrlot.desktop"), "[Desktop Entry]\n");
    // The build program is given a menu entry at the matching relative place too, so its folder
    // being app rather than bin is all that still rules it out.
    home.write(QStringLiteral("build/src/share/applications/purrlot.desktop"), "[Desktop Entry]\n");
    EXPECT_TRUE(XdgLoginItem::isInstalled(home.path() + QStringLiteral("/prefix/bin/purrlot")));
    EXPECT_FALSE(XdgLoginItem::isInstalled(home.path() + QStringLiteral("/build/src/app/purrlot")));
}

// An entry can be present and still be off, in either of two ways: Hidden=true or
// X-GNOME-Autostart-enabled=false. The file's existence alone therefore must not count as enabled,
// and switching on has to replace such an entry rather than keep it.
TEST(XdgLoginItem, AnEntryTheDesktopWasToldToSkipIsNotEnabled)
{
    const char* entries[] = {
        "[Desktop Entry]\nType=Application\nExec=purrlot\nHidden=true\n",
        "[Desktop Entry]\nType=Application\nExec=purrlot\nX-GNOME-Autostart-enabled=false\n",
    };
    for (const char* text : entries) {
        Login l;
        l.home.write(QStringLiteral(".config/autostart/purrlot.desktop"), text);
        EXPECT_FALSE(l.item.isEnabled()) << text;
        EXPECT_EQ(l.item.set(true), std::nullopt);
        EXPECT_TRUE(l.item.isEnabled()) << "switching on writes our own entry";
    }
    // Hidden=true stands under a second group header here, so a search of the whole file for that
    // line would wrongly report the entry as off.
    Login other;
    other.home.write(QStringLiteral(".config/autostart/purrlot.desktop"),
                     "[Desktop Entry]\nExec=purrlot\n[Desktop Action x]\nHidden=true\n");
    EXPECT_TRUE(other.item.isEnabled()) << "another group's keys do not count";
}

TEST(XdgLoginItem, AFolderThatCannotBeWrittenGivesAMessageAndChangesNothing)
{
    // Where the autostart folder should be there is a file: no user, root included, can write
    // the entry.
    Login l;
    l.home.write(QStringLiteral(".config/autostart"), "not a folder");
    const std::optional<QString> message = l.item.set(true);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->startsWith(QStringLiteral("The system didn't let us change that: ")));
    // Longer than the fixed opening, so a reason must follow it.
    EXPECT_GT(message->size(), QStringLiteral("The system didn't let us change that: ").size());
    EXPECT_FALSE(l.item.isEnabled());
    // The file in the way must not be removed or replaced to make room for the folder.
    EXPECT_EQ(l.home.read(l.home.path() + QStringLiteral("/.config/autostart")), "not a folder");

    // A folder without write permission stops everyone but root.
    if (geteuid() == 0)
        return;
    Login ro;
    QDir().mkpath(ro.home.path() + QStringLiteral("/.config/autostart"));
    QFile::setPermissions(ro.home.path() + QStringLiteral("/.config/autostart"),
                          QFile::ReadOwner | QFile::ExeOwner);
    const std::optional<QString> refused = ro.item.set(true);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->startsWith(QStringLiteral("The system didn't let us change that: ")));
    EXPECT_FALSE(ro.item.isEnabled());
    QFile::setPermissions(ro.home.path() + QStringLiteral("/.config/autostart"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Covers three places for a link: at the entry with an existing target, at the entry with a
// missing target, and at the autostart folder itself. In each case set(true) must give a message
// and leave the far side of the link as it was.
TEST(XdgLoginItem, NothingIsWrittenThroughALinkPlantedAtTheEntryOrItsFolder)
{
    const QByteArray victim = "[someone else's file]\n";
    {
        Login l;
        const QString target = l.home.write(QStringLiteral("other/settings.json"), victim);
        QDir().mkpath(l.home.path() + QStringLiteral("/.config/autostart"));
        ASSERT_TRUE(QFile::link(target, l.item.entryPath()));
        const std::optional<QString> message = l.item.set(true);
        ASSERT_TRUE(message) << "a link at the entry is refused";
        EXPECT_TRUE(message->startsWith(QStringLiteral("The system didn't let us change that: ")));
        EXPECT_EQ(l.home.read(target), victim);
        // The link itself must survive as well; replacing it with a regular file would spare the
        // target but lose what the user had set up.
        EXPECT_EQ(QFileInfo(l.item.entryPath()).symLinkTarget(), target);
    }
    {
        Login l;
        const QString target = l.home.path() + QStringLiteral("/nowhere/created.desktop");
        QDir().mkpath(l.home.path() + QStringLiteral("/.config/autostart"));
        // The target's folder exists, so writing through the link would succeed in creating the
        // file. Without the folder the check below would pass even if the link were followed.
        QDir().mkpath(l.home.path() + QStringLiteral("/nowhere"));
        ASSERT_TRUE(QFile::link(target, l.item.entryPath()));
        EXPECT_TRUE(l.item.set(true)) << "a dangling link is refused";
        EXPECT_FALSE(QFileInfo::exists(target)) << "and its target is not created";
    }
    {
        Login l;
        const QString elsewhere = l.home.path() + QStringLiteral("/elsewhere");
        QDir().mkpath(elsewhere);
        // Only the parent is made, which leaves the name autostart free for the link.
        QDir().mkpath(l.home.path() + QStringLiteral("/.config"));
        ASSERT_TRUE(QFile::link(elsewhere, l.home.path() + QStringLiteral("/.config/autostart")));
        EXPECT_TRUE(l.item.set(true)) << "an autostart folder that is a link is refused";
        // Hidden and system entries are counted too, so a leftover temporary file with a leading
        // dot would also fail the test.
        EXPECT_TRUE(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                            QDir::NoDotAndDotDot));
    }
}

} // namespace
} // namespace purrlot

namespace purrlot {
namespace {

// Switching off must not act through links either. What it reports depends on whether the program
// would still start: a link to a working entry gives a message, while a link to nothing counts as
// already off.
TEST(XdgLoginItem, OffRemovesOnlyAnEntryWeWroteNeverThroughALink)
{
    const QByteArray theirs = "[Desktop Entry]\nType=Application\nExec=/opt/mine/purrlot\n";
    {
        // A link to an entry the user keeps elsewhere starts the program: it stays, and the
        // user learns why the switch did not go off.
        Login l;
        const QString target = l.home.write(QStringLiteral("dotfiles/purrlot.desktop"), theirs);
        QDir().mkpath(l.home.path() + QStringLiteral("/.config/autostart"));
        ASSERT_TRUE(QFile::link(target, l.item.entryPath()));
        // Reading does follow the link, so the entry counts as on; without this the refusal below
        // would prove little.
        ASSERT_TRUE(l.item.isEnabled());
        const std::optional<QString> message = l.item.set(false);
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->startsWith(QStringLiteral("The system didn't let us change that: ")));
        EXPECT_TRUE(message->contains(QStringLiteral("is a link")));
        EXPECT_EQ(QFileInfo(l.item.entryPath()).symLinkTarget(), target);
        EXPECT_EQ(l.home.read(target), theirs);
    }
    {
        // A link that leads nowhere starts nothing: off is already so, and the link stays.
        Login l;
        const QString target = l.home.path() + QStringLiteral("/dotfiles/purrlot.desktop");
        QDir().mkpath(l.home.path() + QStringLiteral("/.config/autostart"));
        ASSERT_TRUE(QFile::link(target, l.item.entryPath()));
        EXPECT_EQ(l.item.set(false), std::nullopt);
        EXPECT_EQ(QFileInfo(l.item.entryPath()).symLinkTarget(), target);
    }
    {
        // Nothing is removed through an autostart folder that is a link.
        Login l;
        // Written before the link is made, so the entry can be reached at its usual path through
        // the linked folder, and a careless removal would delete it.
        const QString entry = l.home.write(QStringLiteral("elsewhere/purrlot.desktop"), theirs);
        QDir().mkpath(l.home.path() + QStringLiteral("/.config"));
        ASSERT_TRUE(QFile::link(l.home.path() + QStringLiteral("/elsewhere"),
                                l.home.path() + QStringLiteral("/.config/autostart")));
        EXPECT_TRUE(l.item.set(false));
        EXPECT_EQ(l.home.read(entry), theirs);
    }
}

} // namespace
} // namespace purrlot
