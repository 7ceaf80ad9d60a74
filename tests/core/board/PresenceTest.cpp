/*
 * Checks the setting for where the app shows itself, on the board window, in the menu bar or in
 * both. Each case is tied to a raw string for storage, a title and caption for display, and
 * switches for window, menu bar and Dock icon. Reading from the settings goes through the raw
 * string, and anything that does not match one falls back to both.
 */
#include "core/board/Presence.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(Presence, CasesWithTheirTextsAndSwitches)
{
    struct Row {
        Presence presence;
        const char* raw;
        const char* title;
        bool window, menuBar, dock;
    };
    const Row rows[] = {
        {Presence::window, "window", "Board only", true, false, true},
        {Presence::menuBar, "menuBar", "Menu bar only", false, true, false},
        {Presence::both, "both", "Board and menu bar", true, true, true},
    };
    // Asserted before the loop, which indexes allCases by the rows of the table. The order of the
    // cases is fixed by the same loop.
    ASSERT_EQ(Presences::allCases.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(Presences::allCases[i], row.presence);
        EXPECT_EQ(toString(row.presence), QString::fromUtf8(row.raw));
        EXPECT_EQ(fromString<Presence>(QString::fromUtf8(row.raw)), row.presence);
        EXPECT_EQ(Presences::title(row.presence), QString::fromUtf8(row.title));
        // The Dock icon follows the window in all three rows, so only the menu bar case goes
        // without it.
        EXPECT_EQ(Presences::showsWindow(row.presence), row.window);
        EXPECT_EQ(Presences::showsMenuBar(row.presence), row.menuBar);
        EXPECT_EQ(Presences::keepsDockIcon(row.presence), row.dock);
    }
    EXPECT_EQ(Presences::caption(Presence::menuBar),
              QString::fromUtf8("No board and no Dock icon \u2014 just a row of squares in the "
                                "menu bar, and your sessions in a list when you click it."));
    EXPECT_EQ(Presences::caption(Presence::window),
              QStringLiteral("The board on screen, and nothing in the menu bar."));
    EXPECT_EQ(Presences::caption(Presence::both),
              QStringLiteral("The board on screen, and the same first six squares in the menu "
                             "bar for when the board is behind something."));
}

TEST(Presence, UnknownRawStringsAreNoPresence)
{
    // The match is exact and depends on case. The parser returns no value here and leaves the
    // choice of a default to the caller.
    EXPECT_EQ(fromString<Presence>(u"Window"), std::nullopt);
    EXPECT_EQ(fromString<Presence>(u""), std::nullopt);
    EXPECT_EQ(fromString<Presence>(u"menubar"), std::nullopt);
}

TEST(Presence, StoredSettingReadsBothUnlessItIsARawValue)
{
    test::TempHome home;
    Settings settings(home.paths().settingsFile());
    // Nothing has been written yet in the fresh home, so this is the default.
    EXPECT_EQ(Presences::current(settings), Presence::both);

    Presences::set(Presence::menuBar, settings);
    // What is stored is the raw string, not a number, so reordering the cases would not change the
    // meaning of a saved file.
    EXPECT_EQ(settings.value(QStringLiteral("presence")), QVariant(QStringLiteral("menuBar")));
    EXPECT_EQ(Presences::current(settings), Presence::menuBar);

    // These cover wrong case, empty text and values that are not strings. Each one replaces the
    // valid value stored above, so the fallback cannot be a leftover of an earlier read.
    const QVariant others[] = {QVariant(QStringLiteral("Window")), QVariant(QStringLiteral("")),
                               QVariant(1), QVariant(true)};
    for (const QVariant& stored : others) {
        settings.setValue(QStringLiteral("presence"), stored);
        EXPECT_EQ(Presences::current(settings), Presence::both) << stored.toString().toStdString();
    }
}
