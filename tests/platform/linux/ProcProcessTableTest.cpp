/*
 * Checks the process table built on Linux's /proc, first its parser on fixed lines and then the
 * table itself on live processes. The parser rows pair one stat line with the fields it must
 * yield, or with no value when the line must be refused. The live tests ask about a forked child
 * through its whole life, about impossible ids, about process 1 and about the test itself. The
 * last test gives the table its own rule for what an application is and lets it search from the
 * test process to its parent.
 */
#include "platform/linux/ProcProcessTable.h"

#include <QByteArray>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace purrlot;

TEST(ProcProcessTable, ParsesTheFieldsAfterTheLastParenthesis)
{
    // Fields 4 to 21 are filler here; field 22 (start time) is the last one given.
    const QByteArray tail = " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 4242";
    // A row without a stat must be refused whole, not half filled. In the overflow row the long
    // run of nines joins the tail's 4242 into one number, too large for any 64-bit type.
    struct Row {
        const char* name;
        QByteArray line;
        std::optional<ProcProcessTable::Stat> stat;
    } rows[] = {
        {"plain", "12 (bash) S 7" + tail, ProcProcessTable::Stat{12, 'S', 7, 4242}},
        {"name with ) and spaces", "12 (a) R 1 (b) ) Z 9" + tail,
         ProcProcessTable::Stat{12, 'Z', 9, 4242}},
        {"trailing newline", "12 (x) R 3" + tail + " 0 0\n",
         ProcProcessTable::Stat{12, 'R', 3, 4242}},
        {"runs of spaces and tabs", "12 (x)  S\t 7" + tail + "\n",
         ProcProcessTable::Stat{12, 'S', 7, 4242}},
        {"too few fields", "12 (x) S 7 1 2 3", std::nullopt},
        {"one field short", "12 (x) S 7 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", std::nullopt},
        {"state of two letters", "12 (x) SS 7" + tail, std::nullopt},
        {"no parentheses", "12 x S 7" + tail, std::nullopt},
        {"pid not a number", "1a (x) S 7" + tail, std::nullopt},
        {"parent not a number", "12 (x) S -" + tail, std::nullopt},
        {"start time overflows", "12 (x) S 7" + tail + "99999999999999999999999", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ProcProcessTable::parseStat(row.line), row.stat) << row.name;
}

TEST(ProcProcessTable, ARealChildWhileItRunsAfterItExitsAndOnceReaped)
{
    const ProcProcessTable table;
    // Taken before the fork, so the child's start can be compared with a time known from outside
    // the table.
    const Date before = Date::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child sleeps until the SIGKILL below. Should pause ever return, _exit ends it without
    // running the rest of the tests a second time.
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }

    const std::optional<Date> started = table.startTime(child);
    ASSERT_TRUE(started.has_value());
    EXPECT_LT(std::abs(*started - before), 1.0);
    EXPECT_EQ(table.parent(child), ::getpid());
    EXPECT_TRUE(table.isSameProcess(child, before, 5));

    // Exited but not yet collected: a zombie counts as gone.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    siginfo_t info{};
    // WNOWAIT waits for the exit but leaves the zombie in place, so the two lookups below meet it;
    // the waitpid after them collects it.
    ASSERT_EQ(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(table.startTime(child), std::nullopt);
    EXPECT_EQ(table.parent(child), std::nullopt);

    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_EQ(table.startTime(child), std::nullopt);
    EXPECT_EQ(table.parent(child), std::nullopt);
    EXPECT_FALSE(table.isSameProcess(child, before, 5));
}

TEST(ProcProcessTable, NoAnswerForImpossibleIdsAndTheFirstProcessHasNoParent)
{
    const ProcProcessTable table;
    // The largest 32-bit id lies above the highest pid Linux hands out, so it names no process.
    for (std::int32_t pid : {0, -1, std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(table.startTime(pid), std::nullopt) << pid;
        EXPECT_EQ(table.parent(pid), std::nullopt) << pid;
    }
    // The kernel gives 0 as the parent of process 1; the table must turn that into no value.
    EXPECT_EQ(table.parent(1), std::nullopt);
    // Our own start lies in the past, after the machine booted.
    const std::optional<Date> ours = table.startTime(::getpid());
    ASSERT_TRUE(ours.has_value());
    EXPECT_LE(*ours, Date::now());
}

TEST(ProcProcessTable, ApplicationsComeFromTheInjectedTest)
{
    EXPECT_FALSE(ProcProcessTable().isRegularApplication(::getpid()));
    // Only the parent passes this rule, so the owning application of our own pid can only be found
    // by going up from it.
    const ProcProcessTable table([](std::int32_t pid) { return pid == ::getppid(); });
    EXPECT_TRUE(table.isRegularApplication(::getppid()));
    EXPECT_EQ(table.owningApplication(::getpid()), ::getppid());
}
