#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace purrlot {

// Seconds since the user last touched keyboard or pointer, over the whole login session;
// 0 when the desktop cannot tell.
class IdleTime {
public:
    virtual ~IdleTime() = default;
    virtual double secondsSinceLastInput() const = 0;
};

// Whether the machine asks programs to save power (the "power-saver" profile on Linux);
// answers at once from a cached value, false when unknown.
class PowerState {
public:
    virtual ~PowerState() = default;
    virtual bool isLowPowerMode() const = 0;
};

// Calls its handler on the main thread when the machine wakes from sleep or the user's login
// session becomes active again. Nothing is reported on sleep.
class WakeMonitor {
public:
    virtual ~WakeMonitor() = default;
    // Replaces the handler; an empty function stops the calls.
    virtual void setHandler(std::function<void()> onWake) = 0;
};

// The activity the model holds while it runs (keeps idle sleep allowed). Destroying the token
// ends the activity.
class SystemActivity {
public:
    virtual ~SystemActivity() = default;
    class Token {
    public:
        virtual ~Token() = default;
    };
    virtual std::unique_ptr<Token> begin(const QString& reason) = 0;
};

// A watch on one path for the fallback when no file-event stream runs: reports writes,
// deletions and renames of the path on the main thread. Destroying it stops it.
class PathWatch {
public:
    virtual ~PathWatch() = default;
};

// Creates a PathWatch, or nothing when the path cannot be watched (it does not exist).
using PathWatchFactory =
    std::function<std::unique_ptr<PathWatch>(const QString& path, std::function<void()> onChange)>;

} // namespace purrlot
