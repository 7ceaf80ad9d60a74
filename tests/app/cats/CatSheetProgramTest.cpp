// The contact sheet asked of the program itself: written where the developer points, /tmp
// included, and the program ends well without showing anything.
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace purrlot;

TEST(CatSheetProgram, PurrlotCatSheetWritesTheSheetAndEndsWell)
{
    // A folder as /tmp is (sticky, everyone may write), so that runs in parallel never meet.
    test::TempHome home;
    const QString tmp = home.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
    const QString sheet = tmp + QStringLiteral("/sheet.png");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PURRLOT_CAT_SHEET"), sheet);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PURRLOT_BINARY), {});
    ASSERT_TRUE(program.waitForFinished(120'000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(QImage(sheet).size(), QSize(3240, 2160));
    EXPECT_FALSE(QDir(home.path() + QStringLiteral("/.local/share/Purrlot")).exists())
        << "nothing else of the program ran";
}
