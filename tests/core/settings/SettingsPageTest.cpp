/*
 * Holds the settings tabs to one table of pages, raw strings, labels and symbols. The order of the
 * rows is the order expected of allCases, index() must agree with it, and toString() and
 * fromString() must undo each other.
 */
#include "core/settings/SettingsPage.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(SettingsPage, TabsInOrderWithTheirRawStringsLabelsAndSymbols)
{
    struct Row {
        SettingsPage page;
        const char* raw;
        const char* label;
        const char* symbol;
    };
    const Row rows[] = {
        {SettingsPage::general, "general", "General", "gearshape"},
        {SettingsPage::appearance, "appearance", "Appearance", "paintbrush"},
        {SettingsPage::alerts, "alerts", "Alerts", "bell"},
        {SettingsPage::sources, "sources", "Sources", "square.stack.3d.up"},
        {SettingsPage::advanced, "advanced", "Advanced", "slider.horizontal.3"},
    };
    // The loop indexes allCases by row number, so a differing size has to end the test here.
    ASSERT_EQ(SettingsPages::allCases.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(SettingsPages::allCases[i], row.page);
        EXPECT_EQ(SettingsPages::index(row.page), int(i));
        EXPECT_EQ(toString(row.page), QString::fromLatin1(row.raw));
        EXPECT_EQ(fromString<SettingsPage>(QString::fromLatin1(row.raw)), row.page);
        EXPECT_EQ(SettingsPages::label(row.page), QString::fromLatin1(row.label));
        EXPECT_EQ(SettingsPages::symbol(row.page), QString::fromLatin1(row.symbol));
    }
    // The label is not accepted in place of the raw string, and a text that matches no page gives
    // nullopt, not the first tab.
    EXPECT_EQ(fromString<SettingsPage>(u"General"), std::nullopt);
    EXPECT_EQ(fromString<SettingsPage>(u""), std::nullopt);
}
