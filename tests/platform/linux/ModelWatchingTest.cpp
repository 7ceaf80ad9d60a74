// The model over real folders: the inotify stream (or the fallback watches) turns a change in
// a source's folder into one full read.
#include "platform/linux/InotifyFileStream.h"
#include "platform/linux/QtPathWatch.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"
#include "support/SleepChild.h"
#include "support/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

struct RealModel {
    test::TempHome home;
    Settings settings{home.paths().settingsFile()};
    SystemClock clock;
    QtScheduler scheduler;
    std::shared_ptr<test::FakeProvider> provider;
    std::unique_ptr<PurrlotModel> model;

    RealModel(const QString& watched, bool stream)
    {
        provider = std::make_shared<test::FakeProvider>(QStringLiteral("claude-code"),
                                                        QStringList{watched});
        PurrlotModel::Services services;
        services.paths = home.paths();
        services.settings = &settings;
        services.clock = &clock;
        services.scheduler = &scheduler;
        if (stream)
            services.makeStream = inotifyFileStreamFactory();
        services.makeWatch = qtPathWatchFactory();
        model = std::make_unique<PurrlotModel>(PurrlotModel::Providers{provider}, services);
    }

    // Runs the event loop until the source has been read `reads` times, or the time is up.
    bool waitForReads(int reads, int milliseconds = 6000) const
    {
        return test::pumpUntil([&] { return provider->reads >= reads; }, milliseconds);
    }
};

} // namespace

TEST(ModelWatching, AChangeInAWatchedTreeCausesOneRead)
{
    test::TempHome folders;
    const QString root = folders.path() + QStringLiteral("/claude/sessions");
    RealModel m(root, true);
    m.model->start();
    ASSERT_TRUE(m.model->watching().streaming);
    ASSERT_EQ(m.provider->reads, 1);

    // The root does not exist yet: its creation is noticed through its parent.
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(m.waitForReads(2));
    EXPECT_GE(m.model->watching().rescans, 1);

    // A new subfolder with a file inside, and a plain file: each burst gives one read.
    folders.write(QStringLiteral("claude/sessions/sub/1.json"), "{}");
    ASSERT_TRUE(m.waitForReads(3));
    folders.write(QStringLiteral("claude/sessions/2.json"), "{}");
    ASSERT_TRUE(m.waitForReads(4));
    EXPECT_FALSE(m.waitForReads(5, 2500)) << "no read without a change";
    EXPECT_EQ(m.model->watching().readsFromChanges, 3);
    m.model->stop();
    EXPECT_EQ(m.model->streamStats(), std::nullopt);
}

TEST(ModelWatching, WithoutTheStreamTheFallbackStillReads)
{
    test::TempHome folders;
    const QString root = folders.path() + QStringLiteral("/sessions");
    ASSERT_TRUE(QDir().mkpath(root));
    RealModel m(root, false);
    m.model->start();
    ASSERT_FALSE(m.model->watching().streaming);
    folders.write(QStringLiteral("sessions/1.json"), "{}");
    ASSERT_TRUE(m.waitForReads(2));
    EXPECT_EQ(m.model->watching().readsFromChanges, 1);
}

// A killed session's files stay as they were: the end of its process causes the read, at once,
// even within the spacing kept between reads that changes ask for.
TEST(ModelWatching, TheEndOfASessionsProcessCausesOneReadAtOnce)
{
    test::TempHome folders;
    const QString root = folders.path() + QStringLiteral("/sessions");
    ASSERT_TRUE(QDir().mkpath(root));
    test::SleepChild agent;
    test::SleepChild other;
    RealModel m(root, true);
    Session live = test::session(u"live");
    live.processID = agent.pid();
    Session second = test::session(u"second");
    second.processID = other.pid();
    m.provider->sessions = {live, second};
    m.model->start();
    ASSERT_TRUE(m.model->watching().streaming);
    ASSERT_EQ(m.provider->reads, 1);

    QElapsedTimer killed;
    agent.stop();
    killed.start();
    m.provider->sessions = {second};
    ASSERT_TRUE(m.waitForReads(2, 3000)) << "no read after the process ended";
    EXPECT_LT(killed.elapsed(), PurrlotModel::requestSpacing * 1000);
    EXPECT_FALSE(m.waitForReads(3, 500)) << "one read for one end";
    m.model->stop();
}
