/*
 * Checks two answers drawn from process records: whether a pid still belongs to the process
 * started at a given time, and which application a process runs under. The tests fill a fake table
 * with start time, parent pid and an application flag per pid, then query it. The fake's looked
 * list lets the last test bound the parent walk.
 */
#include "support/FakeProcessTable.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

constexpr Date started{700'000'000};

} // namespace

TEST(ProcessTable, SameProcessWithinTheToleranceInBothDirections)
{
    test::FakeProcessTable table;
    table.processes[42] = {started, 1, false};
    // The tolerance is exclusive: a start time 299.999 away on either side still matches, 300 does
    // not.
    struct Row {
        const char* name;
        std::int32_t pid;
        Date startedAt;
        bool same;
    } rows[] = {
        {"exact", 42, started, true},
        {"just inside, later", 42, started + 299.999, true},
        {"just inside, earlier", 42, started - 299.999, true},
        {"at the tolerance, later", 42, started + 300, false},
        {"at the tolerance, earlier", 42, started - 300, false},
        {"beyond", 42, started + 1000, false},
        {"no such process", 43, started, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(table.isSameProcess(row.pid, row.startedAt, 300), row.same) << row.name;
}

TEST(ProcessTable, OwningApplicationWalksUpTheParents)
{
    test::FakeProcessTable table;
    // 100 terminal app <- 101 shell <- 102 agent; 200 is an app itself; 300 has no app above.
    table.processes[100] = {started, 1, true};
    table.processes[101] = {started, 100, false};
    table.processes[102] = {started, 101, false};
    // The parent, 150, is an application too, so the expected 200 shows that the walk tests the
    // starting process first and stops at the nearest one.
    table.processes[200] = {started, 150, true};
    table.processes[150] = {started, 1, true};
    table.processes[300] = {started, 301, false};
    table.processes[301] = {started, 0, false};

    EXPECT_EQ(table.owningApplication(102), 100);
    EXPECT_EQ(table.owningApplication(200), 200);
    EXPECT_EQ(table.owningApplication(300), std::nullopt);
    EXPECT_EQ(table.owningApplication(std::nullopt), std::nullopt);
    EXPECT_EQ(table.owningApplication(999), std::nullopt); // gone: no parent to go on to
}

TEST(ProcessTable, OwningApplicationLooksAtTwelveProcessesAtMost)
{
    // A chain 1000 <- 1001 <- ... with the application `depth` steps above the start.
    for (int depth : {10, 11, 12}) {
        test::FakeProcessTable table;
        const std::int32_t top = 1000;
        table.processes[top] = {started, 1, true};
        for (std::int32_t pid = top + 1; pid <= top + depth; ++pid)
            table.processes[pid] = {started, pid - 1, false};
        // Reaching the top takes depth + 1 looks, the start included: depth 11 needs 12 and
        // succeeds, depth 12 needs 13 and gives nothing.
        const std::optional<std::int32_t> found = table.owningApplication(top + depth);
        if (depth < ProcessTable::applicationWalkLimit)
            EXPECT_EQ(found, top) << depth;
        else
            EXPECT_EQ(found, std::nullopt) << depth;
        EXPECT_LE(table.looked.size(), std::size_t(ProcessTable::applicationWalkLimit)) << depth;
    }
}
