#include "platform/linux/ProcEnvironment.h"

#include "core/claudecode/T3Code.h"
#include "support/SleepChild.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

using Sleeper = test::SleepChild;

const QString thread = QStringLiteral("1a2b3c4d-0000-4000-8000-00000000000a");

QByteArray block(std::initializer_list<const char*> strings)
{
    QByteArray out;
    for (const char* s : strings)
        out += QByteArray(s) + '\0';
    return out;
}

// What the program reads: the thread id of a process, through its environment.
std::optional<QString> threadID(std::int32_t pid)
{
    return T3Code::threadOfProcess(ProcEnvironment::variable)(pid);
}

} // namespace

TEST(ProcEnvironment, TheThreadIDInAnEnvironmentBlock)
{
    const QByteArray value = thread.toUtf8();
    const QByteArray variable = "T3CODE_THREAD_ID=" + value;
    const struct {
        QByteArray environment;
        std::optional<QString> expected;
    } cases[] = {
        {block({"PATH=/bin", variable.constData(), "HOME=/h"}), thread},
        {variable, thread}, // no final NUL
        {block({"PATH=/bin"}), std::nullopt},
        {QByteArray(), std::nullopt},
        // An empty value is skipped; the search goes on.
        {block({"T3CODE_THREAD_ID=", variable.constData()}), thread},
        // The first value decides, even when a later one would do.
        {block({("T3CODE_THREAD_ID=" + value.toUpper()).constData(), variable.constData()}),
         std::nullopt},
        {block({"T3CODE_THREAD_ID=not-a-uuid", variable.constData()}), std::nullopt},
        // An empty string ends the block.
        {block({"A=1", "", variable.constData()}), std::nullopt},
        {block({("X_T3CODE_THREAD_ID=" + value).constData()}), std::nullopt},
        {block({("T3CODE_THREAD_ID=" + value + "\xff").constData()}), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(T3Code::threadID(ProcEnvironment::valueIn(c.environment, T3Code::threadVariable)),
                  c.expected)
            << c.environment.toStdString();
}

TEST(ProcEnvironment, ReadsTheThreadIDOfAChild)
{
    Sleeper with({{QStringLiteral("SOME_KEY"), QStringLiteral("secret")},
                  {QStringLiteral("T3CODE_THREAD_ID"), thread}});
    EXPECT_EQ(threadID(with.pid()), thread);

    Sleeper upper({{QStringLiteral("T3CODE_THREAD_ID"), thread.toUpper()}});
    EXPECT_EQ(threadID(upper.pid()), std::nullopt);

    Sleeper without;
    EXPECT_EQ(threadID(without.pid()), std::nullopt);
}

TEST(ProcEnvironment, NoAnswerForMissingOrForbiddenProcesses)
{
    EXPECT_EQ(threadID(0), std::nullopt);
    EXPECT_EQ(threadID(-4), std::nullopt);
    EXPECT_EQ(threadID(0x7ffffff0), std::nullopt);
    // The first process belongs to root; its environment is not ours to read (unless the
    // tests run as root, where there is no T3 Code thread in it anyway).
    EXPECT_EQ(threadID(1), std::nullopt);
}
