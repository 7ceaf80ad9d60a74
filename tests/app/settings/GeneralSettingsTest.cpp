/*
 * Drives the General settings page through its own widgets and checks what it shows, what it
 * stores and what it asks of the login item and the search key. A test first prepares the state
 * the page should find, then calls open(), since the page takes its first state from there. The
 * user's changes are made on the widgets, while another writer's go through storeElsewhere(),
 * which writes the file and reloads the settings under the watch the page listens to.
 */
#include "app/settings/GeneralSettings.h"

#include "SettingsPagesHarness.h"
#include "app/settings/Note.h"
#include "app/settings/SearchHotKeySettings.h"
#include "core/board/Presence.h"
#include "core/system/LoginItem.h"
#include "platform/xdg/XdgLoginItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

// A login item that never does what it is told: every change fails, and its status flips
// at each attempt.
struct StubbornLoginItem final : LoginItem {
    mutable bool status = false;
    int sets = 0;
    bool isEnabled() const override { return status; }
    // The status ends up opposite to the request: set(true) leaves false and set(false) leaves
    // true. A switch corrected to match the status therefore disagrees with it again after the
    // correction.
    std::optional<QString> set(bool on) override
    {
        ++sets;
        status = !on;
        return failure(QStringLiteral("attempt %1").arg(sets));
    }
};

// The page is given pointers to login and to the harness's search key. It is declared last, so it
// is destroyed before them and before the watch.
struct General : test::SettingsPagesHarness {
    XdgLoginItem login{home.paths().configHome, home.path() + QStringLiteral("/bin/purrlot")};
    std::unique_ptr<GeneralSettings> page;

    // Without an item the page works on the login entry in the temporary home. A second call
    // replaces the page and leaves references from the earlier call dangling.
    GeneralSettings& open(LoginItem* item = nullptr)
    {
        page = std::make_unique<GeneralSettings>(watch, item ? item : &login, &hotKey);
        return *page;
    }
    // isVisible() would be false here because the page itself is never shown; isVisibleTo() tells
    // whether the note would show if the page did.
    bool problemShown() const { return page->problemNote()->isVisibleTo(page.get()); }
};

// Without a tray host "Tray only" is greyed and says why; a tray that comes makes it a choice
// again. The other two stay choices throughout.
TEST(GeneralSettings, TrayOnlyIsGreyedWhileTheDesktopHasNoTray)
{
    General g;
    GeneralSettings& page = g.open();
    // QComboBox keeps its items in a QStandardItemModel unless given another model, and that model
    // tells whether a single item is enabled.
    auto* items = qobject_cast<QStandardItemModel*>(page.presencePicker()->model());
    ASSERT_NE(items, nullptr);
    auto trayOnly = [&] { return items->item(1); };
    ASSERT_EQ(trayOnly()->text(), QStringLiteral("Tray only"));
    EXPECT_TRUE(trayOnly()->isEnabled());
    EXPECT_TRUE(trayOnly()->toolTip().isEmpty());

    page.setHasTrayHost(false);
    EXPECT_FALSE(trayOnly()->isEnabled());
    EXPECT_EQ(trayOnly()->toolTip(), GeneralSettings::noTrayHostText());
    EXPECT_TRUE(items->item(0)->isEnabled());
    EXPECT_TRUE(items->item(2)->isEnabled());

    page.setHasTrayHost(true);
    EXPECT_TRUE(trayOnly()->isEnabled());
    EXPECT_TRUE(trayOnly()->toolTip().isEmpty());
}

TEST(GeneralSettings, AFreshInstallation)
{
    General g;
    GeneralSettings& page = g.open();
    EXPECT_EQ(test::SettingsPagesHarness::items(page.presencePicker()),
              (QStringList{"Board only", "Tray only", "Board and tray"}));
    EXPECT_EQ(page.presencePicker()->currentText(), QStringLiteral("Board and tray"));
    EXPECT_EQ(page.presenceNote()->text(),
              QStringLiteral("The board on screen, and the same first six squares in the tray "
                             "for when the board is behind something."));
    EXPECT_FALSE(page.loginSwitch()->isChecked());
    EXPECT_FALSE(g.problemShown());
    EXPECT_TRUE(page.alwaysOnTopSwitch()->isChecked());
    EXPECT_FALSE(page.hotKeySettings()->enabledSwitch()->isChecked());
    EXPECT_FALSE(page.hotKeySettings()->isTakenNoteShown());
    EXPECT_EQ(page.width(), SettingsForm::pageWidth);
    // Setting up the picker must not count as a choice, or opening the page would turn a default
    // into a stored value.
    EXPECT_TRUE(g.settings.value(QStringLiteral("presence")).isNull()) << "showing writes nothing";
}

