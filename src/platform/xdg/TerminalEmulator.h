#pragma once

#include "core/system/ScriptTerminal.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace purrlot {

// The user's terminal emulator: $TERMINAL, else x-terminal-emulator, else the first installed
// of a known list, each started with the arguments that make it run one script in a new
// window. The script path is always a single argument; no shell is involved.
class TerminalEmulator final : public ScriptTerminal {
public:
    struct Launch {
        QString program;
        QStringList arguments;
        bool operator==(const Launch&) const = default;
    };
    // Finds a program by name on PATH (or checks a path); empty when not found.
    using Finder = std::function<QString(const QString& name)>;

    // The file a link finally points to.
    using Resolver = std::function<QString(const QString& path)>;

    // The launch for a script, from the $TERMINAL value given and the programs found;
    // x-terminal-emulator is asked in the form of the terminal it links to.
    static std::optional<Launch> choose(const QString& script, const QString& terminalVariable,
                                        const Finder& find, const Resolver& resolve = {});

    bool run(const QString& scriptPath) override;
};

} // namespace purrlot
