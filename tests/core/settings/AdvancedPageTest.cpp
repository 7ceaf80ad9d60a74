/*
 * Checks when the advanced page shows its update options and how it reads and stores two boolean
 * settings. The static showsUpdates() holds the rule; the member overload feeds it the updater
 * flag given at construction and the stored test release setting. Setters write through Settings,
 * whose changed signal then reaches the readers.
 */
#include "core/settings/AdvancedPage.h"

#include "core/base/Settings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace purrlot {
namespace {

TEST(AdvancedPage, UpdatesShowWhileOptionIsHeldOrTestReleasesAreOnWhereTheyAreSetUp)
{
    // The arguments are whether updates are set up, whether Option is held and whether test
    // releases are on. The first is required, together with at least one of the others.
    EXPECT_FALSE(AdvancedPage::showsUpdates(true, false, false));
    EXPECT_TRUE(AdvancedPage::showsUpdates(true, true, false));
    EXPECT_TRUE(AdvancedPage::showsUpdates(true, false, true));
    EXPECT_TRUE(AdvancedPage::showsUpdates(true, true, true));
    // Without an update feed there is nothing to get early, whatever the key or the setting.
    for (const bool held : {false, true}) {
        for (const bool on : {false, true})
            EXPECT_FALSE(AdvancedPage::showsUpdates(false, held, on)) << held << on;
    }
}

TEST(AdvancedPage, WithoutAnUpdaterTestReleasesAreNotOffered)
{
    test::TempHome home;
    // Test releases are stored as on, so the two false results below come from the missing updater
    // alone.
    Settings settings(
        home.write(QStringLiteral(".config/Purrlot/settings.json"), R"({"betaUpdates": true})"));
    const AdvancedPage without(settings, false);
    EXPECT_FALSE(without.offersUpdates());
    EXPECT_FALSE(without.showsUpdates(true));
    const AdvancedPage with(settings, true);
    EXPECT_TRUE(with.offersUpdates());
    EXPECT_TRUE(with.showsUpdates(false));
}

TEST(AdvancedPage, ReadsOnlyBooleans)
{
    // Strings and numbers leave the default in place, which is false for betaUpdates but true for
    // preferClaudeApp. That is why a stored 0 still prefers the Claude app in the third row.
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
        AdvancedPage page(settings, true);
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
    AdvancedPage page(settings, true);
    QObject::connect(&settings, &Settings::changed, [&] {
        // Each signal records both settings, so the four values are two snapshots: true and unset,
        // then true and false. A signal sent before the store would record an unset betaUpdates
        // first.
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
