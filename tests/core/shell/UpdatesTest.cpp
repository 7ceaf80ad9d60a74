// Whether updates are set up, the release channels, the updater made once, and when the
// program comes to the front.
#include "core/shell/Updates.h"

#include "core/base/Settings.h"
#include "support/TempHome.h"

#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// Counts the requests instead of bringing a window forward, so tests can check how often it was
// asked for.
struct CountingActivation final : Updates::Activation {
    int activations = 0;
    void activate() override { ++activations; }
};

struct CountingController final : Updates::Controller {
    int checks = 0;
    void checkForUpdates() override { ++checks; }
};

// The order of the members matters: settings takes its file from home, so home must be constructed
// before it and destroyed after it.
struct Fixture {
    test::TempHome home;
    Settings settings{home.paths().settingsFile()};
    CountingActivation activation;
};

} // namespace

TEST(Updates, OnlyAStringWithoutThePlaceholderIsAFeed)
{
    // The placeholder host counts wherever it appears, even in the query of another address.
    // Values that are not strings are refused without conversion, including a list whose only
    // entry would be a good feed.
    struct Row {
        QVariant feed;
        bool configured;
    } rows[] = {
        {QVariant(), false},
        {QVariant(42), false},
        {QVariant(true), false},
        {QVariant(QVariantList{QStringLiteral("https://purrlot.app/appcast.xml")}), false},
        {QVariant(QStringLiteral("https://updates.example.invalid/appcast.xml")), false},
        {QVariant(QStringLiteral("updates.example.invalid")), false},
        {QVariant(QStringLiteral("https://cdn.test/x?mirror=updates.example.invalid")), false},
        {QVariant(QStringLiteral("https://purrlot.app/appcast.xml")), true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Updates::isConfigured(row.feed), row.configured)
            << row.feed.toString().toStdString();
}

TEST(Updates, TheBuildHasNoFeed)
{
    Fixture f;
    Updates updates(Updates::buildFeed(), f.settings, f.activation);
    EXPECT_FALSE(updates.isConfigured());
    EXPECT_FALSE(updates.hasController()) << "asking whether updates are set up starts nothing";
}

TEST(Updates, TestReleasesOnlyWhenAskedFor)
{
    Fixture f;
    Updates updates(QVariant(), f.settings, f.activation);
    // The same object is asked again after each change of the setting, so the channels have to be
    // read from the settings on every call and not kept from construction.
    EXPECT_EQ(updates.allowedChannels(), QSet<QString>{}) << "unset";
    f.settings.setValue(QStringLiteral("betaUpdates"), true);
    EXPECT_EQ(updates.allowedChannels(), QSet<QString>{QStringLiteral("beta")});
    f.settings.setValue(QStringLiteral("betaUpdates"), false);
    EXPECT_EQ(updates.allowedChannels(), QSet<QString>{});
    // A string is not converted to a Boolean, so only a real true opens the test channel.
    f.settings.setValue(QStringLiteral("betaUpdates"), QStringLiteral("yes"));
    EXPECT_EQ(updates.allowedChannels(), QSet<QString>{}) << "not a Boolean";
}

TEST(Updates, TheUpdaterIsMadeOnTheFirstCheckAndKept)
{
    Fixture f;
    int made = 0;
    CountingController* last = nullptr;
    // The factory counts its calls and keeps a plain pointer to what it made. Ownership passes to
    // updates with the return value, so last is valid only while updates lives.
    Updates updates(QStringLiteral("https://purrlot.app/appcast.xml"), f.settings, f.activation,
                    [&made, &last](Updates&) {
                        ++made;
                        auto controller = std::make_unique<CountingController>();
                        last = controller.get();
                        return controller;
                    });
    EXPECT_TRUE(updates.isConfigured());
    // Neither the constructor nor isConfigured() runs the factory; the first call of controller()
    // does.
    EXPECT_EQ(made, 0);
    updates.controller().checkForUpdates();
    updates.controller().checkForUpdates();
    EXPECT_EQ(made, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->checks, 2);
    EXPECT_EQ(&updates.controller(), last);
}

// With no feed and no factory, controller() still returns a usable object, and the same one each
// time, so callers need no null check.
TEST(Updates, WithoutAnUpdaterACheckDoesNothing)
{
    Fixture f;
    Updates updates(QVariant(), f.settings, f.activation);
    Updates::Controller& controller = updates.controller();
    controller.checkForUpdates();
    EXPECT_EQ(&updates.controller(), &controller);
    EXPECT_EQ(f.activation.activations, 0);
}

// The counter is never reset, so the expected values add up: 0 after the scheduled update, 1 after
// the user's own check, and 3 after two alerts, each of which activates again.
TEST(Updates, TheProgramComesForwardForUserChecksAndAlerts)
{
    Fixture f;
    Updates updates(QVariant(), f.settings, f.activation);
    updates.willShowUpdate({.userInitiated = false});
    EXPECT_EQ(f.activation.activations, 0) << "a scheduled check stays in the background";
    updates.willShowUpdate({.userInitiated = true});
    EXPECT_EQ(f.activation.activations, 1);
    updates.willShowModalAlert();
    updates.willShowModalAlert();
    EXPECT_EQ(f.activation.activations, 3);
}
