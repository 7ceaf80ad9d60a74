#include "app/shell/SettingsWatch.h"

#include "core/base/Settings.h"
#include "core/board/BoardSettings.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

// Runs the event loop for `milliseconds`, or until `done` holds when one is given.
bool spin(int milliseconds, const std::function<bool()>& done = {})
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (done && done())
            return true;
        QThread::msleep(5);
    }
    return done && done();
}

struct Watched {
    test::TempHome home;
    Settings settings{home.paths().settingsFile()};
    SettingsWatch watch{settings};
    int told = 0;

    Watched()
    {
        QObject::connect(&watch, &SettingsWatch::changed, [this] { ++told; });
    }
};

TEST(SettingsWatch, OurOwnWritesAreToldOnce)
{
    Watched w;
    // The first write makes the file, which is watched from then on.
    w.watch.set(BoardSettings::scale, 1.0);
    EXPECT_EQ(w.told, 1);
    spin(300);
    const int before = w.told;

    w.watch.set(BoardSettings::scale, 1.5);
    EXPECT_EQ(w.told, before + 1);
    EXPECT_EQ(w.settings.value(QStringLiteral("scale")), QVariant(1.5));
    // Well past the watcher's pause: the file event of our own write tells nobody again.
    spin(600);
    EXPECT_EQ(w.told, before + 1);

    w.watch.set(BoardSettings::scale, 2.0);
    w.watch.set(BoardSettings::columns, 3);
    spin(600);
    EXPECT_EQ(w.told, before + 3);
}

TEST(SettingsWatch, AnotherProgramsRewriteIsReadAndTold)
{
    const struct {
        const char* name;
        bool replace; // written beside and renamed over, as most editors save
    } cases[] = {{"in place", false}, {"replaced", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        w.watch.set(BoardSettings::scale, 1.5);
        spin(300);
        const int before = w.told;
        const QByteArray bytes = "{\"scale\": 0.5}";
        const QString file = w.settings.fileName();
        if (c.replace) {
            QSaveFile saved(file);
            ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
            saved.write(bytes);
            ASSERT_TRUE(saved.commit());
        } else {
            QFile same(file);
            ASSERT_TRUE(same.open(QIODevice::WriteOnly | QIODevice::Truncate));
            same.write(bytes);
        }
        EXPECT_TRUE(spin(5000, [&] { return w.told > before; })) << "the rewrite went unheard";
        EXPECT_EQ(w.settings.value(QStringLiteral("scale")).toDouble(), 0.5);
        spin(300);
        EXPECT_EQ(w.told, before + 1);
    }
}

// A first run: the settings' folder (and the one above it) is not there when the program
// starts, and the user then writes the file by hand, as the README suggests.
TEST(SettingsWatch, AFileWrittenIntoAFolderMadeAfterStartIsReadAndTold)
{
    for (const char* missing : {".config/Purrlot", ".config"}) {
        SCOPED_TRACE(missing);
        test::TempHome home;
        if (QString::fromLatin1(missing) == QStringLiteral(".config/Purrlot")) {
            ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/.config")));
        }
        Settings settings{home.paths().settingsFile()};
        SettingsWatch watch{settings};
        int told = 0;
        QObject::connect(&watch, &SettingsWatch::changed, [&] { ++told; });
        spin(100);

        home.write(QStringLiteral(".config/Purrlot/settings.json"), "{\"demoBoard\": true}");
        EXPECT_TRUE(spin(1000, [&] { return told > 0; })) << "the new file went unheard";
        EXPECT_EQ(settings.value(QStringLiteral("demoBoard")), QVariant(true));

        // Watched from then on, as any settings file.
        told = 0;
        QSaveFile saved(settings.fileName());
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
        saved.write("{\"demoBoard\": false}");
        ASSERT_TRUE(saved.commit());
        EXPECT_TRUE(spin(1000, [&] { return told > 0; })) << "the rewrite went unheard";
        EXPECT_EQ(settings.value(QStringLiteral("demoBoard")), QVariant(false));
    }
}

} // namespace
} // namespace purrlot
