/*
 * Checks the path watches that the Qt factory hands out, against real files in a temporary home.
 * Each watch gets a callback that counts, and the event loop has to run before a change shows in
 * the count. A path must exist when its watch is made, and dropping the watch ends the reports.
 */
#include "platform/linux/QtPathWatch.h"

#include "support/TempHome.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// Runs the event loop until `calls` reaches `wanted` or `ms` pass; gives the final count.
int callsOnceReached(const int& calls, int wanted, int ms = 3000)
{
    // The result is dropped on purpose: after a timeout the count itself shows the failure in the
    // caller's check.
    test::pumpUntil([&] { return calls >= wanted; }, ms);
    return calls;
}

} // namespace

TEST(QtPathWatch, AMissingPathGetsNoWatch)
{
    test::TempHome home;
    EXPECT_FALSE(qtPathWatchFactory()(home.path() + QStringLiteral("/missing"), [] {}));
}

TEST(QtPathWatch, AFolderReportsNewEntriesAndAFileItsWrites)
{
    test::TempHome home;
    const QString folder = home.path() + QStringLiteral("/sessions");
    QDir().mkpath(folder);
    const QString file = home.write(QStringLiteral("registry.json"), "{}");
    int folderCalls = 0;
    int fileCalls = 0;
    auto folderWatch = qtPathWatchFactory()(folder, [&] { ++folderCalls; });
    auto fileWatch = qtPathWatchFactory()(file, [&] { ++fileCalls; });
    ASSERT_TRUE(folderWatch);
    ASSERT_TRUE(fileWatch);

    home.write(QStringLiteral("sessions/1.json"), "{}");
    EXPECT_GE(callsOnceReached(folderCalls, 1), 1);
    home.write(QStringLiteral("registry.json"), "{\"a\":1}");
    EXPECT_GE(callsOnceReached(fileCalls, 1), 1);

    // A watch that is gone reports nothing.
    folderWatch.reset();
    // Waiting for one call more than this runs the full 500 ms when the watch is silent.
    const int before = folderCalls;
    home.write(QStringLiteral("sessions/2.json"), "{}");
    EXPECT_EQ(callsOnceReached(folderCalls, before + 1, 500), before);
}
