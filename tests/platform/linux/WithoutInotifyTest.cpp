// The stream and the model where the kernel gives no inotify instance (the user's instances used
// up): the folders fall back to watches of their own, and the end of a session's process is
// still noticed, as only the process tells that a killed session ended. In a binary of its own,
// since inotify stays refused to the thread for good.
#include "support/WithoutInotify.h"

#include "platform/linux/InotifyFileStream.h"
#include "platform/linux/QtPathWatch.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"
#include "support/SleepChild.h"
#include "support/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using namespace purrlot;
using namespace std::chrono_literals;

TEST(InotifyFileStreamWithoutInotify, WatchesTheProcessesAlone)
{
    test::WithoutInotify refused;
    ASSERT_TRUE(refused.isSet());
    test::TempHome home;
    test::SleepChild agent;
    std::atomic<int> ends{0};
    std::atomic<int> others{0};
    FileStream::Options options;
    options.roots = {home.path()};
    options.latency = 0.05;
    auto stream = InotifyFileStream::start(options, [&](const FileStream::Change& change) {
        (change.processEnded ? ends : others) += 1;
    });
    ASSERT_TRUE(stream) << "no stream without inotify";
    EXPECT_FALSE(stream->watchesFolders());
    EXPECT_EQ(stream->watchCount(), 0);

    stream->watchProcesses({agent.pid()});
    home.write(QStringLiteral("1.json"), "{}");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(ends.load(), 0) << "nothing ended yet";
    agent.stop();
    for (int i = 0; i < 100 && ends.load() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ends.load(), 1) << "the end of the process was not told within a second";
    EXPECT_EQ(others.load(), 0) << "a folder was reported without being watched";
}

TEST(ModelWatchingWithoutInotify, TheEndOfASessionsProcessIsStillReadAtOnce)
{
    test::WithoutInotify refused;
    ASSERT_TRUE(refused.isSet());
    const int probe = ::inotify_init1(IN_CLOEXEC);
    ASSERT_LT(probe, 0) << "inotify still given";
    ASSERT_EQ(errno, EMFILE);

    test::TempHome folders;
    const QString root = folders.path() + QStringLiteral("/sessions");
    ASSERT_TRUE(QDir().mkpath(root));
    test::SleepChild agent;
    auto provider =
        std::make_shared<test::FakeProvider>(QStringLiteral("claude-code"), QStringList{root});
    Session live = test::session(u"live");
    live.processID = agent.pid();
    provider->sessions = {live};

    test::TempHome home;
    Settings settings{home.paths().settingsFile()};
    SystemClock clock;
    QtScheduler scheduler;
    PurrlotModel::Services services;
    services.paths = home.paths();
    services.settings = &settings;
    services.clock = &clock;
    services.scheduler = &scheduler;
    services.makeStream = inotifyFileStreamFactory();
    services.makeWatch = qtPathWatchFactory();
    PurrlotModel model(PurrlotModel::Providers{provider}, services);
    model.start();
    EXPECT_FALSE(model.watching().streaming) << "the folders are said to be streamed";
    EXPECT_EQ(model.streamStats(), std::nullopt);
    ASSERT_EQ(provider->reads, 1);

    // Well inside the age at which the fallback reads on its own.
    QElapsedTimer killed;
    agent.stop();
    killed.start();
    provider->sessions = {};
    ASSERT_TRUE(test::pumpUntil([&] { return provider->reads >= 2; }, 2000))
        << "the end of the session's process was not read within 2 s";
    EXPECT_LT(killed.elapsed(), PurrlotModel::readAgePolling * 1000);

    // The folders' own watches still bring a change in.
    test::pumpUntil([] { return false; }, int(PurrlotModel::requestSpacing * 1000) + 100);
    const int before = provider->reads;
    folders.write(QStringLiteral("sessions/1.json"), "{}");
    EXPECT_TRUE(test::pumpUntil([&] { return provider->reads > before; }, 6000));
    model.stop();
}
