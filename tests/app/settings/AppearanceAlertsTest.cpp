/*
 * Drives the appearance and alert settings pages through their own widgets and checks what reaches
 * the settings, the board and the cats. A moved slider, picked item or flipped switch is stored
 * first, and whoever depends on it is looked at straight afterwards with no event loop run in
 * between, so a change has to arrive synchronously. The other direction is covered as well: values
 * stored from outside must show in the widgets without counting as a choice of the user's.
 * Settings and their watch come from the shared harness, and a test that needs a particular stored
 * value at opening sets it before the page is made.
 */
#include "SettingsPagesHarness.h"
#include "app/board/PurrlotPanel.h"
#include "app/board/PurrlotWindowController.h"
#include "app/settings/AlertSettings.h"
#include "app/settings/AppearanceSettings.h"
#include "app/settings/Note.h"
#include "support/FakeServices.h"

#include <QCheckBox>
#include <QSlider>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

// The page and the window controller share the harness's settings and never meet directly, so a
// slider can resize the board only by way of a stored value. The order of the members matters: the
// controller takes the fake window by reference, so the window is declared before it and outlives
// it.
struct Appearance : test::SettingsPagesHarness {
    test::FakeOwnWindow ownWindow;
    PurrlotWindowController controller{settings, ownWindow};
    AppearanceSettings page{watch};
};

TEST(AppearanceSettings, AFreshInstallationShowsNormalTilesAndASolidBackdrop)
{
    Appearance a;
    EXPECT_EQ(a.page.tileSizeSlider()->value(), AppearanceSettings::tileSize.positionOf(1.0));
    EXPECT_EQ(a.page.transparencySlider()->value(), 0);
    EXPECT_EQ(a.page.tileSizeSlider()->accessibleName(), QStringLiteral("Tile size"));
    EXPECT_EQ(a.page.transparencySlider()->accessibleName(), QStringLiteral("Transparency"));
    // Showing the default must not store it: the key stays absent until someone moves the slider.
    EXPECT_TRUE(a.settings.value(QStringLiteral("scale")).isNull());
}

// Without a compositing manager the slider changes nothing on screen: a note under it says
// why. With one there is no such note.
TEST(AppearanceSettings, WithoutACompositorANoteSaysTheBoardStaysSolid)
{
    test::SettingsPagesHarness h;
    AppearanceSettings composited(h.watch, true);
    // The note isn't made at all here, rather than made and hidden, so callers have to expect a
    // null pointer.
    EXPECT_EQ(composited.noCompositorNote(), nullptr);
    AppearanceSettings plain(h.watch, false);
    ASSERT_NE(plain.noCompositorNote(), nullptr);
    // The page is never shown, so isVisible() would be false whatever the note's state;
    // isVisibleTo() asks whether it would appear along with its page.
    EXPECT_TRUE(plain.noCompositorNote()->isVisibleTo(&plain));
    auto* note = qobject_cast<Note*>(plain.noCompositorNote());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), AppearanceSettings::noCompositorText());
}

TEST(AppearanceSettings, TheTileSizeEndsStoreTheBoundsAndResizeTheBoard)
{
    Appearance a;
    QSlider* slider = a.page.tileSizeSlider();
    const struct {
        int position;
        double scale;
    } ends[] = {{slider->minimum(), 0.2}, {slider->maximum(), 2.2}};
    for (const auto& end : ends) {
        slider->setValue(end.position);
        EXPECT_EQ(a.settings.value(QStringLiteral("scale")), QVariant(end.scale));
        // This compares doubles exactly: the end positions must give 0.2 and 2.2 themselves, not a
        // value a rounding error away.
        EXPECT_EQ(a.controller.scale(), end.scale);
    }
    // Slider positions are whole numbers, so this also needs 1.2 to fall on one of them; a coarser
    // step that skipped it would miss the tolerance.
    slider->setValue(AppearanceSettings::tileSize.positionOf(1.2));
    EXPECT_NEAR(a.controller.scale(), 1.2, 1e-9);
}

TEST(AppearanceSettings, TransparencyEndsStoreTheBoundsAndTheBackdropChangesAtOnce)
{
    Appearance a;
    PurrlotPanel board(a.controller, a.settings, true);
    QSlider* slider = a.page.transparencySlider();
    // The slider starts at 0, its minimum, and a QSlider set to the value it already has signals
    // nothing. Going to the maximum first makes both moves real changes.
    slider->setValue(slider->maximum());
    EXPECT_EQ(a.settings.value(QStringLiteral("backdropTransparency")), QVariant(0.85));
    // Opacity is what transparency leaves over: 1 - 0.85 = 0.15. The tolerance allows for alpha
    // being held in whole steps; 38 of 255, for instance, is 0.149. Read right after the move, a
    // backdrop still animating would be far from it.
    EXPECT_NEAR(board.backdrop().alphaF(), 0.15, 0.005) << "no fade";
    slider->setValue(slider->minimum());
    EXPECT_EQ(a.settings.value(QStringLiteral("backdropTransparency")), QVariant(0.0));
    EXPECT_NEAR(board.backdrop().alphaF(), 1.0, 0.005);
}

