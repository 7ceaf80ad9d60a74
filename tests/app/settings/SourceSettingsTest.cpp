/*
 * Checks the settings page that switches sources on and off and picks how far back their sessions
 * go. Most tests run it over a real model with two fake sources, whose read counts tell a user's
 * change, which reads the sources again at once, from a change the page merely shows. The last
 * test replaces the model with a plain list and a callback.
 */
#include "app/settings/SourceSettings.h"

#include "app/shell/SettingsWatch.h"
#include "core/model/PurrlotModel.h"
#include "core/session/SourceWindow.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

// Each id names a source in the model and is also the object name of its switch, which toggle()
// relies on.
const QString code = QStringLiteral("claude-code");
const QString chats = QStringLiteral("claude-chats");

// The page over a model of two fake sources.
struct Page {
    test::ModelHarness harness;
    std::shared_ptr<test::FakeProvider> first = harness.addProvider(code);
    std::shared_ptr<test::FakeProvider> second = harness.addProvider(chats);
    std::unique_ptr<PurrlotModel> model;
    std::unique_ptr<SettingsWatch> watch;
    std::unique_ptr<SourceSettings> page;

    // Separate from construction, so that a test can give the sources their sessions first. The
    // model and the watch are made before the page, which is built on both.
    void open()
    {
        model = harness.makeModel();
        watch = std::make_unique<SettingsWatch>(harness.settings);
        page = std::make_unique<SourceSettings>(*watch, *model);
    }

    QCheckBox* toggle(const QString& id) const { return page->findChild<QCheckBox*>(id); }
    QComboBox* picker() const { return page->findChild<QComboBox*>("sourceWindow"); }

    // What the settings file holds, read by a reader of its own.
    QVariant onDisk(const QString& key) const
    {
        // A second Settings reads the file itself, so a value that had only reached the harness's
        // settings in memory would not pass.
        Settings again(harness.settings.fileName());
        return again.value(key);
    }
};

TEST(SourceSettings, EverySwitchIsOnWithoutKeys)
{
    Page p;
    p.open();
    ASSERT_NE(p.toggle(code), nullptr);
    ASSERT_NE(p.toggle(chats), nullptr);
    EXPECT_TRUE(p.toggle(code)->isChecked());
    EXPECT_TRUE(p.toggle(chats)->isChecked());
    EXPECT_EQ(p.picker()->currentText(), QStringLiteral("24 hours"));
    EXPECT_EQ(p.first->reads, 0);
}

TEST(SourceSettings, SwitchingASourceOffStoresFalseAndReadsAgain)
{
    Page p;
    p.second->sessions.push_back(test::finished(QStringLiteral("s1"), p.harness.time.now() - 60));
    p.open();
    p.toggle(chats)->click();
    EXPECT_FALSE(p.toggle(chats)->isChecked());
    EXPECT_TRUE(p.toggle(code)->isChecked());
    EXPECT_EQ(p.onDisk(PurrlotModel::enabledKey(chats)), QVariant(false));
    // Read again at once, without the source now off.
    EXPECT_EQ(p.first->reads, 1);
    EXPECT_EQ(p.second->reads, 0);
    // The one session belongs to the source now off, so nothing is gathered. Switched on again
    // below, that source is read once and its session returns.
    EXPECT_TRUE(p.model->gathered().empty());

    p.toggle(chats)->click();
    EXPECT_TRUE(p.toggle(chats)->isChecked());
    EXPECT_EQ(p.onDisk(PurrlotModel::enabledKey(chats)), QVariant(true));
    EXPECT_EQ(p.second->reads, 1);
    EXPECT_EQ(p.model->gathered().size(), 1u);
}

TEST(SourceSettings, ShowsWhatAnotherPartStores)
{
    Page p;
    p.open();
    PurrlotModel::setEnabled(p.harness.settings, false, code);
    SourceWindows::set(SourceWindow::week, p.harness.settings);
    EXPECT_FALSE(p.toggle(code)->isChecked());
    EXPECT_EQ(p.picker()->currentText(), QStringLiteral("A week"));
    // Showing it is not a change of ours.
    EXPECT_EQ(p.first->reads, 0);
}

TEST(SourceSettings, NoLimitIsStoredAsZeroAndShownAgainAsNoLimit)
{
    Page p;
    p.open();
    QComboBox* picker = p.picker();
    QStringList choices;
    for (int i = 0; i < picker->count(); ++i)
        choices << picker->itemText(i);
    EXPECT_EQ(choices, (QStringList{"24 hours", "3 days", "A week", "No limit"}));

    picker->setCurrentIndex(3);
    // Zero is a choice of its own and has to be stored: a missing key would show "24 hours"
    // instead.
    EXPECT_EQ(p.onDisk(QStringLiteral("sourceWindow")), QVariant(0.0));
    EXPECT_EQ(p.first->reads, 1);

    // A page built anew reads the stored 0.
    SourceSettings fresh(*p.watch, *p.model);
    EXPECT_EQ(fresh.findChild<QComboBox*>("sourceWindow")->currentText(),
              QStringLiteral("No limit"));
}

TEST(SourceSettings, AnUnknownStoredWindowShowsADayAndIsNotRewritten)
{
    test::TempHome home;
    // 3600 matches none of the choices and "no" is a string, not a bool, so the page falls back to
    // a day and to a switch that is on.
    const QByteArray json = R"({"sourceWindow": 3600, "provider.x.enabled": "no"})";
    const QString file = home.write(QStringLiteral(".config/Purrlot/settings.json"), json);
    Settings settings(file);
    SettingsWatch watch(settings);
    int readsAgain = 0;
    SourceSettings page(watch, {{"x", "X"}}, [&] { ++readsAgain; });
    EXPECT_EQ(page.findChild<QComboBox*>("sourceWindow")->currentText(),
              QStringLiteral("24 hours"));
    EXPECT_TRUE(page.findChild<QCheckBox*>("x")->isChecked());
    // Writes out whatever is pending, so that a stray store by the page would show up in the file
    // compared next.
    settings.sync();
    EXPECT_EQ(home.read(file), json);
    EXPECT_EQ(readsAgain, 0);
}

} // namespace
} // namespace purrlot
