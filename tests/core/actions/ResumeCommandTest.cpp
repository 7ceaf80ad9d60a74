#include "core/actions/ResumeCommand.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

using namespace purrlot;

namespace {

// It holds the letters a to f, so toUpper() gives a different string and the tests that expect a
// refusal really try one. Its first eight characters, 0f8e6c2a, end up in every script name below.
const QString id = QStringLiteral("0f8e6c2a-1b2c-4d5e-8f90-123456789abc");

// Sets a file's modification time to a whole second, given as a Date.
void setModified(const QString& path, Date when)
{
    // The microseconds are zero, so an age of exactly keepFor is not blurred by a fraction. The
    // first entry is the access time, the second the modification time.
    const struct timeval times[2] = {{time_t(when.toUnix()), 0}, {time_t(when.toUnix()), 0}};
    // lutimes sets the times of a link itself, not of its target, which the tidy test needs for
    // link.command. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(::lutimes(QFile::encodeName(path).constData(), times), 0);
}

// Gives the permission bits with setuid, setgid and sticky, without the file type. lstat doesn't
// follow links, so a link at the path shows its own mode.
mode_t modeOf(const QString& path)
{
    // Zeroed first, so that a path lstat can't read gives mode 0, which matches none of the modes
    // expected here.
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(ResumeCommand, QuoteMakesOneSingleQuotedWord)
{
    // A single quote can't be escaped inside single quotes. The word is closed, an escaped quote
    // is added and the word is opened again: it's becomes 'it' then \' then 's'.
    EXPECT_EQ(ResumeCommand::quote(u"it's"), QStringLiteral("'it'\\''s'"));
    // Without the two quotes an empty argument would vanish from the command line and the ones
    // after it would move up.
    EXPECT_EQ(ResumeCommand::quote(u""), QStringLiteral("''"));
    // Between single quotes the shell expands nothing, so the substitution, the backticks and the
    // double quotes pass through as plain text.
    EXPECT_EQ(ResumeCommand::quote(u"$(x) `y` \"z\""), QStringLiteral("'$(x) `y` \"z\"'"));
}

TEST(ResumeCommand, CopyableCommand)
{
    // With no folder known there is no cd part, and the command resumes wherever it is pasted.
    EXPECT_EQ(ResumeCommand::copyable(std::nullopt, id),
              QStringLiteral("claude --resume '") + id + u'\'');
    // The && keeps claude from starting in the wrong place when the cd fails.
    EXPECT_EQ(ResumeCommand::copyable(QStringLiteral("/Users/a/bob's app"), id),
              QStringLiteral("cd '/Users/a/bob'\\''s app' && claude --resume '") + id + u'\'');
    // An id in capitals is refused outright, not lowered, even though the folder is fine.
    EXPECT_EQ(ResumeCommand::copyable(QStringLiteral("/a"), id.toUpper()), std::nullopt);
}

TEST(ResumeCommand, ScriptText)
{
    EXPECT_EQ(ResumeCommand::script(QStringLiteral("/a"), QStringLiteral("not-a-uuid")),
              std::nullopt);
    // The folder is where the script changes to; a relative one depends on where it starts.
    EXPECT_EQ(ResumeCommand::script(QStringLiteral("a/b"), id), std::nullopt);

    const std::optional<QString> text = ResumeCommand::script(QStringLiteral("/w/it's"), id);
    ASSERT_TRUE(text);
    // The last line hands over to a login shell, so the terminal stays usable after claude ends.
    // It is asserted with its newline because the next step cuts one character off.
    ASSERT_TRUE(text->endsWith(QStringLiteral("exec \"${SHELL:-/bin/sh}\" -l\n")));
    // Dropping the final newline first keeps split from adding an empty last element, which would
    // make 27 lines.
    const QStringList lines = text->chopped(1).split(u'\n');
    ASSERT_EQ(lines.size(), 26);
    EXPECT_EQ(lines[0], QStringLiteral("#!/bin/sh"));
    // The whole list is compared, order included, so a variable added to the script must be added
    // here too. Unsetting happens well before the resume at index 20, so claude doesn't inherit
    // these values from whatever opened the terminal.
    EXPECT_EQ(lines[3], QStringLiteral(
                            "unset CLAUDECODE CLAUDE_CODE_ENTRYPOINT CLAUDE_CODE_SESSION_ID "
                            "CLAUDE_CODE_SESSION_ATTENDED CLAUDE_CODE_CHILD_SESSION "
                            "CLAUDE_CODE_CHILD_NOTES_DIR CLAUDE_CODE_EXECPATH CLAUDE_CODE_SSE_PORT "
                            "CLAUDE_CODE_MESSAGING_SOCKET CLAUDE_CODE_MESSAGING_TOKEN "
                            "CLAUDE_CODE_STARTUP_FAILURE_RESULTS CLAUDE_CODE_EMIT_STARTUP_TIMING "
                            "CLAUDE_CODE_ENABLE_SDK_FILE_CHECKPOINTING "
                            "CLAUDE_CODE_QUESTION_PREVIEW_FORMAT "
                            "CLAUDE_CODE_STARTER_MAY_HOLD_CONNECTOR_FILE "
                            "CLAUDE_CODE_LAUNCHED_BY_SESSION_IDS CLAUDE_AGENT_SDK_VERSION "
                            "CLAUDE_EFFORT CLAUDE_PID CLAUDE_ENV_FILE CLAUDE_PROJECT_DIR "
                            "MCP_CONNECTION_NONBLOCKING AI_AGENT TRACEPARENT"));
    // When the folder can't be entered, exec replaces the script with a shell, so the resume
    // further down isn't reached from the wrong folder. The :- form falls back to /bin/sh when
    // SHELL is unset or empty.
    EXPECT_EQ(lines[18],
              QStringLiteral("cd '/w/it'\\''s' || { echo \"We couldn't open that folder.\"; "
                             "exec \"${SHELL:-/bin/sh}\" -l; }"));
    // "$CLAUDE" is quoted so that an install path with spaces stays one word.
    EXPECT_EQ(lines[20], QStringLiteral("  \"$CLAUDE\" --resume '") + id + u'\'');
}

// The script finds claude where Linux installs put it when the terminal's PATH leaves it out.
TEST(ResumeCommand, ScriptFindsClaudeInTheLinuxInstallPlaces)
{
    const std::pair<const char*, const char*> rows[] = {
        {"the native installer", ".local/bin/claude"},
        {"npm's user prefix", ".npm-global/bin/claude"},
        {"the prefix npm names", "npm-prefix/bin/claude"},
    };
    for (const auto& [where, relative] : rows) {
        SCOPED_TRACE(where);
        // A new home for each row, so the claude placed for one row can't be found by the next.
        test::TempHome home;
        const QString claude = home.write(QString::fromLatin1(relative),
                                          "#!/bin/sh\necho \"$0 $*\" > \"$HOME/resumed\"\n");
        ASSERT_TRUE(QFile::setPermissions(claude, QFile::ReadOwner | QFile::ExeOwner));
        // A stand-in npm that names the home's prefix, found on a PATH without claude.
        const QString npm = home.write(QStringLiteral("tools/npm"),
                                       "#!/bin/sh\n[ \"$*\" = \"config get prefix\" ] && "
                                       "echo \"$HOME/npm-prefix\"\n");
        ASSERT_TRUE(QFile::setPermissions(npm, QFile::ReadOwner | QFile::ExeOwner));
        // The home serves as the folder too, since the script's cd has to succeed for the resume
        // to be reached.
        const std::optional<QString> text = ResumeCommand::script(home.path(), id);
        ASSERT_TRUE(text);
        const QString script = home.write(QStringLiteral("resume.command"), text->toUtf8());

        QProcess shell;
        // Starts empty, so the script sees only the three variables set here and nothing of the
        // PATH or HOME of whoever runs the tests.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("PATH"),
                           home.path() + QStringLiteral("/tools:/usr/bin:/bin"));
        // The script ends by exec'ing $SHELL; /bin/true exits at once, where a real shell might
        // wait for input.
        environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/true"));
        shell.setProcessEnvironment(environment);
        shell.start(QStringLiteral("/bin/sh"), {script});
        ASSERT_TRUE(shell.waitForFinished(10000));
        EXPECT_EQ(home.read(home.path() + QStringLiteral("/resumed")),
                  (claude + QStringLiteral(" --resume ") + id + u'\n').toUtf8())
            << shell.readAllStandardOutput().toStdString();
    }
}

TEST(ResumeCommand, ScriptName)
{
    // A name is the folder's last component, cleaned and cut to forty characters, then the id's
    // first eight. A trailing slash changes nothing, a slash or colon turns into a hyphen, and
    // line breaks are dropped: x, newline, y gives xy. When nothing is left, or there is no
    // folder, the name starts with "session". In the accent row each character is two UTF-16
    // units, so 45 of them are 90 units and the 40 kept are 80.
    const struct {
        QString folder;
        QString name;
    } cases[] = {
        {QStringLiteral("/Users/a/web-app"), QStringLiteral("web-app 0f8e6c2a.command")},
        {QStringLiteral("/Users/a/web-app/"), QStringLiteral("web-app 0f8e6c2a.command")},
        {QStringLiteral("/"), QStringLiteral("- 0f8e6c2a.command")},
        {QStringLiteral("/a/b:c"), QStringLiteral("b-c 0f8e6c2a.command")},
        {QStringLiteral("/a/") + QString(50, u'x'),
         QString(40, u'x') + QStringLiteral(" 0f8e6c2a.command")},
        {QStringLiteral("/a/\r\n\u2028\u0085"), QStringLiteral("session 0f8e6c2a.command")},
        {QStringLiteral("/a/x\ny"), QStringLiteral("xy 0f8e6c2a.command")},
        // Forty user-perceived characters, not forty UTF-16 units.
        {QStringLiteral("/a/") + QStringLiteral("e\u0301").repeated(45),
         QStringLiteral("e\u0301").repeated(40) + QStringLiteral(" 0f8e6c2a.command")},
        {QString(), QStringLiteral("session 0f8e6c2a.command")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResumeCommand::scriptName(c.folder, id), c.name) << c.folder.toStdString();
}

TEST(ResumeCommand, DirectoryPrefersTheRuntimeFolder)
{
    // The runtime folder wins only when it is an absolute path. An empty or relative one gives way
    // to the cache folder, as the next two checks show.
    EXPECT_EQ(ResumeCommand::directory(QStringLiteral("/run/user/5"), QStringLiteral("/h/.cache")),
              QStringLiteral("/run/user/5/Purrlot/Resume"));
    EXPECT_EQ(ResumeCommand::directory(QString(), QStringLiteral("/h/.cache")),
              QStringLiteral("/h/.cache/Purrlot/Resume"));
    EXPECT_EQ(ResumeCommand::directory(QStringLiteral("relative"), QStringLiteral("/h/.cache")),
              QStringLiteral("/h/.cache/Purrlot/Resume"));
}

class ResumeWriteTest : public ::testing::Test {
protected:
    // Neither this folder nor its parents exist at first, so write has to create them, and a test
    // can tell from a missing "run" that nothing was attempted.
    QString scripts() const { return home.path() + QStringLiteral("/run/Purrlot/Resume"); }
    Date now = Date{800'000'000};
    test::TempHome home;
};

TEST_F(ResumeWriteTest, WritesAnOwnerOnlyExecutableScriptInAPrivateFolder)
{
    const auto written = ResumeCommand::write(QStringLiteral("/w/web-app"), id, scripts(), now);
    ASSERT_TRUE(written) << written.error().toStdString();
    EXPECT_EQ(written.value(), scripts() + QStringLiteral("/web-app 0f8e6c2a.command"));
    // The mode is compared exactly: the owner may read, write and run it, and nobody else may do
    // anything.
    EXPECT_EQ(modeOf(written.value()), 0700u);
    EXPECT_EQ(modeOf(scripts()), 0700u);
    // The parent counts as well, because whoever can write to it could swap the Resume folder for
    // another.
    EXPECT_EQ(modeOf(home.path() + QStringLiteral("/run/Purrlot")), 0700u);
    EXPECT_EQ(QString::fromUtf8(home.read(written.value())),
              *ResumeCommand::script(QStringLiteral("/w/web-app"), id));

    // The same session again replaces the script.
    const auto again = ResumeCommand::write(QStringLiteral("/v/web-app"), id, scripts(), now);
    ASSERT_TRUE(again);
    // Both folders end in web-app and the session is the same, so the two names collide; the new
    // text has to win and leave one file.
    EXPECT_EQ(again.value(), written.value());
    EXPECT_TRUE(QString::fromUtf8(home.read(again.value())).contains(u"cd '/v/web-app'"));
    EXPECT_EQ(QDir(scripts()).entryList(QDir::Files).size(), 1);
}

TEST_F(ResumeWriteTest, RefusesIdsAndFoldersItCannotResumeWithoutCreatingAnything)
{
    EXPECT_FALSE(ResumeCommand::write(QStringLiteral("/w"), id.toUpper(), scripts(), now));
    EXPECT_FALSE(ResumeCommand::write(QStringLiteral("w"), id, scripts(), now));
    // Even the topmost folder is missing, which shows that the id and the folder are checked
    // before anything is created.
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/run")));
}

TEST_F(ResumeWriteTest, RefusesAScriptsFolderThatIsNotPrivatelyOurs)
{
    const QString run = home.path() + QStringLiteral("/run");
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // mkpath's modes depend on the umask. The chmods after it make both folders 0700, so that in
    // each case below only the one thing under test can cause the refusal.
    ASSERT_TRUE(QDir().mkpath(run + QStringLiteral("/Purrlot")));
    ::chmod(QFile::encodeName(run + QStringLiteral("/Purrlot")).constData(), 0700);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0700);

    // The scripts folder as a link to a folder of ours, then as a folder others may enter, then
    // its parent as a link.
    ASSERT_TRUE(QFile::link(elsewhere, scripts()));
    EXPECT_FALSE(ResumeCommand::write(QStringLiteral("/w"), id, scripts(), now));
    // Removes the link itself; elsewhere stays for the last case.
    ASSERT_TRUE(QFile::remove(scripts()));

    ASSERT_TRUE(QDir().mkdir(scripts()));
    ::chmod(QFile::encodeName(scripts()).constData(), 0755);
    EXPECT_FALSE(ResumeCommand::write(QStringLiteral("/w"), id, scripts(), now));
    ASSERT_TRUE(QDir(scripts()).removeRecursively());
    ASSERT_TRUE(QDir(run + QStringLiteral("/Purrlot")).removeRecursively());

    // Through the linked parent, scripts() now leads to a real 0700 folder. Looking at the last
    // component alone would accept it.
    ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/Resume")));
    ::chmod(QFile::encodeName(elsewhere + QStringLiteral("/Resume")).constData(), 0700);
    ASSERT_TRUE(QFile::link(elsewhere, run + QStringLiteral("/Purrlot")));
    EXPECT_FALSE(ResumeCommand::write(QStringLiteral("/w"), id, scripts(), now));

    // A refusal must also leave nothing behind in the folders the links led to.
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(elsewhere + QStringLiteral("/Resume")).entryList(QDir::Files).isEmpty());
}