TEST(AppearanceSettings, TheSlidersFollowChangesMadeElsewhere)
{
    Appearance a;
    a.storeElsewhere(QStringLiteral("scale"), 1.5);
    a.storeElsewhere(QStringLiteral("backdropTransparency"), 0.4);
    EXPECT_EQ(a.page.tileSizeSlider()->value(), AppearanceSettings::tileSize.positionOf(1.5));
    EXPECT_EQ(a.page.transparencySlider()->value(),
              AppearanceSettings::transparency.positionOf(0.4));
    EXPECT_EQ(a.settings.value(QStringLiteral("scale")), QVariant(1.5)) << "nothing written back";
    EXPECT_EQ(a.controller.scale(), 1.5) << "the board applies what it hears";
}

// The page is made by open() and not with the fixture, so that a test can store values for it to
// find. It is declared last and therefore destroyed first, while the counter and list its callback
// writes to still exist.
struct Alerts : test::SettingsPagesHarness {
    int syncs = 0;
    // What the herd reads when told: the settings as they are at that moment.
    QVariantList heard;
    std::unique_ptr<AlertSettings> page;

    AlertSettings& open()
    {
        page = std::make_unique<AlertSettings>(watch, [this] {
            ++syncs;
            // Reading the setting inside the callback is what shows the order: had the page told
            // the herd before storing, the old value would be recorded here.
            heard << settings.value(QStringLiteral("cats.everyTile"));
        });
        return *page;
    }
};

TEST(AlertSettings, AFreshInstallation)
{
    Alerts a;
    AlertSettings& page = a.open();
    using H = test::SettingsPagesHarness;
    EXPECT_EQ(H::items(page.bouncePicker()),
              (QStringList{"Never", "Once", "Three times", "Five times"}));
    EXPECT_EQ(page.bouncePicker()->currentText(), QStringLiteral("Three times"));
    EXPECT_EQ(H::items(page.markReadPicker()), (QStringList{"1 minute", "5 minutes", "15 minutes",
                                                            "1 hour", "Only when I click it"}));
    EXPECT_EQ(page.markReadPicker()->currentText(), QStringLiteral("5 minutes"));
    EXPECT_EQ(page.nagPicker()->currentText(), QStringLiteral("Only ones I've ticked"));
    EXPECT_EQ(H::items(page.catSizePicker()), (QStringList{"Small", "Medium", "Large"}));
    EXPECT_EQ(page.catSizePicker()->currentText(), QStringLiteral("Medium"));
    EXPECT_TRUE(page.whenWaitingSwitch()->isChecked());
    EXPECT_TRUE(page.whenFinishedSwitch()->isChecked());
    const QStringList actions{"Send it home",
                              "-",
                              "Snooze for 1 minute",
                              "Snooze for 2 minutes",
                              "Snooze for 5 minutes",
                              "Snooze for 10 minutes",
                              "-",
                              "Turn Doz Ava off for its tile"};
    // Separators appear as "-" and take up an index like any other item. Counting from 0, "Snooze
    // for 10 minutes" is 5 and the last action is 7, the numbers to use when choosing by index.
    EXPECT_EQ(H::items(page.commandClickPicker()), actions);
    EXPECT_EQ(page.commandClickPicker()->label(), QStringLiteral("Ctrl-click a cat"));
    EXPECT_EQ(page.commandClickPicker()->currentText(), QStringLiteral("Send it home"));
    EXPECT_EQ(page.optionClickPicker()->label(), QStringLiteral("Alt-click a cat"));
    EXPECT_EQ(page.optionClickPicker()->currentText(), QStringLiteral("Snooze for 5 minutes"));
    // Filling the pickers and switches while the page is built must not reach the callback, or
    // opening the settings would already disturb the herd.
    EXPECT_EQ(a.syncs, 0);
    // The tray's session rows always open onto their actions here: no key to hold.
    QStringList notes;
    for (const Note* note : page.findChildren<Note*>())
        notes << note->text();
    EXPECT_TRUE(notes.contains(QStringLiteral(
        "A tile that wants you hops off the board as a cat and sits by your pointer until you "
        "click it. To give a tile its cat, right-click it and tick Doz Ava — or open a session "
        "in the tray menu, and you'll find Doz Ava there.")))
        << notes.join(u'\n').toStdString();
}

