#pragma once

#include "core/session/SessionProvider.h"
#include "core/session/SourceWindow.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace purrlot {

class Settings;

// One source's switch on the Sources page.
struct SourceSwitch {
    QString id;
    QString name;
    bool operator==(const SourceSwitch&) const = default;
};

// What the Sources page shows and what its controls do, without the widgets: a switch per
// source and the window of how far back the board looks. A value set here is remembered for
// the life of the page, so a control shows it at once whatever the file says meanwhile.
class SourcePage {
public:
    // Runs after every store: tells the settings' readers and has the model read again.
    using AfterChange = std::function<void()>;

    SourcePage(Settings& settings, std::vector<SourceSwitch> sources, AfterChange afterChange);

    // The switches of the given sources, in their order.
    static std::vector<SourceSwitch>
    switches(const std::vector<std::shared_ptr<SessionProvider>>& providers);

    const std::vector<SourceSwitch>& sources() const { return m_sources; }

    // The value set on this page, else the stored one (on when missing).
    bool isOn(const QString& id) const;
    // Remembers, stores and reads again, every time, even when the value is the same.
    void setOn(const QString& id, bool on);

    // The window picked on this page, else the stored one (a day when missing or unknown).
    SourceWindow window() const;
    void setWindow(SourceWindow window);

    static const QString note;
    static const QString windowTitle;
    static const QString windowSubtitle;

private:
    Settings& m_settings;
    std::vector<SourceSwitch> m_sources;
    AfterChange m_afterChange;
    QHash<QString, bool> m_enabled;
    std::optional<SourceWindow> m_chosenWindow;
};

} // namespace purrlot
