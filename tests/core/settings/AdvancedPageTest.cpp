#include "core/settings/AdvancedPage.h"

#include "core/base/Settings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace purrlot {
namespace {

TEST(AdvancedPage, UpdatesShowWhileOptionIsHeldOrTestReleasesAreOn)
{
    EXPECT_FALSE(AdvancedPage::showsUpdates(false, false));
    EXPECT_TRUE(AdvancedPage::showsUpdates(true, false));
    EXPECT_TRUE(AdvancedPage::showsUpdates(false, true));
    EXPECT_TRUE(AdvancedPage::showsUpdates(true, true));
}

TEST(AdvancedPage, ReadsOnlyBooleans)
{
    struct Row {
        const char* json;
        bool testReleases;
        bool prefersClaudeApp;
    } rows[] = {
        {R"({})", false, true},
        {R"({"betaUpdates": true, "preferClaudeApp": false})", true, false},
        {R"({"betaUpdates": "true", "preferClaudeApp": 0})", false, true},
        {R"({"betaUpdates": 1, "preferClaudeApp": "no"})", false, true},
    };
    for (const Row& row : rows) {
        test::TempHome home;
        Settings settings(home.write(QStringLiteral(".config/Purrlot/settings.json"), row.json));
        AdvancedPage page(settings);
        EXPECT_EQ(page.getsTestReleases(), row.testReleases) << row.json;
        EXPECT_EQ(page.prefersClaudeApp(), row.prefersClaudeApp) << row.json;
        EXPECT_EQ(page.showsUpdates(false), row.testReleases) << row.json;
    }
}

TEST(AdvancedPage, StoresBooleansBeforeTellingTheReaders)
{
    test::TempHome home;
    Settings settings(home.paths().settingsFile());
    std::vector<QVariant> seen;
    AdvancedPage page(settings);
    QObject::connect(&settings, &Settings::changed, [&] {
        seen.push_back(settings.value(QStringLiteral("betaUpdates")));
        seen.push_back(settings.value(QStringLiteral("preferClaudeApp")));
    });
    page.setGetsTestReleases(true);
    page.setPrefersClaudeApp(false);
    EXPECT_EQ(seen,
              (std::vector<QVariant>{QVariant(true), QVariant(), QVariant(true), QVariant(false)}));
    EXPECT_TRUE(page.getsTestReleases());
    EXPECT_FALSE(page.prefersClaudeApp());
    EXPECT_TRUE(page.showsUpdates(false));
}

} // namespace
} // namespace purrlot
