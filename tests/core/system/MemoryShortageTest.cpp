/*
 * Checks how memory figures are parsed and when a reported stall counts as a real shortage. Small
 * helpers write text in the layout of the Linux kernel's memory and pressure files, and
 * Reading::of() turns it into optional figures with a time. look() sets the starting point, and
 * stallIsShortage() then judges a later reading by the memory available and by the growth of the
 * full stall since the last look.
 */
#include "core/system/MemoryShortage.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

constexpr qint64 gigabyte = 1024 * 1024; // in kB

// MemFree is fixed and differs from the available figure, so reading the wrong line would show up
// in the tests.
QByteArray meminfo(qint64 totalKB, qint64 availableKB)
{
    return "MemTotal:       " + QByteArray::number(totalKB) +
           " kB\nMemFree:          100000 kB\nMemAvailable:   " + QByteArray::number(availableKB) +
           " kB\nBuffers:           1000 kB\n";
}

// Both lines have a total, given in microseconds. Passing different values shows whether the
// "full" line was the one read.
QByteArray pressure(qint64 someTotal, qint64 fullTotal)
{
    return "some avg10=12.50 avg60=3.10 avg300=0.70 total=" + QByteArray::number(someTotal) +
           "\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=" + QByteArray::number(fullTotal) + "\n";
}

} // namespace

TEST(MemoryShortage, ReadsTheKernelsFigures)
{
    const MemoryShortage::Reading reading =
        MemoryShortage::Reading::of(meminfo(24 * gigabyte, 21 * gigabyte), pressure(900, 123), 7);
    EXPECT_EQ(reading.totalKB, 24 * gigabyte);
    EXPECT_EQ(reading.availableKB, 21 * gigabyte);
    EXPECT_EQ(reading.fullStallMicroseconds, 123);
    EXPECT_EQ(reading.at, 7);

    // Near misses must not count: a longer key that merely begins with MemAvailable, a total that
    // is not a number, and the total of the "some" line. Each figure is absent on its own, so the
    // memory total is still read.
    const MemoryShortage::Reading none = MemoryShortage::Reading::of(
        "MemTotal: 1000 kB\nMemAvailableX: 1 kB\n", "some avg10=0.00 total=5\nfull total=x\n", 0);
    EXPECT_EQ(none.totalKB, 1000);
    EXPECT_FALSE(none.availableKB);
    EXPECT_FALSE(none.fullStallMicroseconds);
    // Empty input leaves a figure unset rather than zero, which would look like a machine with no
    // memory.
    EXPECT_FALSE(MemoryShortage::Reading::of({}, {}, 0).totalKB);
}

TEST(MemoryShortage, AReportedStallCountsOnlyWhenTheKernelConfirmsIt)
{
    using Reading = MemoryShortage::Reading;
    const auto at = [](QByteArray mem, QByteArray psi, double seconds) {
        return Reading::of(mem, psi, seconds);
    };
    const QByteArray plenty = meminfo(24 * gigabyte, 21 * gigabyte);
    // The full stall is judged by its growth over the time between the readings. From 1,000 to
    // 151,000 in 2 s is 150 ms, or 75 ms per second, and counts, as does 300 ms in 4 s; 149 ms in
    // 2 s does not. Available memory counts on its own when below a tenth: 2 of 24 GB does,
    // exactly 100,000 of 1,000,000 kB does not.
    struct Case {
        const char* name;
        Reading first;
        Reading stall;
        // With no figures at all the report is believed. One stall total with no earlier one to
        // subtract is different: it cannot confirm anything, so the answer is false.
        bool shortage;
    } cases[] = {
        // A busy machine: the trigger fires while every task stalled on memory for under 1 ms.
        {"most memory free, no full stall", at(plenty, pressure(0, 1000), 0),
         at(plenty, pressure(400, 1800), 30), false},
        {"under a tenth available", at(plenty, pressure(0, 0), 0),
         at(meminfo(24 * gigabyte, 2 * gigabyte), pressure(0, 0), 2), true},
        {"a tenth available is enough", at(plenty, pressure(0, 0), 0),
         at(meminfo(1'000'000, 100'000), pressure(0, 0), 2), false},
        {"every task stalled 150 ms within 2 s", at(plenty, pressure(0, 1000), 10),
         at(plenty, pressure(0, 151'000), 12), true},
        {"every task stalled 149 ms within 2 s", at(plenty, pressure(0, 1000), 10),
         at(plenty, pressure(0, 150'000), 12), false},
        {"150 ms of full stall spread over an hour", at(plenty, pressure(0, 0), 0),
         at(plenty, pressure(0, 200'000), 3600), false},
        {"300 ms of full stall within 4 s", at(plenty, pressure(0, 0), 0),
         at(plenty, pressure(0, 300'000), 4), true},
        {"no figures at all: the report stands", at({}, {}, 0), at({}, {}, 2), true},
        {"a stall figure but no look before it", at(plenty, {}, 0),
         at(meminfo(1000, 1000).replace("MemAvailable", "Other"), pressure(0, 900'000), 2),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, because the last reading is remembered and would carry over
        // into the next case.
        MemoryShortage shortage;
        shortage.look(c.first);
        EXPECT_EQ(shortage.stallIsShortage(c.stall), c.shortage);
    }
}

TEST(MemoryShortage, EachStallIsMeasuredFromTheLastLook)
{
    const QByteArray plenty = meminfo(24 * gigabyte, 21 * gigabyte);
    MemoryShortage shortage;
    shortage.look(MemoryShortage::Reading::of(plenty, pressure(0, 0), 0));
    // Thrashing begins after a quiet hour: the first report is measured over the hour, the
    // next over the two seconds since it.
    EXPECT_FALSE(
        shortage.stallIsShortage(MemoryShortage::Reading::of(plenty, pressure(0, 400'000), 3600)));
    // 500,000 microseconds were added in 2 s. Measured from the first look it would be 900,000
    // over 3602 s, far too thin to count, so a rejected report must still move the starting point.
    EXPECT_TRUE(
        shortage.stallIsShortage(MemoryShortage::Reading::of(plenty, pressure(0, 900'000), 3602)));
    // An accepted report moves it as well: only 1,000 microseconds were added since the last one,
    // so the earlier thrashing is not counted twice.
    EXPECT_FALSE(
        shortage.stallIsShortage(MemoryShortage::Reading::of(plenty, pressure(0, 901'000), 3604)));
}
