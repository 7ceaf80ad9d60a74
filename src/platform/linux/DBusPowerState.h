#pragma once

#include "core/system/SystemServices.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <atomic>

namespace purrlot {

// Low Power Mode as power-profiles-daemon's "power-saver" profile. The profile is asked for
// once without waiting for the answer, then followed through the daemon's change signal and
// asked for again whenever the daemon (re)appears; a query only reads the cached value. False
// while the daemon or the bus is absent.
class DBusPowerState final : public QObject, public PowerState {
    Q_OBJECT
public:
    explicit DBusPowerState(const QDBusConnection& bus = QDBusConnection::systemBus(),
                            QObject* parent = nullptr);

    bool isLowPowerMode() const override { return m_lowPower.load(); }

private Q_SLOTS:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    void ask(int daemon);

    QDBusConnection m_bus;
    std::atomic<bool> m_lowPower = false;
};

} // namespace purrlot
