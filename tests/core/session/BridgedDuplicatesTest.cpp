#include "core/session/BridgedDuplicates.h"

#include "support/SessionBuilder.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

Session from(const char* provider, const char* id)
{
    return test::session(QString::fromUtf8(id), SessionStatus::idle, Date{100},
                         QString::fromUtf8(provider));
}

QStringList keys(const std::vector<Session>& sessions)
{
    QStringList out;
    for (const Session& s : sessions)
        out << s.key();
    return out;
}

} // namespace

TEST(BridgedDuplicates, TheAppsCopyOfAClaudeCodeSessionGivesItsTitleAndGoes)
{
    Session local = from("claude-code", "cc");
    local.hostSessionID = QStringLiteral("local_1");
    local.title = QStringLiteral("derived");
    local.titleIsDerived = true;
    Session untitledLocal = from("claude-code", "cc2");
    untitledLocal.hostSessionID = QStringLiteral("local_2");
    untitledLocal.title = QStringLiteral("own");
    untitledLocal.titleIsDerived = true;
    Session app = from("claude-code-remote", "local_1");
    app.title = QStringLiteral("App title");
    Session untitledApp = from("claude-code-remote", "local_2");
    Session unmatched = from("claude-code-remote", "local_9");

    const std::vector<Session> out =
        withoutBridgedDuplicates({app, local, untitledApp, untitledLocal, unmatched});
    EXPECT_EQ(keys(out), (QStringList{"claude-code:cc", "claude-code:cc2",
                                      "claude-code-remote:local_9"}));
    EXPECT_EQ(out[0].title, std::optional<QString>("App title"));
    EXPECT_FALSE(out[0].titleIsDerived);
    EXPECT_EQ(out[1].title, std::optional<QString>("own"));
    EXPECT_FALSE(out[1].titleIsDerived);
}

TEST(BridgedDuplicates, WithoutAppSessionsNothingChanges)
{
    Session local = from("claude-code", "cc");
    local.hostSessionID = QStringLiteral("local_1");
    local.titleIsDerived = true;
    EXPECT_EQ(withoutBridgedDuplicates({local}), std::vector<Session>{local});
}

TEST(BridgedDuplicates, ACoworkTaskAbsorbsTheSessionDoingItsWork)
{
    Session task = from("claude-cowork", "task1");
    task.title = QStringLiteral("task title");
    task.titleIsDerived = true;
    Session older = from("claude-code-remote", "older");
    older.workSessionID = QStringLiteral("task1");
    older.title = QStringLiteral("older title");
    older.readAt = Date{900};
    Session newer = from("claude-code-remote", "newer");
    newer.workSessionID = QStringLiteral("task1");
    newer.title = QStringLiteral("newer title");
    newer.lastActivityAt = Date{500};
    newer.readAt = Date{400};
    Session other = from("claude-chat", "chat");

    const std::vector<Session> out = withoutBridgedDuplicates({task, older, newer, other});
    // The partner is the one that finished last; only it is dropped.
    EXPECT_EQ(keys(out), (QStringList{"claude-cowork:task1", "claude-code-remote:older",
                                      "claude-chat:chat"}));
    EXPECT_EQ(out[0].title, std::optional<QString>("newer title"));
    EXPECT_EQ(out[0].readAt, OptionalDate(Date{400}));

    Session named = task;
    named.titleIsDerived = false;
    EXPECT_EQ(withoutBridgedDuplicates({named, newer})[0].title,
              std::optional<QString>("task title"));
}
