// make install and make uninstall, run for this build under a prefix of the test's own.
#include "Installed.h"
#include "platform/xdg/XdgLoginItem.h"
#include "support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

const QStringList iconSizes = {QStringLiteral("16"),  QStringLiteral("22"), QStringLiteral("24"),
                               QStringLiteral("32"),  QStringLiteral("48"), QStringLiteral("64"),
                               QStringLiteral("128"), QStringLiteral("256")};

QStringList installedFiles()
{
    QStringList files{QStringLiteral("bin/purrlot"), QStringLiteral("libexec/purrlot/purrlot"),
                      QStringLiteral("share/applications/purrlot.desktop")};
    for (const QString& size : iconSizes)
        files << QStringLiteral("share/icons/hicolor/%1x%1/apps/purrlot.png").arg(size);
    files.sort();
    return files;
}

// desktop-file-validate's verdict: empty when the entry passes, else what it says.
QString validate(const QString& entry)
{
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), {entry});
    if (!validator.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString said = QString::fromLocal8Bit(validator.readAll()).trimmed();
    if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0)
        return said.isEmpty() ? QStringLiteral("desktop-file-validate failed") : said;
    return said; // warnings and hints count too
}

// The Exec line of a desktop entry.
QString execOf(const QString& entry)
{
    QFile file(entry);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

// The sections of an ELF file, as readelf names them.
QStringList sectionsOf(const QString& program)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), program});
    if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0)
        return {};
    QStringList names;
    static const QRegularExpression section(QStringLiteral("^\\s*\\[\\s*\\d+\\]\\s+(\\S+)"));
    for (const QString& line : QString::fromLocal8Bit(readelf.readAll()).split(u'\n')) {
        if (const QRegularExpressionMatch match = section.match(line); match.hasMatch())
            names << match.captured(1);
    }
    return names;
}

} // namespace

TEST(Install, PutsTheProgramItsEntryAndItsIconsUnderThePrefixAndUninstallTakesExactlyThem)
{
    // A prefix with a space, as a user's folder may have: the entry must still start the program.
    test::TempHome home;
    const QString prefix = home.path() + QStringLiteral("/my apps");
    // Other programs' files in the same folders stay.
    const QString others[] = {QStringLiteral("bin/other-tool"),
                              QStringLiteral("share/applications/other.desktop"),
                              QStringLiteral("share/icons/hicolor/48x48/apps/other.png")};
    for (const QString& other : others)
        home.write(QStringLiteral("my apps/") + other, "another program's");

    test::Installed run(home);
    ASSERT_TRUE(run.install(prefix)) << run.output.toStdString();
    QStringList expected = installedFiles();
    for (const QString& other : others)
        expected << other;
    expected.sort();
    EXPECT_EQ(test::filesBelow(prefix), expected);

    const QString program = prefix + QStringLiteral("/bin/purrlot");
    // The launcher a user starts and the program it hands over to.
    for (const QString& file : {program, prefix + QStringLiteral("/libexec/purrlot/purrlot")}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(QFileInfo(file).isExecutable());
        // A desktop program's size: the debugging information stays in the build folder.
        const QStringList sections = sectionsOf(file);
        EXPECT_TRUE(sections.contains(QStringLiteral(".text")))
            << sections.join(u' ').toStdString();
        EXPECT_FALSE(sections.join(u' ').contains(QStringLiteral(".debug")))
            << sections.join(u' ').toStdString();
    }
    const QString entry = prefix + QStringLiteral("/share/applications/purrlot.desktop");
    EXPECT_EQ(validate(entry), QString());
    EXPECT_EQ(execOf(entry), XdgLoginItem::execArgument(program));
    for (const QString& size : iconSizes) {
        const QImage icon(prefix +
                          QStringLiteral("/share/icons/hicolor/%1x%1/apps/purrlot.png").arg(size));
        EXPECT_EQ(icon.size(), QSize(size.toInt(), size.toInt())) << size.toStdString();
    }

    ASSERT_TRUE(run.uninstall(prefix)) << run.output.toStdString();
    QStringList left(std::begin(others), std::end(others));
    left.sort();
    EXPECT_EQ(test::filesBelow(prefix), left);
    // The program's own folder goes with it; the shared ones stay.
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/libexec/purrlot")));
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/bin")));
    // A second uninstall finds nothing to do and says no error.
    EXPECT_TRUE(run.uninstall(prefix)) << run.output.toStdString();
}

// A staged install (DESTDIR), as packagers make: the files land under the stage, and the entry
// names the program where it will be once the stage is copied to its place.
TEST(Install, AStagedInstallNamesTheProgramAtItsFinalPlace)
{
    test::TempHome home;
    const QString stage = home.path() + QStringLiteral("/stage");
    test::Installed run(home);
    ASSERT_TRUE(run.install(QStringLiteral("/usr/local"), stage)) << run.output.toStdString();
    EXPECT_EQ(test::filesBelow(stage + QStringLiteral("/usr/local")), installedFiles());
    const QString entry = stage + QStringLiteral("/usr/local/share/applications/purrlot.desktop");
    EXPECT_EQ(validate(entry), QString());
    EXPECT_EQ(execOf(entry), QStringLiteral("\"/usr/local/bin/purrlot\""));

    ASSERT_TRUE(run.uninstall(QStringLiteral("/usr/local"), stage)) << run.output.toStdString();
    EXPECT_EQ(test::filesBelow(stage), QStringList());
}

} // namespace purrlot

namespace purrlot {

// "Open at login" wrote an entry that starts the installed program: once the program is
// uninstalled the entry would fail at every login, so it goes too. Any other entry at that name
// is left: one that starts another copy, one the user linked there, and the home of whoever
// stages an install.
TEST(Install, UninstallTakesTheLoginEntryThatStartsTheRemovedProgram)
{
    struct Case {
        const char* name;
        const char* starts; // "installed": the installed program, else a path below the home
        bool linked;
        bool staged;
        bool removed;
    };
    const Case cases[] = {
        {"the entry of the installed program", "installed", false, false, true},
        {"an entry of the build folder's program", "build/src/app/purrlot", false, false, false},
        {"a link the user put there", "installed", true, false, false},
        {"a staged uninstall", "installed", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        const QString prefix = home.path() + QStringLiteral("/my apps");
        const QString stage = c.staged ? home.path() + QStringLiteral("/stage") : QString();
        test::Installed run(home);
        ASSERT_TRUE(run.install(prefix, stage)) << run.output.toStdString();

        const QString program = QString::fromUtf8(c.starts) == QStringLiteral("installed")
                                    ? prefix + QStringLiteral("/bin/purrlot")
                                    : home.path() + u'/' + QString::fromUtf8(c.starts);
        const XdgLoginItem login(home.paths().configHome, program);
        const QByteArray entry = XdgLoginItem::entry(program);
        if (c.linked) {
            const QString kept = home.write(QStringLiteral("dotfiles/purrlot.desktop"), entry);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(login.entryPath()).path()));
            ASSERT_TRUE(QFile::link(kept, login.entryPath()));
        } else {
            home.write(login.entryPath().mid(home.path().size() + 1), entry);
        }

        ASSERT_TRUE(run.uninstall(prefix, stage)) << run.output.toStdString();
        EXPECT_EQ(!QFileInfo(login.entryPath()).exists() &&
                      !QFileInfo(login.entryPath()).isSymLink(),
                  c.removed)
            << run.output.toStdString();
        EXPECT_EQ(run.output.contains(login.entryPath()), c.removed) << run.output.toStdString();
    }
}

} // namespace purrlot