TEST(GeneralSettings, ThePresencePickerStoresTheModeAndTheNoteFollowsAtOnce)
{
    General g;
    GeneralSettings& page = g.open();
    int heard = 0;
    QObject::connect(&g.watch, &SettingsWatch::changed, [&] { ++heard; });
    page.presencePicker()->setCurrentIndex(1);
    EXPECT_EQ(g.settings.value(QStringLiteral("presence")), QVariant(QStringLiteral("menuBar")));
    EXPECT_EQ(page.presenceNote()->text(),
              QStringLiteral("No board and no taskbar icon \u2014 just a row of squares in the "
                             "tray, and your sessions in a list when you click it."));
    // One signal for one choice: the page listens to the same watch and must not store its own
    // change a second time.
    EXPECT_EQ(heard, 1) << "the board hears of it";

    // Changed by someone else: the page shows it and writes nothing back.
    g.storeElsewhere(QStringLiteral("presence"), QStringLiteral("window"));
    EXPECT_EQ(page.presencePicker()->currentText(), QStringLiteral("Board only"));
    EXPECT_EQ(page.presenceNote()->text(),
              QStringLiteral("The board on screen, and nothing in the tray."));
    // This differs from the known "window" only in its capital, so it counts as no mode: the
    // picker falls back to "Board and tray" and the stored word stays as it is.
    g.storeElsewhere(QStringLiteral("presence"), QStringLiteral("Window"));
    EXPECT_EQ(page.presencePicker()->currentText(), QStringLiteral("Board and tray"));
    EXPECT_EQ(g.settings.value(QStringLiteral("presence")), QVariant(QStringLiteral("Window")));
}

TEST(GeneralSettings, KeepAboveOtherWindowsStoresTheSwitchAndFollowsTheMenus)
{
    General g;
    GeneralSettings& page = g.open();
    page.alwaysOnTopSwitch()->setChecked(false);
    EXPECT_EQ(g.settings.value(QStringLiteral("alwaysOnTop")), QVariant(false));
    g.storeElsewhere(QStringLiteral("alwaysOnTop"), true);
    EXPECT_TRUE(page.alwaysOnTopSwitch()->isChecked());
    EXPECT_EQ(g.settings.value(QStringLiteral("alwaysOnTop")), QVariant(true));
}

TEST(GeneralSettings, OpenAtLoginWritesAndRemovesTheEntry)
{
    General g;
    GeneralSettings& page = g.open();
    page.loginSwitch()->setChecked(true);
    EXPECT_TRUE(g.home.exists(g.login.entryPath()));
    EXPECT_TRUE(page.loginSwitch()->isChecked());
    EXPECT_EQ(page.problem(), std::nullopt);
    EXPECT_FALSE(g.problemShown());

    // The next launch reads the entry and shows the switch on.
    g.open(&g.login);
    // The second open() destroyed the first page, so from here on the test goes through g.page and
    // not the older reference.
    EXPECT_TRUE(g.page->loginSwitch()->isChecked());
    g.page->loginSwitch()->setChecked(false);
    EXPECT_FALSE(g.home.exists(g.login.entryPath()));
    EXPECT_FALSE(g.page->loginSwitch()->isChecked());
}

TEST(GeneralSettings, ARefusedLoginChangeTurnsTheSwitchBackAndSaysWhy)
{
    General g;
    // A file where the autostart folder belongs keeps the folder, and so the entry in it, from
    // being created.
    g.home.write(QStringLiteral(".config/autostart"), "not a folder");
    GeneralSettings& page = g.open();
    page.loginSwitch()->setChecked(true);
    EXPECT_FALSE(page.loginSwitch()->isChecked()) << "back to what is so";
    ASSERT_TRUE(page.problem());
    EXPECT_TRUE(
        page.problem()->startsWith(QStringLiteral("The system didn't let us change that: ")));
    // Putting the switch right went through, yet the user still learns why it moved.
    EXPECT_TRUE(g.problemShown());
    EXPECT_EQ(page.problemNote()->text(), *page.problem());

    // The next change that goes through clears the message.
    g.home.write(QStringLiteral(".config/autostart"), QByteArray());
    QFile::remove(g.home.path() + QStringLiteral("/.config/autostart"));
    page.loginSwitch()->setChecked(true);
    EXPECT_TRUE(page.loginSwitch()->isChecked());
    EXPECT_EQ(page.problem(), std::nullopt);
    EXPECT_FALSE(g.problemShown());
}

