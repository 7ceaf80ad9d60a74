/*
 * Turns two kinds of logind signals into calls of one handler. The constructor subscribes to the
 * sleep signal and asks, without blocking, which session this process belongs to; the answer leads
 * to a second subscription, on that session's properties. Both slots end in wake(), which doesn't
 * merge them, so a resume that also activates the session calls the handler twice.
 */
#include "platform/linux/LogindWakeMonitor.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <unistd.h>

namespace purrlot {

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

} // namespace

LogindWakeMonitor::LogindWakeMonitor(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(login1, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                  SLOT(onPrepareForSleep(bool)));
    findSession(QStringLiteral("GetSessionByPID"), QVariant::fromValue(quint32(::getpid())));
}

void LogindWakeMonitor::setHandler(std::function<void()> onWake)
{
    // Signals that arrive before a handler is set are dropped, not kept for it.
    m_handler = std::move(onWake);
}

void LogindWakeMonitor::findSession(const QString& method, const QVariant& argument)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(login1, managerPath, managerInterface, method);
    call << argument;
    // Asking must not make the bus start the service; where it isn't running, the call just fails.
    call.setAutoStartService(false);
    // The watcher is a child of this object, so an answer that comes after the monitor's
    // destruction reaches nobody.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                // Deleted later because this code runs inside the watcher's own signal.
                w->deleteLater();
                if (!reply.isError()) {
                    followSession(reply.value().path());
                    return;
                }
                // Desktops that start programs in scopes of their own leave them outside the login
                // session; the session's id in the environment still names it.
                const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
                // The check of the method allows the second lookup only after the first, so a
                // failing GetSession ends the search instead of repeating it.
                if (method == QLatin1String("GetSessionByPID") && !sessionId.isEmpty())
                    findSession(QStringLiteral("GetSession"), sessionId);
            });
}

void LogindWakeMonitor::followSession(const QString& path)
{
    // The first session followed stays for the monitor's lifetime. The path is stored only once
    // the subscription succeeded, so a non-empty path means the signals are connected.
    if (path.isEmpty() || !m_sessionPath.isEmpty())
        return;
    if (m_bus.connect(login1, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList))))
        m_sessionPath = path;
}

void LogindWakeMonitor::onPrepareForSleep(bool sleeping)
{
    if (!sleeping)
        wake();
}

void LogindWakeMonitor::onSessionPropertiesChanged(const QString& interface,
                                                   const QVariantMap& changed, const QStringList&)
{
    if (interface != sessionInterface)
        return;
    // The signal carries only properties that changed, so Active is often missing; turning false
    // means the session was left and isn't a wake.
    if (const auto it = changed.constFind(QStringLiteral("Active"));
        it != changed.constEnd() && it->toBool())
        wake();
}

void LogindWakeMonitor::wake()
{
    if (m_handler)
        m_handler();
}

} // namespace purrlot
