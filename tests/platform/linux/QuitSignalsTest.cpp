#include "platform/linux/QuitSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

using namespace purrlot;

// Each signal ends the event loop as a quit does, and the process goes on to tear down; once
// the watcher is gone the signal's default action is back.
TEST(QuitSignals, TermIntAndHupQuitTheEventLoop)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QuitSignals watcher;
        ASSERT_TRUE(watcher.isWatching());
        QTimer::singleShot(0, [signal] { ::raise(signal); });
        // A loop that a quit did not end is ended by the timer, and the test fails.
        bool timedOut = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&timedOut] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        guard.start(5000);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_FALSE(timedOut);
        EXPECT_LT(clock.elapsed(), 5000);
    }
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// Started under nohup, the program keeps running when its terminal closes: an ignored SIGHUP
// stays ignored while the watcher lives and after it is gone.
TEST(QuitSignals, AHangUpIgnoredAtStartStaysIgnored)
{
    ::signal(SIGHUP, SIG_IGN);
    {
        QuitSignals watcher;
        ASSERT_TRUE(watcher.isWatching());
        struct sigaction now {};
        ASSERT_EQ(::sigaction(SIGHUP, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
        EXPECT_NE(now.sa_handler, SIG_DFL) << "the other quit signals are still handled";
    }
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ::signal(SIGHUP, SIG_DFL);
}
