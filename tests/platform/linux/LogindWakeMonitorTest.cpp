/*
 * Plays the login manager on a private D-Bus daemon and checks which signals make the monitor call
 * its handler, and how it finds the path of its session. FakeLogind answers on one connection and
 * the monitor listens on another, both in this process, with pumpUntil running the event loop
 * between them. The bus tests set the answers and start the fake before they build the monitor,
 * and skip themselves when no daemon can be run.
 */
#include "platform/linux/LogindWakeMonitor.h"

#include "PrivateBus.h"
#include "support/ScopedEnv.h"

#include <QDBusObjectPath>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString ourSession = QStringLiteral("/org/freedesktop/login1/session/c1");

// The argument is true just before the system sleeps and false once it has resumed, so only false
// stands for a wake.
QDBusMessage prepareForSleep(bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    return signal;
}

QDBusMessage
activeChanged(const QString& session, bool active,
              const QString& interface = QStringLiteral("org.freedesktop.login1.Session"))
{
    QDBusMessage signal =
        QDBusMessage::createSignal(session, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The signal carries the interface, the changed values and the names of invalidated
    // properties. The empty list keeps the signature complete.
    signal << interface << QVariantMap{{QStringLiteral("Active"), active}} << QStringList{};
    return signal;
}

// logind on a private bus, answering which session a process or a session id belongs to.
struct FakeLogind {
    // The bus is not stored, yet its destructor closes this connection, so the tests declare the
    // bus first.
    explicit FakeLogind(test::PrivateBus& bus) : connection(bus.connect(QStringLiteral("logind")))
    {
    }
    bool start()
    {
        // The object is registered before the name is claimed, so whoever sees the service finds
        // the object there. If the first step fails, the name is not claimed.
        return connection.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"),
                                                &manager) &&
               connection.registerService(login1);
    }
    QDBusConnection connection;
    test::ScriptedObject manager;
};

} // namespace

TEST(LogindWakeMonitor, QuietWithoutABus)
{
    int wakes = 0;
    LogindWakeMonitor monitor(QDBusConnection(QStringLiteral("no such connection")));
    monitor.setHandler([&] { ++wakes; });
    LogindWakeMonitor systemMonitor;
    systemMonitor.setHandler([&] { ++wakes; });
    // Running out of time is the expected result here: the loop gets 200 ms in which a wake could
    // wrongly arrive.
    EXPECT_FALSE(test::pumpUntil([&] { return wakes > 0; }, 200));
    EXPECT_TRUE(monitor.sessionPath().isEmpty());
}

TEST(LogindWakeMonitor, WakeAndOurSessionBecomingActive)
{
    test::PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    FakeLogind logind(bus);
    logind.manager.answer = [](const QDBusMessage& call) {
        if (call.member() == QLatin1String("GetSessionByPID"))
            return call.createReply(QVariant::fromValue(QDBusObjectPath(ourSession)));
        return call.createErrorReply(QDBusError::UnknownMethod, {});
    };
    ASSERT_TRUE(logind.start());

    int wakes = 0;
    LogindWakeMonitor monitor(bus.connect(QStringLiteral("client")));
    monitor.setHandler([&] { ++wakes; });
    // The path comes from a reply that needs the event loop. The session signals below are judged
    // against it, so it has to be known first.
    ASSERT_TRUE(test::pumpUntil([&] { return monitor.sessionPath() == ourSession; }));

    // Signals from one sender arrive in order: once the last one counted, the others were seen.
    logind.connection.send(prepareForSleep(true));
    logind.connection.send(prepareForSleep(false));
    ASSERT_TRUE(test::pumpUntil([&] { return wakes == 1; }));

    logind.connection.send(activeChanged(ourSession, false));
    logind.connection.send(activeChanged(ourSession, true, QStringLiteral("org.example.Other")));
    logind.connection.send(
        activeChanged(QStringLiteral("/org/freedesktop/login1/session/c2"), true));
    logind.connection.send(activeChanged(ourSession, true));
    ASSERT_TRUE(test::pumpUntil([&] { return wakes == 2; }));
    // Of the four signals just sent only the last should count, taking wakes from 1 to 2. Going
    // inactive, another interface or another session would each push it to 3, which this extra
    // wait would show.
    EXPECT_FALSE(test::pumpUntil([&] { return wakes > 2; }, 200));

    // With the handler taken away, the next wake signal must leave the count at 2.
    monitor.setHandler({});
    logind.connection.send(prepareForSleep(false));
    EXPECT_FALSE(test::pumpUntil([&] { return wakes > 2; }, 200));
}

TEST(LogindWakeMonitor, ASessionOutsideOurProcessIsFoundByItsId)
{
    test::PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    FakeLogind logind(bus);
    logind.manager.answer = [](const QDBusMessage& call) {
        // The lookup by process falls through to the error below, which leaves the session id as
        // the way to the path. In that path _37 is the character 7 in hexadecimal, as logind
        // escapes a leading digit.
        if (call.member() == QLatin1String("GetSession") && call.arguments().value(0) == "7")
            return call.createReply(QVariant::fromValue(
                QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_37"))));
        return call.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"), {});
    };
    ASSERT_TRUE(logind.start());

    // Set before the monitor is built, so the id is there whenever the monitor looks for it.
    const test::ScopedEnv sessionID("XDG_SESSION_ID", "7");
    LogindWakeMonitor monitor(bus.connect(QStringLiteral("client")));
    EXPECT_TRUE(test::pumpUntil([&] {
        return monitor.sessionPath() == QLatin1String("/org/freedesktop/login1/session/_37");
    }));
    // The exact list fixes the order, process first and id second, and also rules out repeated
    // calls.
    EXPECT_EQ(logind.manager.calls,
              (QStringList{QStringLiteral("GetSessionByPID"), QStringLiteral("GetSession")}));
}
