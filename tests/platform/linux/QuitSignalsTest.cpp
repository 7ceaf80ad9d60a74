#include "platform/linux/QuitSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

using namespace purrlot;

// Each signal ends the event loop as a quit does, and the process goes on to tear down; once
// the watcher is gone the signal's default action is back.
TEST(QuitSignals, TermAndIntQuitTheEventLoop)
{
    for (const int signal : {SIGTERM, SIGINT}) {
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
