// The model over real folders: the inotify stream (or the fallback watches) turns a change in
// a source's folder into one full read.
#include "core/claudeapp/ClaudeAppCache.h"
#include "platform/linux/InotifyFileStream.h"
#include "platform/linux/QtPathWatch.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"
#include "support/SleepChild.h"
#include "support/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

// The app's blob folder linked to a tree larger than the watcher may watch: the watcher refuses
// the link as the app's reader does and stays far under its cap, and the other sources are
// watched as before: a session's change, and the end of its process, are read at once.
TEST(ModelWatching, ALinkToALargeTreeAtTheAppsFolderBlindsNoOtherSource)
{
    test::TempHome folders;
    const QString app = folders.path() + QStringLiteral("/Claude");
    const QString blob = ClaudeAppCache::searchDirectories(app + QStringLiteral("/IndexedDB"))[0];
    const QString sessions = folders.path() + QStringLiteral("/.claude/sessions");
    const QString large = folders.path() + QStringLiteral("/large");
    ASSERT_TRUE(QDir().mkpath(sessions));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blob).path()));
    for (int i = 0; i < 21; ++i) {
        for (int j = 0; j < 20; ++j) {
            for (int k = 0; k < 20; ++k)
                ASSERT_TRUE(
                    QDir().mkpath(large + QStringLiteral("/%1/%2/%3").arg(i).arg(j).arg(k)));
        }
    }
    ASSERT_TRUE(QFile::link(large, blob));

    test::SleepChild agent;
    Session live = test::session(u"live");
    live.processID = agent.pid();
    auto appSource =
        std::make_shared<test::FakeProvider>(QStringLiteral("claude-app"), QStringList{blob});
    appSource->reach.insert(blob, ClaudeAppCache::watchReach(blob));
    auto codeSource =
        std::make_shared<test::FakeProvider>(QStringLiteral("claude-code"), QStringList{sessions});
    codeSource->reach.insert(sessions, {{}, 0});
    codeSource->sessions = {live};

    test::TempHome home;
    Settings settings{home.paths().settingsFile()};
    SystemClock clock;
    QtScheduler scheduler;
    InotifyFileStream* stream = nullptr;
    PurrlotModel::Services services;
    services.paths = home.paths();
    services.settings = &settings;
    services.clock = &clock;
    services.scheduler = &scheduler;
    services.makeStream = [&](const FileStream::Options& options, FileStream::Handler handler) {
        std::unique_ptr<InotifyFileStream> made = InotifyFileStream::start(options, handler);
        stream = made.get();
        return std::unique_ptr<FileStream>(std::move(made));
    };
    services.makeWatch = qtPathWatchFactory();
    PurrlotModel model(PurrlotModel::Providers{appSource, codeSource}, services);
    model.start();
    ASSERT_TRUE(model.watching().streaming);
    ASSERT_TRUE(stream);
    EXPECT_LT(stream->watchCount(), 10);
    ASSERT_EQ(codeSource->reads, 1);

    // Past the spacing kept between reads, so that the change alone decides when it is read.
    test::pumpUntil([] { return false; }, int(PurrlotModel::requestSpacing * 1000) + 100);
    folders.write(QStringLiteral(".claude/sessions/1.json"), "{}");
    ASSERT_TRUE(test::pumpUntil([&] { return codeSource->reads >= 2; }, 2000))
        << "the change was not read within 2 s";

    test::pumpUntil([] { return false; }, int(PurrlotModel::requestSpacing * 1000) + 100);
    agent.stop();
    codeSource->sessions = {};
    EXPECT_TRUE(test::pumpUntil([&] { return codeSource->reads >= 3; }, 2000))
        << "the end of the session's process was not read within 2 s";
    model.stop();
}