TEST(AlertSettings, EachPickerStoresItsValue)
{
    Alerts a;
    AlertSettings& page = a.open();
    page.bouncePicker()->setCurrentIndex(0);
    EXPECT_EQ(a.settings.value(QStringLiteral("bounceCount")), QVariant(qint64(0)));
    page.bouncePicker()->setCurrentIndex(3);
    EXPECT_EQ(a.settings.value(QStringLiteral("bounceCount")).toLongLong(), 5);
    page.markReadPicker()->setCurrentIndex(4);
    EXPECT_EQ(a.settings.value(QStringLiteral("markReadAfterMinutes")).toDouble(), 0.0);
    page.markReadPicker()->setCurrentIndex(3);
    EXPECT_EQ(a.settings.value(QStringLiteral("markReadAfterMinutes")).toDouble(), 60.0);
    page.optionClickPicker()->setCurrentIndex(7);
    EXPECT_EQ(a.settings.value(QStringLiteral("cats.optionClick")),
              QVariant(QStringLiteral("stopNagging")));
    page.commandClickPicker()->setCurrentIndex(5);
    EXPECT_EQ(a.settings.value(QStringLiteral("cats.commandClick")),
              QVariant(QStringLiteral("snooze10")));
    EXPECT_EQ(a.syncs, 0) << "the herd reads these when it needs them";
}

TEST(AlertSettings, EveryCatChoiceTellsTheHerdAfterStoringIt)
{
    Alerts a;
    AlertSettings& fresh = a.open();
    fresh.nagPicker()->setCurrentIndex(1);
    // The list holds exactly one entry, so one choice means one call. It is checked before the
    // other widgets are touched because each further call appends to it.
    EXPECT_EQ(a.heard, QVariantList{true}) << "the herd reads the new value";
    fresh.catSizePicker()->setCurrentIndex(2);
    EXPECT_EQ(a.settings.value(QStringLiteral("cats.size")), QVariant(QStringLiteral("large")));
    fresh.whenWaitingSwitch()->setChecked(false);
    fresh.whenFinishedSwitch()->setChecked(false);
    EXPECT_EQ(a.settings.value(QStringLiteral("cats.whenWaiting")), QVariant(false));
    EXPECT_EQ(a.settings.value(QStringLiteral("cats.whenFinished")), QVariant(false));
    // One call each for the nag picker, the size picker and the two switches. Both switches start
    // on, so turning them off is a real change; setting a widget to what it already shows would
    // add nothing.
    EXPECT_EQ(a.syncs, 4);
}

TEST(AlertSettings, AStoredValueNoOptionHoldsShowsNoChosenItemAndIsKept)
{
    Alerts a;
    a.settings.setValue(QStringLiteral("bounceCount"), 2);
    a.settings.setValue(QStringLiteral("markReadAfterMinutes"), 7.5);
    AlertSettings& page = a.open();
    // Two bounces lie between "Once" and "Three times". The picker shows no choice rather than the
    // nearest one, and the checks below make sure that opening the page leaves the odd value
    // stored.
    EXPECT_EQ(page.bouncePicker()->currentIndex(), -1);
    EXPECT_EQ(page.markReadPicker()->currentIndex(), -1);
    EXPECT_EQ(a.settings.value(QStringLiteral("bounceCount")).toLongLong(), 2);
    EXPECT_EQ(a.settings.value(QStringLiteral("markReadAfterMinutes")).toDouble(), 7.5);

    // Picked up from elsewhere (the board's menu) and shown at once.
    a.storeElsewhere(QStringLiteral("bounceCount"), 1);
    EXPECT_EQ(page.bouncePicker()->currentText(), QStringLiteral("Once"));
    a.storeElsewhere(QStringLiteral("cats.size"), QStringLiteral("small"));
    a.storeElsewhere(QStringLiteral("cats.everyTile"), true);
    EXPECT_EQ(page.catSizePicker()->currentText(), QStringLiteral("Small"));
    EXPECT_EQ(page.nagPicker()->currentText(), QStringLiteral("Every tile"));
    EXPECT_EQ(a.syncs, 0) << "showing a value is no change of the user's";
}

TEST(AlertSettings, AnUnknownCatActionOrSizeShowsWhatTheHerdWillDo)
{
    Alerts a;
    a.settings.setValue(QStringLiteral("cats.commandClick"), QStringLiteral("nap"));
    a.settings.setValue(QStringLiteral("cats.size"), QStringLiteral("huge"));
    AlertSettings& page = a.open();
    // Unlike the bounce count, an unknown cat action or size has a fallback in use, so the picker
    // names that instead of going blank. It is for display alone: "huge" stays stored as it was.
    EXPECT_EQ(page.commandClickPicker()->currentText(), QStringLiteral("Send it home"));
    EXPECT_EQ(page.catSizePicker()->currentText(), QStringLiteral("Medium"));
    EXPECT_EQ(a.settings.value(QStringLiteral("cats.size")), QVariant(QStringLiteral("huge")));
}

} // namespace
} // namespace purrlot