TEST_F(ResumeWriteTest, NeverWritesThroughALinkAtTheScriptsName)
{
    // The folders exist and are private; the link is planted at the name the script will take.
    ASSERT_TRUE(ResumeCommand::write(QStringLiteral("/w/other"), id, scripts(), now));
    const QString name = scripts() + QStringLiteral("/web-app 0f8e6c2a.command");
    // Given mode 0600 below, so that a chmod to 0700 going through the link would show as well as
    // a write.
    const QString outside = home.write(QStringLiteral("notes.txt"), "mine");
    ::chmod(QFile::encodeName(outside).constData(), 0600);
    const QString missing = home.path() + QStringLiteral("/created.command");

    // An existing target could be overwritten, and a missing one created by opening the link for
    // writing, so both are tried.
    for (const QString& target : {outside, missing}) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_TRUE(QFile::link(target, name));
        // The result is left unchecked: replacing the link and refusing are both acceptable, as
        // long as the target isn't touched.
        ResumeCommand::write(QStringLiteral("/w/web-app"), id, scripts(), now);
        EXPECT_EQ(home.read(outside), QByteArray("mine"));
        EXPECT_EQ(modeOf(outside), 0600u);
        EXPECT_FALSE(QFileInfo::exists(missing));
        // Clears whatever now has the name, link or script, since QFile::link fails on a name that
        // is taken.
        QFile::remove(name);
    }
}

