#include "SettingsPagesHarness.h"
#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsWindowController.h"

#include <QAbstractButton>
#include <QLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

struct Window : test::SettingsPagesHarness {
    SettingsWindowController controller{{watch, nullptr, &hotKey, nullptr, {}}};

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
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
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
    for (SettingsPage page : {SettingsPage::alerts, SettingsPage::appearance,
                              SettingsPage::advanced, SettingsPage::general}) {
        SCOPED_TRACE(toString(page).toStdString());
        w.controller.tab(page)->click();
        EXPECT_EQ(w.controller.currentPage(), page);
        EXPECT_EQ(w.title(), SettingsPages::label(page));
        EXPECT_TRUE(w.controller.page(page)->isVisible());
        EXPECT_EQ(window->width(), SettingsForm::pageWidth);
        EXPECT_EQ(w.chrome(), chrome) << "the window is as tall as the page";
        for (SettingsPage other : SettingsPages::allCases)
            EXPECT_EQ(w.controller.page(other)->isVisible(), other == page);
    }
    w.controller.tab(SettingsPage::alerts)->click();
    EXPECT_GT(window->height(), generalHeight) << "the Alerts page is the tallest";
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
