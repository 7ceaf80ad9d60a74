#pragma once

#include <QString>

namespace purrlot {

// Speaks a short message through the desktop's assistive technology (a screen reader), as an
// alert that interrupts what it was reading.
class Announcer {
public:
    virtual ~Announcer() = default;
    virtual void announce(const QString& message) = 0;
};

} // namespace purrlot
