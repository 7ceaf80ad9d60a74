/*
 * Folds key events and direct calls into one held flag and signals when it flips.
 */
#include "core/settings/OptionKeyState.h"

namespace purrlot {

OptionKeyState::OptionKeyState(bool held, QObject* parent) : QObject(parent), m_held(held) {}

void OptionKeyState::setHeld(bool held)
{
    if (m_held == held)
        return;
    // Stored before the signal, so an observer that asks held() gets the new value.
    m_held = held;
    Q_EMIT heldChanged(held);
}

void OptionKeyState::keyEvent(bool pressed, int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Alt)
        setHeld(pressed);
    else
        setHeld(modifiers.testFlag(Qt::AltModifier));
}

} // namespace purrlot
