/*
 * Checks how a shortage level is worked out from meminfo text, and when a watcher reports one. The
 * text goes either straight to shortage() or into a file in a temporary home that the watcher is
 * pointed at, so a test changes the apparent memory by rewriting that file. Reports is locked
 * because the polling test blocks its own thread in waitFor() while the handler is called from
 * another. The last test runs on the kernel's own files.
 */
#include "platform/linux/LinuxMemoryPressure.h"

#include "support/TempHome.h"

#include <QFile>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace purrlot;

namespace {

// MemFree stays at 100000 kB whatever is asked for. With a total of 1000000 kB that is exactly a
// tenth, so code that read it in place of MemAvailable would give level 0 and fail the shortage
// cases.
QByteArray meminfo(qint64 totalKB, qint64 availableKB)
{
    return "MemTotal:       " + QByteArray::number(totalKB) +
           " kB\nMemFree:          100000 kB\nMemAvailable:   " + QByteArray::number(availableKB) +
           " kB\nBuffers:           1000 kB\n";
}

// Counts the reports and lets the test wait for a number of them.
struct Reports {
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;

    // The returned function keeps a bare pointer to this object, so the object must outlive any
    // call. The polling test declares it outside the watcher's block, which ends the watcher
    // first.
    std::function<void()> handler()
    {
        return [this] {
            {
                const std::lock_guard guard(lock);
                ++count;
            }
            changed.notify_all();
        };
    }
    bool waitFor(int wanted)
    {
        std::unique_lock guard(lock);
        // The count is tested before sleeping, so a report that came before the wait is not lost.
        // After 5 seconds without enough reports the result is false.
        return changed.wait_for(guard, std::chrono::seconds(5), [&] { return count >= wanted; });
    }
    int now()
    {
        const std::lock_guard guard(lock);
        return count;
    }
};

} // namespace

TEST(LinuxMemoryPressure, ShortageByAvailableMemory)
{
    // The bounds belong to the milder level: exactly 10 % is still 0 and exactly 5 % still 1, and
    // one kB less moves to the next. No value means the text gave no answer, which differs from
    // level 0.
    struct Case {
        const char* name;
        QByteArray text;
        std::optional<int> level;
    } cases[] = {
        {"plenty", meminfo(1'000'000, 500'000), 0},
        {"a tenth is enough", meminfo(1'000'000, 100'000), 0},
        {"under a tenth", meminfo(1'000'000, 99'999), 1},
        {"a twentieth", meminfo(1'000'000, 50'000), 1},
        {"under a twentieth", meminfo(1'000'000, 49'999), 2},
        {"no MemAvailable", "MemTotal: 1000 kB\nMemFree: 10 kB\n", std::nullopt},
        {"not a number", "MemTotal: 1000 kB\nMemAvailable: lots kB\n", std::nullopt},
        {"a longer name is another line", "MemTotal: 1000 kB\nMemAvailableX: 1 kB\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinuxMemoryPressure::shortage(c.text), c.level);
    }
}

TEST(LinuxMemoryPressure, WithoutStallTriggersPollsAvailableMemoryAndReportsEachDeeperShortage)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral("meminfo"), meminfo(1'000'000, 500'000));
    LinuxMemoryPressure::Files files;
    // A path that does not exist rules out the stall trigger and leaves start() with the poll.
    files.pressure = home.path() + QStringLiteral("/no-such-pressure-file");
    files.meminfo = file;
    files.pollSeconds = 0.01;
    Reports reports;
    {
        LinuxMemoryPressure watch(files);
        watch.start(reports.handler());
        EXPECT_EQ(watch.way(), LinuxMemoryPressure::Way::availableMemory);

        home.write(QStringLiteral("meminfo"), meminfo(1'000'000, 80'000));
        ASSERT_TRUE(reports.waitFor(1));
        // 1 % is level 2, after 8 % gave level 1. It is written only once the first report is in,
        // since a poll that missed the 8 % step would see one shortage instead of two.
        home.write(QStringLiteral("meminfo"), meminfo(1'000'000, 10'000));
        ASSERT_TRUE(reports.waitFor(2));
    }
    // Destroyed: nothing more is reported, whatever the file says.
    const int after = reports.now();
    home.write(QStringLiteral("meminfo"), meminfo(1'000'000, 1));
    EXPECT_EQ(reports.now(), after);
}

TEST(LinuxMemoryPressure, AStallWithMemoryAvailableReleasesNothing)
{
    // The trigger fired on a busy machine with 21 of 24 GB available, while every task
    // stalled on memory together for under a millisecond: no shortage. Then memory runs out.
    constexpr qint64 gigabyte = 1024 * 1024;
    // The totals are in microseconds, so the 800 on the full line is 0.8 ms.
    const QByteArray stalls = "some avg10=9.30 avg60=2.00 avg300=0.40 total=2400000\n"
                              "full avg10=0.00 avg60=0.00 avg300=0.00 total=800\n";
    test::TempHome home;
    LinuxMemoryPressure::Files files;
    files.meminfo = home.write(QStringLiteral("meminfo"), meminfo(24 * gigabyte, 21 * gigabyte));
    files.pressure = home.write(QStringLiteral("pressure"), stalls);
    LinuxMemoryPressure watch(files);
    Reports reports;
    watch.stalled(reports.handler());
    watch.stalled(reports.handler());
    EXPECT_EQ(reports.now(), 0);

    // 1 of 24 GB is about 4.2 %, under a twentieth, so this stall counts.
    home.write(QStringLiteral("meminfo"), meminfo(24 * gigabyte, 1 * gigabyte));
    watch.stalled(reports.handler());
    EXPECT_EQ(reports.now(), 1);

    // What cannot be read confirms nothing and refutes nothing: the stall is reported.
    home.write(QStringLiteral("meminfo"), "");
    home.write(QStringLiteral("pressure"), "");
    watch.stalled(reports.handler());
    EXPECT_EQ(reports.now(), 2);
}

TEST(LinuxMemoryPressure, StartsOnThisKernelAndStopsAtOnce)
{
    // With the kernel's own files: a stall trigger where this user may set one, else the poll.
    Reports reports;
    const auto began = std::chrono::steady_clock::now();
    {
        LinuxMemoryPressure watch;
        watch.start(reports.handler());
        EXPECT_NE(watch.way(), LinuxMemoryPressure::Way::none);
    }
    // The time includes the destructor, so a watcher that takes 2 seconds or more to stop fails
    // here.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
}
