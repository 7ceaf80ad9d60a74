/*
 * Checks the page that switches sources on and off and sets the source window. A setter stores its
 * value first and then runs the callback given at construction, so whatever the callback reads is
 * already current. A switch set on the page keeps that value against later outside writes, while
 * an untouched one follows the file. Stored values of the wrong kind show the default and are not
 * overwritten.
 */
#include "core/settings/SourcePage.h"

#include "core/base/Settings.h"
#include "core/model/PurrlotModel.h"
#include "support/ModelHarness.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace purrlot {
namespace {

const QString code = QStringLiteral("claude-code");
const QString chats = QStringLiteral("claude-chats");

// A page over a settings file, counting the calls that follow a store and what the file held
// at each of them.
struct Page {
    // The order of the members matters: page works on settings, and settings on a file in home, so
    // each is destroyed before what it depends on.
    test::TempHome home;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<SourcePage> page;
    int changes = 0;
    // Holds the value of the claude-code switch at each callback, also when the callback was
    // caused by a change to something else, such as the window.
    std::vector<QVariant> storedAtChange;

    explicit Page(const QByteArray& json = "{}")
    {
        settings = std::make_unique<Settings>(
            home.write(QStringLiteral(".config/Purrlot/settings.json"), json));
        page = std::make_unique<SourcePage>(
            *settings, std::vector<SourceSwitch>{{code, "Claude Code"}, {chats, "Claude chats"}},
            [this] {
                ++changes;
                storedAtChange.push_back(settings->value(PurrlotModel::enabledKey(code)));
            });
    }
};

TEST(SourcePage, EverySourceIsOnWithoutKeys)
{
    Page p;
    EXPECT_TRUE(p.page->isOn(code));
    EXPECT_TRUE(p.page->isOn(chats));
    EXPECT_EQ(p.changes, 0);
}

TEST(SourcePage, SwitchingOffStoresFalseThenReadsAgain)
{
    Page p;
    p.page->setOn(code, false);
    EXPECT_FALSE(p.page->isOn(code));
    EXPECT_TRUE(p.page->isOn(chats));
    // The key is spelled out here, so renaming it in enabledKey() alone would fail this test
    // instead of silently losing stored switches.
    EXPECT_EQ(p.settings->value(QStringLiteral("provider.claude-code.enabled")), QVariant(false));
    ASSERT_EQ(p.changes, 1);
    // The read that follows already finds the new value.
    EXPECT_EQ(p.storedAtChange[0], QVariant(false));

    p.page->setOn(code, true);
    EXPECT_TRUE(p.page->isOn(code));
    EXPECT_EQ(p.settings->value(QStringLiteral("provider.claude-code.enabled")), QVariant(true));
    EXPECT_EQ(p.changes, 2);
}

TEST(SourcePage, SettingTheSameValueStillStoresAndReadsAgain)
{
    Page p;
    // On is already what a missing key shows. Skipping the store for an unchanged value would
    // leave the key missing and the callback unrun.
    p.page->setOn(code, true);
    EXPECT_TRUE(p.settings->contains(QStringLiteral("provider.claude-code.enabled")));
    EXPECT_EQ(p.changes, 1);
}

TEST(SourcePage, AValueSetHereOutlivesAnOutsideWrite)
{
    Page p(R"({"provider.claude-chats.enabled": false})");
    EXPECT_FALSE(p.page->isOn(chats));
    p.page->setOn(code, false);
    // Both sources are switched on from outside. The first was set to off on the page and stays
    // off there, although the file now says true; the second goes from the stored false to true.
    PurrlotModel::setEnabled(*p.settings, true, code);
    PurrlotModel::setEnabled(*p.settings, true, chats);
    EXPECT_FALSE(p.page->isOn(code));
    // Not set on this page: follows the file.
    EXPECT_TRUE(p.page->isOn(chats));
}

TEST(SourcePage, NoLimitIsStoredAsZeroAndReadsBack)
{
    Page p;
    EXPECT_EQ(p.page->window(), SourceWindow::day);
    p.page->setWindow(SourceWindow::everything);
    // Zero has to be stored as a number of its own, since a missing key reads as day.
    EXPECT_EQ(p.settings->number(QStringLiteral("sourceWindow")), std::optional<double>(0));
    EXPECT_EQ(p.page->window(), SourceWindow::everything);
    EXPECT_EQ(p.changes, 1);

    // A page built anew reads the stored 0 as no limit, not as a missing value.
    SourcePage fresh(*p.settings, {}, {});
    EXPECT_EQ(fresh.window(), SourceWindow::everything);
}

TEST(SourcePage, UnreadableStoredValuesShowTheDefaultsAndStayAsTheyAre)
{
    // 3600 is no known window and "off" is not a boolean, so both show their defaults. The last
    // two expectations make sure that reading does not write those defaults back.
    Page p(R"({"sourceWindow": 3600, "provider.claude-code.enabled": "off"})");
    EXPECT_EQ(p.page->window(), SourceWindow::day);
    EXPECT_TRUE(p.page->isOn(code));
    EXPECT_EQ(p.settings->number(QStringLiteral("sourceWindow")), std::optional<double>(3600));
    EXPECT_EQ(p.settings->string(QStringLiteral("provider.claude-code.enabled")),
              std::optional<QString>(QStringLiteral("off")));
}

TEST(SourcePage, SwitchesFollowTheSourcesInTheirOrder)
{
    test::ModelHarness harness;
    harness.addProvider(QStringLiteral("b"));
    harness.addProvider(QStringLiteral("a"));
    PurrlotModel::Providers providers(harness.providers.begin(), harness.providers.end());
    providers.push_back(nullptr);
    // The null provider is skipped, and b stays ahead of a because the switches keep the order of
    // the providers instead of sorting them.
    EXPECT_EQ(SourcePage::switches(providers), (std::vector<SourceSwitch>{{"b", "b"}, {"a", "a"}}));
}

} // namespace
} // namespace purrlot
