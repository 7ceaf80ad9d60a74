#include "core/claudeapp/ClaudeAppSources.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(ClaudeAppSources, CoworkIsListedWithNoSessionsYet)
{
    CoworkProvider cowork(QStringLiteral("/x/Local Storage/leveldb"),
                          std::make_shared<CoworkMemory>(CoworkMemory::Map{}, QString()));
    EXPECT_EQ(cowork.id(), QStringLiteral("claude-cowork"));
    EXPECT_EQ(cowork.name(), QStringLiteral("Claude Cowork"));
    const ProviderSnapshot snapshot = cowork.read();
    EXPECT_TRUE(snapshot.sessions.empty());
    EXPECT_TRUE(snapshot.degraded);
}

TEST(ClaudeAppSources, CoworkMemoryLoadsWholeOrNotAtAll)
{
    struct Row {
        const char* json;
        int count;
    } rows[] = {
        {R"({"t1":{"rawStatus":"running","firstSeen":1,"lastChange":2.5,"title":"T","archived":false,"other":3}})",
         1},
        {R"({"t1":{"rawStatus":"running","firstSeen":1,"lastChange":2}})", 1},
        {R"({"t1":{"rawStatus":"running","firstSeen":1}})", 0},
        {R"({"t1":{"rawStatus":"running","firstSeen":1,"lastChange":2,"archived":"no"}})", 0},
        {R"({"t1":{"rawStatus":"running","firstSeen":1,"lastChange":2,"title":5}})", 0},
        {R"([1,2])", 0},
        {R"(not json)", 0},
    };
    for (const Row& row : rows) {
        test::TempHome home;
        const QString file =
            home.write(QStringLiteral(".local/share/Purrlot/cowork.json"), row.json);
        EXPECT_EQ(CoworkMemory::load(file).size(), row.count) << row.json;
    }
    test::TempHome home;
    const QString file =
        home.write(QStringLiteral("cowork.json"),
                   R"({"t1":{"rawStatus":"done","firstSeen":1,"lastChange":2,"title":"T"}})");
    const CoworkMemory::Known t = CoworkMemory::load(file).value(QStringLiteral("t1"));
    EXPECT_EQ(t.rawStatus, QStringLiteral("done"));
    EXPECT_EQ(t.lastChange, Date{2});
    EXPECT_EQ(t.title, std::optional<QString>("T"));
    EXPECT_EQ(t.archived, std::nullopt);
}
