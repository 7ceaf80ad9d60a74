#pragma once

#include "core/system/AccessibilityDisplay.h"

#include <QObject>
#include <cstdint>
#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

namespace purrlot {

// Less motion and more contrast as the desktop's XSETTINGS manager (the settings daemon of
// GNOME, Xfce, MATE, LXDE or xsettingsd) publishes them, followed while the program runs: a
// changed setting, a manager that starts, is replaced or goes away. On a connection of its
// own, so that the events it asks for never change what Qt's connection receives. Without an
// X server or a manager, neither is asked for.
class X11AccessibilityDisplay final : public QObject, public AccessibilityDisplay {
public:
    // `display` names the X server as DISPLAY does; empty: the DISPLAY of the environment.
    explicit X11AccessibilityDisplay(const QByteArray& display = {}, QObject* parent = nullptr);
    ~X11AccessibilityDisplay() override;

    Options options() const override { return m_options; }
    // Whether a manager publishes settings now.
    bool hasManager() const { return m_manager != 0; }

private:
    void readEvents();
    // Finds the selection's owner, watches it and reads its settings.
    void findManager();
    void readSettings();
    void apply(Options options);

    xcb_connection_t* m_c = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::uint32_t m_root = 0;
    std::uint32_t m_selection = 0; // _XSETTINGS_S<screen>
    std::uint32_t m_settingsAtom = 0;
    std::uint32_t m_managerAtom = 0;
    std::uint32_t m_manager = 0;
    Options m_options;
};

} // namespace purrlot
