/*
 * Sends the file manager an asynchronous request and keeps one fallback for both failures, run at
 * once without a bus and from the reply handler after an error.
 */
#include "platform/linux/DBusFolderReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>

namespace purrlot {

DBusFolderReveal::DBusFolderReveal(Starter start, const QDBusConnection& bus)
    : m_start(std::move(start)), m_bus(bus)
{
}

void DBusFolderReveal::reveal(const QString& path)
{
    if (path.isEmpty())
        return;
    // Copied so that the fallback does not need this object, which may be gone when the reply
    // arrives.
    Starter start = m_start;
    auto fallback = [start, path] {
        if (start)
            start(QStringLiteral("xdg-open"), {path});
    };
    if (!m_bus.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The bus call takes a URL, so a space is sent as %20; the fallback passes the plain path.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // No answer within five seconds counts as an error.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback](QDBusPendingCallWatcher* done) {
                         if (done->isError())
                             fallback();
                         done->deleteLater();
                     });
}

} // namespace purrlot
