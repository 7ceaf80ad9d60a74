#pragma once

#include <QObject>
#include <memory>

namespace purrlot {

class HotKeyGrab;

// The one owner of the system-wide search key, Ctrl+Alt+Super+F. Registering asks the
// display server for the key; when another program holds it, `isTaken()` turns true and the
// settings page says so.
class GlobalHotKey : public QObject {
    Q_OBJECT

public:
    // `grab` is the display server's side; none makes every registration succeed without
    // taking a key (tests of the settings pages).
    explicit GlobalHotKey(std::unique_ptr<HotKeyGrab> grab, QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // Does nothing while the key is registered; otherwise registers it, and sets `isTaken`
    // from the outcome (logging a refusal to the debug log).
    void registerKey();
    // Removes the registration, if any, and clears `isTaken`.
    void unregisterKey();

    bool isRegistered() const { return m_registered; }
    bool isTaken() const { return m_taken; }

Q_SIGNALS:
    void takenChanged(bool taken);
    // The key was pressed while registered.
    void pressed();

private:
    void setTaken(bool taken);

    std::unique_ptr<HotKeyGrab> m_grab;
    bool m_registered = false;
    bool m_taken = false;
};

} // namespace purrlot
