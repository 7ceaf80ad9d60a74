/*
 * Checks that low power mode follows the active profile of a power daemon played by a scripted
 * object on a private bus. The state learns the profile in two ways, by a Get call and from
 * PropertiesChanged signals, and the test keeps the two apart by letting the answer to Get differ
 * from what a signal says. Replies and signals arrive only while events are pumped, so each step
 * waits for its effect before the next one starts.
 */
#include "platform/linux/DBusPowerState.h"

#include "PrivateBus.h"

#include <QDBusVariant>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

const QString service = QStringLiteral("net.hadess.PowerProfiles");
const QString path = QStringLiteral("/net/hadess/PowerProfiles");

// The arguments follow the order of the standard signal: interface, changed values, then names of
// properties whose new value is not given.
QDBusMessage propertiesChanged(const QVariantMap& changed, const QStringList& invalidated = {})
{
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << service << changed << invalidated;
    return signal;
}

} // namespace

TEST(DBusPowerState, FalseWithoutABus)
{
    // No connection was opened under this name, so Qt hands back one that is not connected.
    EXPECT_FALSE(
        DBusPowerState(QDBusConnection(QStringLiteral("no such connection"))).isLowPowerMode());
    // The system bus, where there is one, is asked without waiting: nothing is known yet.
    EXPECT_FALSE(DBusPowerState().isLowPowerMode());
}

TEST(DBusPowerState, FollowsTheDaemonsProfile)
{
    test::PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection daemonSide = bus.connect(QStringLiteral("daemon"));
    QString profile = QStringLiteral("power-saver");
    test::ScriptedObject object;
    // Captures profile by reference, so a later assignment changes what Get returns without any
    // signal being sent.
    object.answer = [&](const QDBusMessage& call) {
        if (call.member() == QLatin1String("Get") && call.arguments().value(1) == "ActiveProfile")
            return call.createReply(QVariant::fromValue(QDBusVariant(profile)));
        return call.createErrorReply(QDBusError::UnknownProperty, {});
    };
    ASSERT_TRUE(daemonSide.registerVirtualObject(path, &object));
    ASSERT_TRUE(daemonSide.registerService(service));

    DBusPowerState state(bus.connect(QStringLiteral("client")));
    EXPECT_FALSE(state.isLowPowerMode()); // asked, not waited for
    ASSERT_TRUE(test::pumpUntil([&] { return state.isLowPowerMode(); }));

    // Get would still answer power-saver here, so the turn to false can only come from the value
    // in the signal.
    daemonSide.send(
        propertiesChanged({{QStringLiteral("ActiveProfile"), QStringLiteral("balanced")}}));
    ASSERT_TRUE(test::pumpUntil([&] { return !state.isLowPowerMode(); }));
    daemonSide.send(
        propertiesChanged({{QStringLiteral("ActiveProfile"), QStringLiteral("power-saver")}}));
    ASSERT_TRUE(test::pumpUntil([&] { return state.isLowPowerMode(); }));

    // An invalidated profile is asked for again.
    profile = QStringLiteral("performance");
    // The signal carries no value, so only a new Get can bring "performance".
    daemonSide.send(propertiesChanged({}, {QStringLiteral("ActiveProfile")}));
    ASSERT_TRUE(test::pumpUntil([&] { return !state.isLowPowerMode(); }));

    // Only the daemon's own signals count.
    QDBusConnection stranger = bus.connect(QStringLiteral("stranger"));
    stranger.send(
        propertiesChanged({{QStringLiteral("ActiveProfile"), QStringLiteral("power-saver")}}));
    // Here the wait is meant to run out: 300 ms pass and the stranger's signal has changed
    // nothing.
    EXPECT_FALSE(test::pumpUntil([&] { return state.isLowPowerMode(); }, 300));

    // The daemon going away leaves no stale answer; coming back, it is asked again.
    daemonSide.send(
        propertiesChanged({{QStringLiteral("ActiveProfile"), QStringLiteral("power-saver")}}));
    // Low power has to be on first, or the drop after the name is released could not be seen.
    ASSERT_TRUE(test::pumpUntil([&] { return state.isLowPowerMode(); }));
    ASSERT_TRUE(daemonSide.unregisterService(service));
    ASSERT_TRUE(test::pumpUntil([&] { return !state.isLowPowerMode(); }));
    // Set before the name is taken again, so that the Get that follows finds it. No signal is sent
    // this time.
    profile = QStringLiteral("power-saver");
    ASSERT_TRUE(daemonSide.registerService(service));
    ASSERT_TRUE(test::pumpUntil([&] { return state.isLowPowerMode(); }));
}
