/*
 * Opens a script in a new terminal window, using the first terminal it can find in an ordered
 * list. The choice itself touches nothing outside: it is given the TERMINAL value and a lookup
 * function, and run() supplies the real ones. The file name of the program found then decides
 * which arguments carry the script.
 */
#include "TerminalEmulator.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace purrlot {

namespace {

// How each known terminal is told to run one program in its new window.
QStringList argumentsFor(const QString& program, const QString& script)
{
    // Only the bare file name counts: "/usr/bin/kitty" gives "kitty", so the script is the sole
    // argument.
    const QString name = QFileInfo(program).fileName();
    if (name == u"gnome-terminal")
        return {QStringLiteral("--"), script};
    if (name == u"xfce4-terminal")
        return {QStringLiteral("-x"), script};
    if (name == u"wezterm")
        return {QStringLiteral("start"), QStringLiteral("--"), script};
    if (name == u"kitty" || name == u"foot")
        return {script};
    // xterm, konsole, alacritty, x-terminal-emulator and most others.
    return {QStringLiteral("-e"), script};
}

const char* const knownTerminals[] = {"gnome-terminal", "konsole", "xfce4-terminal", "alacritty",
                                      "kitty",          "wezterm", "foot",           "xterm"};

} // namespace

std::optional<TerminalEmulator::Launch>
TerminalEmulator::choose(const QString& script, const QString& terminalVariable, const Finder& find)
{
    QStringList candidates;
    // The user's own choice is tried first; one that is not found just gives way to the next
    // candidate.
    if (!terminalVariable.trimmed().isEmpty())
        candidates << terminalVariable.trimmed();
    candidates << QStringLiteral("x-terminal-emulator");
    for (const char* name : knownTerminals)
        candidates << QString::fromLatin1(name);
    for (const QString& candidate : std::as_const(candidates)) {
        const QString program = find(candidate);
        if (!program.isEmpty())
            return Launch{program, argumentsFor(program, script)};
    }
    return std::nullopt;
}

bool TerminalEmulator::run(const QString& scriptPath)
{
    const auto find = [](const QString& name) {
        // A name with a slash is a path and is checked as it stands. An empty result makes
        // choose() go on.
        if (name.contains(u'/')) {
            const QFileInfo info(name);
            return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
        }
        return QStandardPaths::findExecutable(name);
    };
    const std::optional<Launch> launch = choose(scriptPath, qEnvironmentVariable("TERMINAL"), find);
    return launch && QProcess::startDetached(launch->program, launch->arguments);
}

} // namespace purrlot
