#pragma once

#include "core/system/Announcer.h"

#include <QObject>
#include <functional>

namespace purrlot {

// Speaks through Qt's accessibility bridge (AT-SPI on Linux). Qt 6.8 and later have an
// announcement event for it; before that, the message becomes the accessible name of a small
// speaker object (a widget: its `accessibleName` property) and an alert is raised on it, which
// screen readers read out. Nothing is sent while no assistive technology listens.
class QtAnnouncer final : public Announcer {
public:
    // `speaker` gives the object to speak from, or none while there is nowhere to speak.
    explicit QtAnnouncer(std::function<QObject*()> speaker);

    void announce(const QString& message) override;

private:
    std::function<QObject*()> m_speaker;
};

} // namespace purrlot
