#include "SettingsPagesHarness.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SearchHotKeySettings.h"
#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsWindowController.h"
#include "support/Wait.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

struct Window : test::SettingsPagesHarness {
    // With an update feed, so that the Advanced page's Updates section can come and go.
    SettingsWindowController controller{{watch, nullptr, &hotKey, nullptr, {}, {}, {}, true, true}};

    QString title() const { return controller.window()->windowTitle(); }
    // The window's height beyond the page it shows: the tab row.
    int chrome() const
    {
        return controller.window()->height() - controller.page(*controller.currentPage())->height();
    }
};

TEST(SettingsWindow, BuiltOnFirstShowOnGeneral)
{
    Window w;
    EXPECT_EQ(w.controller.window(), nullptr);
    EXPECT_EQ(w.controller.currentPage(), std::nullopt);
    w.controller.show();
    QWidget* window = w.controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(w.controller.currentPage(), SettingsPage::general);
    EXPECT_EQ(w.title(), QStringLiteral("General"));
    EXPECT_TRUE(w.controller.tab(SettingsPage::general)->isChecked());
    EXPECT_EQ(window->width(), SettingsForm::pageWidth);
    const Qt::WindowFlags flags = window->windowFlags();
    // Above the board as the board's own window, not above every other program.
    EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    for (SettingsPage page : SettingsPages::allCases)
        EXPECT_EQ(w.controller.tab(page)->text(), SettingsPages::label(page));
}

TEST(SettingsWindow, ATabSwapsThePageTitlesTheWindowAndFitsItsHeight)
{
    Window w;
    w.controller.show();
    QWidget* window = w.controller.window();
    const int chrome = w.chrome();
    const int generalHeight = window->height();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    constexpr int titleBar = 32;
    for (SettingsPage page : {SettingsPage::alerts, SettingsPage::appearance,
                              SettingsPage::advanced, SettingsPage::general}) {
        SCOPED_TRACE(toString(page).toStdString());
        w.controller.tab(page)->click();
        EXPECT_EQ(w.controller.currentPage(), page);
        EXPECT_EQ(w.title(), SettingsPages::label(page));
        EXPECT_TRUE(w.controller.page(page)->isVisible());
        EXPECT_EQ(w.controller.page(page)->width(), SettingsForm::pageWidth);
        // As tall as the page, where the screen has room for it (the Alerts page scrolls on
        // the test's 600-pixel screen).
        if (w.controller.page(page)->height() + chrome <= area.height() - titleBar) {
            EXPECT_EQ(window->width(), SettingsForm::pageWidth);
            EXPECT_EQ(w.chrome(), chrome) << "the window is as tall as the page";
        }
        EXPECT_LE(window->height(), area.height() - titleBar);
        for (SettingsPage other : SettingsPages::allCases)
            EXPECT_EQ(w.controller.page(other)->isVisible(), other == page);
    }
    w.controller.tab(SettingsPage::alerts)->click();
    EXPECT_GT(window->height(), generalHeight) << "the Alerts page is the tallest";
}

// A page taller than the screen's work area scrolls inside a window that fits; back on a page
// that fits, the scroll bar goes.
TEST(SettingsWindow, APageTallerThanTheScreenScrolls)
{
    Window w;
    // A short screen: a 1280x480 one below a 24-pixel panel.
    const QRect area(0, 24, 1280, 456);
    w.controller.setWorkArea([area] { return area; });
    w.controller.show(SettingsPage::alerts);
    QWidget* window = w.controller.window();
    QWidget* alerts = w.controller.page(SettingsPage::alerts);
    auto* scroll = window->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(alerts->sizeHint().height(), area.height())
        << "the test's screen must be shorter than the Alerts page";
    EXPECT_LE(window->height() + 32, area.height()) << "room for a title bar";
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_GE(alerts->height(), alerts->sizeHint().height()) << "the page itself is not squeezed";
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    w.controller.tab(SettingsPage::general)->click();
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(window->width(), SettingsForm::pageWidth);
}