TEST_F(ResumeWriteTest, TidyDeletesOnlyRegularScriptsOlderThanADay)
{
    ASSERT_TRUE(ResumeCommand::write(QStringLiteral("/w/fresh"), id, scripts(), now));
    const QString dir = scripts() + u'/';
    const auto make = [&](const QString& name, double age) {
        QFile file(dir + name);
        // The ASSERT returns from the lambda only, not from the test. The file is closed before
        // its time is set, so nothing written late can renew it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        setModified(dir + name, now - age);
    };
    // Exactly keepFor old is still kept; one second more, in the next line, is deleted. The
    // extension is matched by case, so old.COMMAND stays however old it is.
    make(QStringLiteral("edge.command"), ResumeCommand::keepFor);
    make(QStringLiteral("old.command"), ResumeCommand::keepFor + 1);
    make(QStringLiteral("old.COMMAND"), 10 * ResumeCommand::keepFor);
    make(QStringLiteral("old.txt"), 10 * ResumeCommand::keepFor);
    ASSERT_TRUE(QDir().mkdir(dir + QStringLiteral("folder.command")));
    setModified(dir + QStringLiteral("folder.command"), now - 10 * ResumeCommand::keepFor);
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("old.txt"), dir + QStringLiteral("link.command")));
    // Sets the link's own time, so it survives for being a link and not for looking new.
    setModified(dir + QStringLiteral("link.command"), now - 10 * ResumeCommand::keepFor);

    ResumeCommand::tidy(scripts(), now);

    // QDir::System lists dangling links too. Had tidy deleted old.txt, link.command would
    // otherwise drop out of the list as well and hide what happened.
    QStringList left =
        QDir(scripts()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    // A plain sort compares by character code, which makes the order independent of locale and
    // puts old.COMMAND before old.txt.
    left.sort();
    EXPECT_EQ(left,
              (QStringList{QStringLiteral("edge.command"), QStringLiteral("folder.command"),
                           QStringLiteral("fresh 0f8e6c2a.command"), QStringLiteral("link.command"),
                           QStringLiteral("old.COMMAND"), QStringLiteral("old.txt")}));
}

TEST_F(ResumeWriteTest, TidyOfAMissingFolderDoesNothing)
{
    ResumeCommand::tidy(home.path() + QStringLiteral("/nothing"), now);
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/nothing")));
}
