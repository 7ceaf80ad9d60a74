/*
 * Keeps one cached flag for the power-saver profile, fed by bus messages so that reading it never
 * waits. Construction subscribes to each daemon name and then asks for the current value. Replies,
 * change signals and a daemon's departure all write the same flag, and the last write wins.
 */
#include "platform/linux/DBusPowerState.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace purrlot {

namespace {

struct Daemon {
    const char* service;
    const char* path;
};

// The daemon's current name and the one older releases still answer to; the interface is
// named like the service.
constexpr Daemon daemons[] = {
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
};

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString activeProfile = QStringLiteral("ActiveProfile");

bool savesPower(const QVariant& profile)
{
    return profile.toString() == QLatin1String("power-saver");
}

} // namespace

DBusPowerState::DBusPowerState(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{
    // Without a bus the flag keeps its initial false.
    if (!m_bus.isConnected())
        return;
    for (int i = 0; i < int(std::size(daemons)); ++i) {
        const QString service = QLatin1String(daemons[i].service);
        // Subscribing comes before asking, so that a change made while the answer is on its way is
        // not missed.
        m_bus.connect(service, QLatin1String(daemons[i].path), propertiesInterface,
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        auto* watcher =
            new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this, i] { ask(i); });
        // A daemon that has gone sends no more changes; without this reset, a last "power-saver"
        // would stay in force.
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { m_lowPower = false; });
        ask(i);
    }
}

void DBusPowerState::ask(int daemon)
{
    const QString service = QLatin1String(daemons[daemon].service);
    QDBusMessage get = QDBusMessage::createMethodCall(service, QLatin1String(daemons[daemon].path),
                                                      propertiesInterface, QStringLiteral("Get"));
    get << service << activeProfile;
    // Asking must not start a daemon that is not running; the call then ends in an error.
    get.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<QDBusVariant> reply = *call;
                // An error leaves the flag alone: with only one of the two names in use, the
                // failed call to the other must not overwrite the good answer.
                if (!reply.isError())
                    m_lowPower = savesPower(reply.value().variant());
                call->deleteLater();
            });
}

void DBusPowerState::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                         const QStringList& invalidated)
{
    for (int i = 0; i < int(std::size(daemons)); ++i) {
        // The interface is named like the service, so it tells which daemon spoke; other
        // interfaces on the same path are ignored.
        if (interface != QLatin1String(daemons[i].service))
            continue;
        // The signal may carry the new value or only say that the old one is stale; the second
        // case needs a new question.
        if (const auto it = changed.constFind(activeProfile); it != changed.constEnd())
            m_lowPower = savesPower(*it);
        else if (invalidated.contains(activeProfile))
            ask(i);
    }
}

} // namespace purrlot
