#pragma once

#include "core/base/KeyNames.h"

#include <QString>
#include <optional>

namespace purrlot {

// Whether the desktop starts the program when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // The program starts at login: the desktop has our entry and was not told to skip it.
    virtual bool isEnabled() const = 0;
    // Turns starting at login on or off. Nothing on success, else a message for the user with
    // the reason.
    virtual std::optional<QString> set(bool on) = 0;

    // The message for a change the desktop did not let us make.
    static QString failure(const QString& reason)
    {
        return KeyNames::forDesktop(u"macOS didn't let us change that: ") + reason;
    }
};

} // namespace purrlot
