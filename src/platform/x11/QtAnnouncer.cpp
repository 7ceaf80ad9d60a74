/*
 * Hands a message to assistive technology, with the speaker object fetched anew for each
 * announcement. Without a speaker or text nothing happens.
 */
#include "platform/x11/QtAnnouncer.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QVariant>

namespace purrlot {

QtAnnouncer::QtAnnouncer(std::function<QObject*()> speaker) : m_speaker(std::move(speaker)) {}

void QtAnnouncer::announce(const QString& message)
{
    QObject* speaker = m_speaker ? m_speaker() : nullptr;
    if (!speaker || message.isEmpty())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(speaker, message);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
    QAccessible::updateAccessibility(&event);
#else
    // The name is set even while nobody listens; only the events below are skipped then. It must
    // precede them, since listeners read it from the speaker.
    speaker->setProperty("accessibleName", message);
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent named(speaker, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent alert(speaker, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
#endif
}

} // namespace purrlot