TEST(GeneralSettings, ARefusedLoginEntryKeepsTheUsersLink)
{
    // The user's own link at the entry, to a file not there yet: writing through it is refused,
    // and putting the switch right afterwards must not remove it.
    General g;
    const QString target = g.home.path() + QStringLiteral("/dotfiles/purrlot.desktop");
    QDir().mkpath(g.home.path() + QStringLiteral("/.config/autostart"));
    QDir().mkpath(g.home.path() + QStringLiteral("/dotfiles"));
    // A symbolic link can be made before its target exists, so the entry path is taken while the
    // file behind it is still missing.
    ASSERT_TRUE(QFile::link(target, g.login.entryPath()));
    GeneralSettings& page = g.open();
    page.loginSwitch()->setChecked(true);
    EXPECT_FALSE(page.loginSwitch()->isChecked()) << "back to what is so";
    // Turning the switch back asks for off, which removes an ordinary entry, so the link is
    // checked after that step.
    EXPECT_EQ(QFileInfo(g.login.entryPath()).symLinkTarget(), target);
    EXPECT_FALSE(QFileInfo::exists(target));
    ASSERT_TRUE(page.problem());
    EXPECT_TRUE(page.problem()->contains(QStringLiteral("is a link")));
    EXPECT_TRUE(g.problemShown());
}

TEST(GeneralSettings, ALoginItemThatKeepsDisagreeingIsCorrectedOnceNotForever)
{
    General g;
    StubbornLoginItem stubborn;
    GeneralSettings& page = g.open(&stubborn);
    // The change calls set(true), which fails as attempt 1 and leaves the status false. Putting
    // the switch back to off calls set(false), which fails as attempt 2 and leaves the status
    // true. The switch then follows to on without a third call; if each correction asked for
    // another, this would never end.
    page.loginSwitch()->setChecked(true);
    EXPECT_EQ(stubborn.sets, 2) << "the change, then one correction";
    // The correction's own failure is the message, and the switch shows the last status.
    EXPECT_EQ(page.problem(), LoginItem::failure(QStringLiteral("attempt 2")));
    EXPECT_EQ(page.loginSwitch()->isChecked(), stubborn.status);
    EXPECT_TRUE(g.problemShown());
}

TEST(GeneralSettings, TheSearchKeyNoteShowsOnlyWhileTheKeyIsWantedAndTaken)
{
    General g;
    // Set before registerKey(), since the fake answers with the status it has at the grab. Any
    // value but 0 is a refusal.
    g.grab->status = 10;
    g.hotKey.registerKey();
    ASSERT_TRUE(g.hotKey.isTaken());
    GeneralSettings& page = g.open();
    SearchHotKeySettings& section = *page.hotKeySettings();
    EXPECT_FALSE(section.isTakenNoteShown()) << "never while the switch is off";
    EXPECT_EQ(section.takenNote()->text(),
              QStringLiteral("Another app's already using Ctrl+Alt+Super+F, so we can't use it."));

    section.enabledSwitch()->setChecked(true);
    EXPECT_EQ(g.settings.value(QStringLiteral("search.hotKey")), QVariant(true));
    EXPECT_TRUE(section.isTakenNoteShown());

    // The other program lets go and the user tries again.
    section.enabledSwitch()->setChecked(false);
    EXPECT_EQ(g.settings.value(QStringLiteral("search.hotKey")), QVariant(false));
    EXPECT_FALSE(section.isTakenNoteShown());
    g.grab->status = 0;
    section.enabledSwitch()->setChecked(true);
    EXPECT_TRUE(g.hotKey.isRegistered());
    EXPECT_FALSE(section.isTakenNoteShown());
    section.enabledSwitch()->setChecked(false);
    EXPECT_FALSE(g.hotKey.isRegistered());
    // One release for the one grab that went through; the earlier switch-off followed a refused
    // grab and had nothing to release.
    EXPECT_EQ(g.grab->releases, 1);
}

TEST(GeneralSettings, TheSearchKeySwitchShowsAStoredChoiceWithoutTakingTheKey)
{
    General g;
    // Stored before the page is built, so the switch is set from the settings and not by the user.
    // That must not start a grab.
    g.settings.setValue(QStringLiteral("search.hotKey"), true);
    GeneralSettings& page = g.open();
    EXPECT_TRUE(page.hotKeySettings()->enabledSwitch()->isChecked());
    EXPECT_EQ(g.grab->grabs, 0) << "the program takes the key at start, not the page";
}

} // namespace
} // namespace purrlot
