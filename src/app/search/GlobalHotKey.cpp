/*
 * Holds the search key's registration and turns presses into `pressed`. `m_registered` pairs a
 * successful grab with one release, while `m_taken` remembers a refusal until a later registration
 * succeeds or the key is unregistered.
 */
#include "app/search/GlobalHotKey.h"

#include "core/base/PurrlotLog.h"
#include "core/system/HotKeyGrab.h"

namespace purrlot {

GlobalHotKey::GlobalHotKey(std::unique_ptr<HotKeyGrab> grab, QObject* parent)
    : QObject(parent), m_grab(std::move(grab))
{
}

GlobalHotKey::~GlobalHotKey()
{
    if (m_registered && m_grab)
        m_grab->release();
}

void GlobalHotKey::registerKey()
{
    if (m_registered)
        return;
    // Zero means success, so having no grab counts as registered.
    const int status = m_grab ? m_grab->grab([this] { Q_EMIT pressed(); }) : 0;
    if (status != 0) {
        PurrlotLog::note(QStringLiteral("search: hotkey not registered (%1)").arg(status));
        setTaken(true);
        return;
    }
    m_registered = true;
    setTaken(false);
}

void GlobalHotKey::unregisterKey()
{
    if (m_registered && m_grab)
        m_grab->release();
    m_registered = false;
    setTaken(false);
}

void GlobalHotKey::setTaken(bool taken)
{
    if (m_taken == taken)
        return;
    // Stored before the signal, so a slot calling `isTaken()` reads the new value.
    m_taken = taken;
    Q_EMIT takenChanged(taken);
}

} // namespace purrlot
