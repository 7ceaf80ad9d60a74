#pragma once

#include <QObject>

namespace purrlot {

// Whether the option key (Alt) is down, as far as this program has been told. Observers hear
// only real changes; telling it the same value again is silent.
class OptionKeyState : public QObject {
    Q_OBJECT

public:
    explicit OptionKeyState(bool held = false, QObject* parent = nullptr);

    bool held() const { return m_held; }
    void setHeld(bool held);

    // A key going down or up that reached this program. The Alt key's own press and release
    // decide by themselves, since whether its event already carries the modifier depends on
    // the desktop; any other key carries the modifier state of that moment.
    void keyEvent(bool pressed, int key, Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
    void heldChanged(bool held);

private:
    bool m_held;
};

} // namespace purrlot
