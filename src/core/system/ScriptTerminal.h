#pragma once

#include <QString>

namespace purrlot {

// The user's terminal application, asked to run one script in a new window.
class ScriptTerminal {
public:
    virtual ~ScriptTerminal() = default;
    // Starts the terminal on the script without waiting for it; false when there is no
    // terminal or it could not be started.
    virtual bool run(const QString& scriptPath) = 0;
};

} // namespace purrlot
