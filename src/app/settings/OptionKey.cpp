/*
 * Starts its base class off with whether Alt is down at construction, then follows the
 * application's key events through an event filter and hands each press and release to keyEvent().
 */
#include "app/settings/OptionKey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace purrlot {

namespace {

Qt::KeyboardModifiers modifiersNow(const OptionKey::ModifierQuery& query)
{
    if (query)
        return query();
    // Only a GUI application has a keyboard to ask: under a plain QCoreApplication, or with no
    // application object at all, no modifier counts as down.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::queryKeyboardModifiers();
    return Qt::NoModifier;
}

} // namespace

OptionKey::OptionKey(const ModifierQuery& query, QObject* parent)
    : OptionKeyState(modifiersNow(query).testFlag(Qt::AltModifier), parent)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

OptionKey::~OptionKey()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool OptionKey::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        keyEvent(type == QEvent::KeyPress, key->key(), key->modifiers());
    }
    // Only looking: the event goes on to its target.
    return OptionKeyState::eventFilter(watched, event);
}

} // namespace purrlot
