/*
 * Checks the program's assembled model and the watch on its settings file, both against a
 * temporary home. The model must list its providers in a fixed order, show an empty board at first
 * and a filled one after a refresh with the demo setting on. The watch must read a rewrite made
 * behind the settings object's back and signal it.
 */
#include "app/shell/ProgramServices.h"

#include "app/shell/SettingsWatch.h"
#include "core/base/Settings.h"
#include "core/board/BoardSettings.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QFile>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

TEST(ProgramModel, TheFiveSourcesInTheirOrderAndTheDemoBoard)
{
    test::TempHome home;
    Settings settings(home.paths().settingsFile());
    ProgramServices services(settings);
    std::unique_ptr<PurrlotModel> model = makeProgramModel(home.paths(), settings, services);
    QStringList ids;
    for (const auto& provider : model->providers())
        ids << provider->id();
    EXPECT_EQ(ids, (QStringList{"claude-code", "claude-code-remote", "claude-cowork",
                                "claude-design", "claude-chat"}));
    model->refresh();
    EXPECT_TRUE(model->sessions().empty());
    EXPECT_EQ(model->emptyBoard(), EmptyBoard::quiet(SourceWindow::day));

    settings.setValue(QStringLiteral("demoBoard"), true);
    model->refresh();
    EXPECT_EQ(model->sessions().size(), 12u);
    model->start();
    EXPECT_TRUE(model->isRunning());
    model->stop();
}

TEST(SettingsWatch, AnotherProgramsEditIsReadAndAnnounced)
{
    test::TempHome home;
    const QString file = home.paths().settingsFile();
    Settings settings(file);
    settings.setValue(QStringLiteral("alwaysOnTop"), true);
    settings.sync();
    SettingsWatch watch(settings);
    int changes = 0;
    QObject::connect(&watch, &SettingsWatch::changed, [&changes] { ++changes; });

    // write() takes a path relative to the home, so the home's path and the slash after it are cut
    // off, leaving ".config/Purrlot/settings.json" or the like.
    home.write(file.mid(home.path().size() + 1), R"({"alwaysOnTop": false, "scale": 1.5})");
    test::pumpUntil([&] { return changes != 0; }, 5000);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(settings.boolean(QStringLiteral("alwaysOnTop")), false);
    EXPECT_EQ(settings.number(QStringLiteral("scale")), 1.5);

    // Our own writes are announced at once.
    changes = 0;
    // No event loop runs between this write and the check, so the signal has to come from within
    // set() itself.
    settings.set(BoardSettings::columns, 3);
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace purrlot
