/*
 * Covers the stored choice of how far back sources are read and the texts an empty board shows for
 * it. SourceWindows::current() turns the number under sourceWindow into a window, set() stores the
 * raw number, and cutoff() turns a window and a time into a date. EmptyBoard::reason() picks
 * between sources off, all hidden and quiet, and the quiet board words its detail by the window.
 */
#include "core/session/SourceWindow.h"

#include "core/base/Settings.h"
#include "core/model/EmptyBoard.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(SourceWindow, ReadsOnlyTheFourKnownNumbers)
{
    // Numbers match by value, so 604800.0 is a week as well. A string, a boolean, an unlisted
    // number such as 3600 and a missing key all read as day.
    struct Row {
        const char* json;
        SourceWindow expected;
    } rows[] = {
        {R"({"sourceWindow": 604800})", SourceWindow::week},
        {R"({"sourceWindow": 604800.0})", SourceWindow::week},
        {R"({"sourceWindow": 259200})", SourceWindow::threeDays},
        {R"({"sourceWindow": 0})", SourceWindow::everything},
        {R"({"sourceWindow": "604800"})", SourceWindow::day},
        {R"({"sourceWindow": 3600})", SourceWindow::day},
        {R"({"sourceWindow": true})", SourceWindow::day},
        {R"({})", SourceWindow::day},
    };
    for (const Row& row : rows) {
        test::TempHome home;
        Settings settings(home.write(QStringLiteral(".config/Purrlot/settings.json"), row.json));
        EXPECT_EQ(SourceWindows::current(settings), row.expected) << row.json;
    }
}

TEST(SourceWindow, StoresItsRawValue)
{
    test::TempHome home;
    Settings settings(home.paths().settingsFile());
    SourceWindows::set(SourceWindow::everything, settings);
    // No limit is stored as the number 0, so readers must tell a stored 0 from a missing key,
    // which means day.
    EXPECT_EQ(settings.number(QStringLiteral("sourceWindow")), std::optional<double>(0));
    EXPECT_EQ(SourceWindows::current(settings), SourceWindow::everything);
    SourceWindows::set(SourceWindow::threeDays, settings);
    EXPECT_EQ(SourceWindows::current(settings), SourceWindow::threeDays);
}

TEST(SourceWindow, CutoffAndLabels)
{
    const Date now{1'000'000};
    // A limited window is subtracted in seconds: from 1000000 a day gives 913600 and a week
    // 395200. The window everything cannot be worked out that way and gives distantPast().
    EXPECT_EQ(SourceWindows::cutoff(SourceWindow::day, now), now - 86400);
    EXPECT_EQ(SourceWindows::cutoff(SourceWindow::week, now), now - 604800);
    EXPECT_EQ(SourceWindows::cutoff(SourceWindow::everything, now), Date::distantPast());
    EXPECT_EQ(SourceWindows::label(SourceWindow::day), QStringLiteral("24 hours"));
    EXPECT_EQ(SourceWindows::label(SourceWindow::threeDays), QStringLiteral("3 days"));
    EXPECT_EQ(SourceWindows::label(SourceWindow::week), QStringLiteral("A week"));
    EXPECT_EQ(SourceWindows::label(SourceWindow::everything), QStringLiteral("No limit"));
    // A raw number that names no window gives nullopt here; falling back to day is left to
    // current().
    EXPECT_EQ(SourceWindows::fromRawValue(1), std::nullopt);
}

TEST(EmptyBoard, ReasonsAndTexts)
{
    // The first argument is decided first: while it is false the board says the sources are off,
    // although the second is true. Next the second selects the hidden text, and with true and
    // false the window selects the quiet one.
    EXPECT_EQ(EmptyBoard::reason(false, true, SourceWindow::day), EmptyBoard::sourcesOff());
    EXPECT_EQ(EmptyBoard::reason(true, true, SourceWindow::day), EmptyBoard::allHidden());
    EXPECT_EQ(EmptyBoard::reason(true, false, SourceWindow::week),
              EmptyBoard::quiet(SourceWindow::week));
    EXPECT_NE(EmptyBoard::quiet(SourceWindow::day), EmptyBoard::quiet(SourceWindow::week));

    // The phrases control where a narrow text may wrap: "Nothing in_the_last_24_hours" can break
    // after Nothing but not inside the rest.
    struct Row {
        EmptyBoard board;
        const char* title;
        const char* detail;
        const char* byPhrase; // "_" a space that holds its words together
    } rows[] = {
        {EmptyBoard::quiet(SourceWindow::day), "All quiet", "Nothing in the last 24 hours",
         "Nothing in_the_last_24_hours"},
        {EmptyBoard::quiet(SourceWindow::threeDays), "All quiet", "Nothing in the last 3 days",
         "Nothing in_the_last_3_days"},
        {EmptyBoard::quiet(SourceWindow::week), "All quiet", "Nothing in the last week",
         "Nothing in_the_last_week"},
        {EmptyBoard::quiet(SourceWindow::everything), "All quiet", "Nothing to show yet",
         "Nothing to_show_yet"},
        {EmptyBoard::sourcesOff(), "Sources off", "Turn one on in Settings",
         "Turn_one_on in_Settings"},
        {EmptyBoard::allHidden(), "All hidden", "Right-click to bring them back",
         "Right-click to_bring_them_back"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.board.title(), QString::fromUtf8(row.title));
        EXPECT_EQ(row.board.detail(), QString::fromUtf8(row.detail));
        // The underscores become U+00A0 here, because a no-break space typed into the table would
        // look like a plain one.
        EXPECT_EQ(row.board.detailByPhrase(),
                  QString::fromUtf8(row.byPhrase).replace(u'_', QChar(0x00A0)))
            << row.detail;
    }
}
