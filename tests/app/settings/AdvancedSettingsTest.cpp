#include "app/settings/AdvancedSettings.h"

#include "app/shell/SettingsWatch.h"
#include "core/base/Settings.h"
#include "support/FakeServices.h"
#include "support/TempHome.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

struct Page {
    test::TempHome home;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<SettingsWatch> watch;
    test::FakeTime time;
    bool altDown = false;
    bool granted = true;
    bool updatesConfigured = true;
    int requests = 0;
    std::unique_ptr<AdvancedSettings> page;

    void open(const QByteArray& json = "{}", bool canAsk = true)
    {
        settings = std::make_unique<Settings>(
            home.write(QStringLiteral(".config/Purrlot/settings.json"), json));
        watch = std::make_unique<SettingsWatch>(*settings);
        AdvancedSettings::Hooks hooks;
        hooks.canRaiseWindows = [this] { return granted; };
        if (canAsk)
            hooks.requestPermission = [this] { ++requests; };
        hooks.scheduler = &time;
        hooks.modifiers = [this] { return altDown ? Qt::AltModifier : Qt::NoModifier; };
        hooks.updatesConfigured = updatesConfigured;
        page = std::make_unique<AdvancedSettings>(*watch, hooks);
    }

    QWidget* part(const char* name) const { return page->findChild<QWidget*>(name); }
    bool shows(const char* name) const { return part(name)->isVisibleTo(page.get()); }
    QCheckBox* toggle(const char* name) const { return page->findChild<QCheckBox*>(name); }

    // A key event delivered to this program, as the desktop would send it to the page.
    void key(QEvent::Type type, int which, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(type, which, modifiers);
        QCoreApplication::sendEvent(page.get(), &event);
    }
};

TEST(AdvancedSettings, FreshSettings)
{
    Page p;
    p.open();
    EXPECT_FALSE(p.shows("updates"));
    EXPECT_FALSE(p.toggle("betaUpdates")->isChecked());
    EXPECT_TRUE(p.toggle("preferClaudeApp")->isChecked());
    EXPECT_TRUE(p.shows("trusted"));
    EXPECT_FALSE(p.shows("turnOn"));
}

TEST(AdvancedSettings, UpdatesShowWhenAltIsDownAtCreation)
{
    Page p;
    p.altDown = true;
    p.open();
    EXPECT_TRUE(p.shows("updates"));
}

TEST(AdvancedSettings, UpdatesShowWhileTestReleasesAreOn)
{
    Page p;
    p.open(R"({"betaUpdates": true})");
    EXPECT_TRUE(p.shows("updates"));
    EXPECT_TRUE(p.toggle("betaUpdates")->isChecked());

    // Switched off while Alt is up: gone at once.
    p.toggle("betaUpdates")->click();
    EXPECT_EQ(p.settings->value(QStringLiteral("betaUpdates")), QVariant(false));
    EXPECT_FALSE(p.shows("updates"));
}

TEST(AdvancedSettings, AltCountsOnlyThroughKeyEventsThatReachUs)
{
    Page p;
    p.open();
    // Alt went down while another program had the keyboard: nothing changes.
    p.altDown = true;
    EXPECT_FALSE(p.shows("updates"));

    p.key(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_TRUE(p.shows("updates"));

    // Test releases switched on while Alt is down keep the section after Alt comes up.
    p.toggle("betaUpdates")->click();
    p.key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(p.shows("updates"));

    p.toggle("betaUpdates")->click();
    EXPECT_FALSE(p.shows("updates"));
    p.key(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(p.shows("updates"));
    p.key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(p.shows("updates"));
}

// A build without an update feed has no test releases to offer: neither Alt nor a setting left
// on from elsewhere brings the section or its switch, and the setting stays as it was.
TEST(AdvancedSettings, WithoutAnUpdaterNoUpdatesSection)
{
    Page p;
    p.updatesConfigured = false;
    p.altDown = true;
    p.open(R"({"betaUpdates": true})");
    EXPECT_EQ(p.part("updates"), nullptr);
    EXPECT_EQ(p.toggle("betaUpdates"), nullptr);
    p.key(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(p.page->findChildren<QWidget*>(QStringLiteral("updates")).size(), 0);
    EXPECT_EQ(p.settings->value(QStringLiteral("betaUpdates")), QVariant(true));
    EXPECT_TRUE(p.shows("preferClaudeApp"));
}

TEST(AdvancedSettings, PreferringTheClaudeAppIsStored)
{
    Page p;
    p.open();
    p.toggle("preferClaudeApp")->click();
    Settings again(p.settings->fileName());
    EXPECT_EQ(again.value(QStringLiteral("preferClaudeApp")), QVariant(false));
    EXPECT_FALSE(p.toggle("preferClaudeApp")->isChecked());
}

TEST(AdvancedSettings, ThePermissionRowFollowsTheCheckWhileShown)
{
    Page p;
    p.granted = false;
    p.open();
    EXPECT_TRUE(p.shows("turnOn"));
    EXPECT_FALSE(p.shows("trusted"));
    EXPECT_TRUE(p.part("turnOn")->isEnabled());
    static_cast<QPushButton*>(p.part("turnOn"))->click();
    EXPECT_EQ(p.requests, 1);

    p.page->show();
    p.granted = true;
    p.time.advance(1);
    EXPECT_TRUE(p.shows("trusted"));
    EXPECT_FALSE(p.shows("turnOn"));

    // Hidden: nothing is checked; shown again: checked at once.
    p.page->hide();
    p.granted = false;
    p.time.advance(5);
    EXPECT_TRUE(p.shows("trusted"));
    EXPECT_EQ(p.time.pending(), 0);
    p.page->show();
    EXPECT_TRUE(p.shows("turnOn"));
    EXPECT_FALSE(p.shows("trusted"));
}

TEST(AdvancedSettings, WithNothingToAskTurnOnIsGreyedAndSaysWhy)
{
    // X without _NET_ACTIVE_WINDOW: no raising, and no prompt that could change that.
    Page p;
    p.granted = false;
    p.open("{}", false);
    ASSERT_TRUE(p.shows("turnOn"));
    auto* button = static_cast<QPushButton*>(p.part("turnOn"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->toolTip().isEmpty());
    button->click();
    EXPECT_EQ(p.requests, 0);
}

} // namespace
} // namespace purrlot
