#include "platform/linux/ProcEnvironment.h"

#include "support/SleepChild.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

using Sleeper = test::SleepChild;

} // namespace

TEST(ProcEnvironment, ReadsTheThreadIDOfAChild)
{
    const QString thread = QStringLiteral("1a2b3c4d-0000-4000-8000-00000000000a");
    Sleeper with({{QStringLiteral("SOME_KEY"), QStringLiteral("secret")},
                  {QStringLiteral("T3CODE_THREAD_ID"), thread}});
    EXPECT_EQ(ProcEnvironment::threadID(with.pid()), thread);

    Sleeper upper({{QStringLiteral("T3CODE_THREAD_ID"), thread.toUpper()}});
    EXPECT_EQ(ProcEnvironment::threadID(upper.pid()), std::nullopt);

    Sleeper without;
    EXPECT_EQ(ProcEnvironment::threadID(without.pid()), std::nullopt);
}

TEST(ProcEnvironment, NoAnswerForMissingOrForbiddenProcesses)
{
    EXPECT_EQ(ProcEnvironment::threadID(0), std::nullopt);
    EXPECT_EQ(ProcEnvironment::threadID(-4), std::nullopt);
    EXPECT_EQ(ProcEnvironment::threadID(0x7ffffff0), std::nullopt);
    // The first process belongs to root; its environment is not ours to read (unless the
    // tests run as root, where there is no T3 Code thread in it anyway).
    EXPECT_EQ(ProcEnvironment::threadID(1), std::nullopt);
}