// A page whose content changes while it shows takes the window along: what stays on the page
// stays where it was under the pointer, and what comes is shown whole, without a scroll bar
// where the screen has room for it.
TEST(SettingsWindow, APageThatGrowsOrShrinksWhileShownTakesTheWindowAlong)
{
    Window w;
    w.controller.setWorkArea([] { return QRect(0, 24, 1600, 1176); });
    // Another program holds the search key: the General page says so while its switch is on.
    w.grab->status = 10;
    w.hotKey.registerKey();
    w.controller.show(SettingsPage::general);
    QWidget* window = w.controller.window();
    auto* scroll = window->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const int chrome = w.chrome();
    auto* general = static_cast<GeneralSettings*>(w.controller.page(SettingsPage::general));
    QCheckBox* keySwitch = general->hotKeySettings()->enabledSwitch();
    const int shortHeight = window->height();
    // Each change reaches the window once the layouts have heard of it, from the row up.
    auto grows = [&](int from) { return test::pumpUntil([&] { return window->height() > from; }); };
    auto shrinks = [&](int from) {
        return test::pumpUntil([&] { return window->height() < from; });
    };
    const QPoint switchAt = keySwitch->mapTo(window, QPoint(0, 0));
    keySwitch->setChecked(true);
    ASSERT_TRUE(general->hotKeySettings()->isTakenNoteShown());
    EXPECT_TRUE(grows(shortHeight));
    EXPECT_EQ(w.chrome(), chrome) << "the window is not as tall as the page with the note";
    EXPECT_EQ(keySwitch->mapTo(window, QPoint(0, 0)), switchAt) << "the switch moved";
    const int withNote = window->height();
    keySwitch->setChecked(false);
    ASSERT_FALSE(general->hotKeySettings()->isTakenNoteShown());
    EXPECT_TRUE(shrinks(withNote)) << "the window stays as tall as with the note";
    EXPECT_EQ(keySwitch->mapTo(window, QPoint(0, 0)), switchAt) << "the switch moved";
    EXPECT_EQ(window->height(), shortHeight);

    // The Advanced page's Updates section comes with the setting and goes with it.
    w.controller.tab(SettingsPage::advanced)->click();
    QWidget* advanced = w.controller.page(SettingsPage::advanced);
    const int withoutUpdates = window->height();
    w.storeElsewhere(QStringLiteral("betaUpdates"), true);
    EXPECT_TRUE(grows(withoutUpdates)) << "the page is cut off";
    EXPECT_EQ(w.chrome(), chrome);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_GE(advanced->height(), advanced->sizeHint().height()) << "the page is cut off";
    const int withUpdates = window->height();
    w.storeElsewhere(QStringLiteral("betaUpdates"), false);
    EXPECT_TRUE(shrinks(withUpdates)) << "the window stays tall and empty";
    EXPECT_LE(window->height(), withoutUpdates);
    const int content = advanced->hasHeightForWidth() ? advanced->heightForWidth(advanced->width())
                                                      : advanced->sizeHint().height();
    EXPECT_EQ(scroll->height(), content) << "the page is not as tall as its content";
}

// The keyboard starts on the page's first control, never on the scroll area around the pages,
// which shows nothing when it has it; a page chosen with the keyboard on the page left takes it.
TEST(SettingsWindow, OpensWithTheKeyboardOnThePagesFirstControl)
{
    Window w;
    w.controller.show();
    QWidget* window = w.controller.window();
    auto* general = static_cast<GeneralSettings*>(w.controller.page(SettingsPage::general));
    EXPECT_EQ(window->focusWidget(), general->presencePicker());
    auto* scroll = window->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->focusPolicy(), Qt::NoFocus);

    // Reopened on another page: the Updates section is hidden, so "Prefer the Claude app".
    window->close();
    w.controller.show(SettingsPage::advanced);
    QWidget* advanced = w.controller.page(SettingsPage::advanced);
    EXPECT_EQ(window->focusWidget(), advanced->findChild<QCheckBox*>("preferClaudeApp"));

    // A tab clicked while a page has the keyboard.
    w.controller.tab(SettingsPage::general)->click();
    EXPECT_EQ(window->focusWidget(), general->presencePicker());
    // Left on a tab, the keyboard stays there when the window comes back.
    w.controller.tab(SettingsPage::general)->setFocus();
    window->close();
    w.controller.show();
    EXPECT_EQ(window->focusWidget(), w.controller.tab(SettingsPage::general));
}

TEST(SettingsWindow, ClosingHidesAndTheNextShowComesBackAsItWas)
{
    Window w;
    w.controller.show(SettingsPage::alerts);
    QWidget* window = w.controller.window();
    EXPECT_EQ(w.title(), QStringLiteral("Alerts"));
    window->move(window->pos() + QPoint(40, 30));
    const QPoint place = window->pos();
    window->close();
    EXPECT_FALSE(window->isVisible());

    w.controller.show();
    EXPECT_EQ(w.controller.window(), window) << "the same window";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(w.controller.currentPage(), SettingsPage::alerts);
    EXPECT_EQ(w.title(), QStringLiteral("Alerts"));
    EXPECT_EQ(window->pos(), place) << "centred once, not again";

    w.controller.show(SettingsPage::appearance);
    EXPECT_EQ(w.controller.currentPage(), SettingsPage::appearance);
    EXPECT_EQ(w.title(), QStringLiteral("Appearance"));
    EXPECT_TRUE(w.controller.tab(SettingsPage::appearance)->isChecked());
    EXPECT_FALSE(w.controller.tab(SettingsPage::alerts)->isChecked());
}

} // namespace
} // namespace purrlot
