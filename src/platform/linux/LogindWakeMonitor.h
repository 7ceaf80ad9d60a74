#pragma once

#include "core/system/SystemServices.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace purrlot {

// Wake and session activation from logind: the manager's PrepareForSleep(false) after a
// resume, and this login session's Active property turning true (back from another user or a
// virtual terminal). Which session is ours is asked once, without waiting for the answer.
// Nothing is reported without the bus or logind.
class LogindWakeMonitor final : public QObject, public WakeMonitor {
    Q_OBJECT
public:
    explicit LogindWakeMonitor(const QDBusConnection& bus = QDBusConnection::systemBus(),
                               QObject* parent = nullptr);

    void setHandler(std::function<void()> onWake) override;

    // The object path of our login session once logind told it; empty before.
    QString sessionPath() const { return m_sessionPath; }

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping);
    void onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated);

private:
    void findSession(const QString& method, const QVariant& argument);
    void followSession(const QString& path);
    void wake();

    QDBusConnection m_bus;
    std::function<void()> m_handler;
    QString m_sessionPath;
};

} // namespace purrlot
