#include "platform/xdg/TerminalEmulator.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace purrlot {

namespace {

// How each known terminal is told to run one program in its new window.
QStringList argumentsFor(const QString& name, const QString& script)
{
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

std::optional<TerminalEmulator::Launch> TerminalEmulator::choose(const QString& script,
                                                                 const QString& terminalVariable,
                                                                 const Finder& find,
                                                                 const Resolver& resolve)
{
    QStringList candidates;
    if (!terminalVariable.trimmed().isEmpty())
        candidates << terminalVariable.trimmed();
    candidates << QStringLiteral("x-terminal-emulator");
    for (const char* name : knownTerminals)
        candidates << QString::fromLatin1(name);
    for (const QString& candidate : std::as_const(candidates)) {
        const QString program = find(candidate);
        if (program.isEmpty())
            continue;
        if (candidate != u"x-terminal-emulator" || !resolve)
            return Launch{program, argumentsFor(QFileInfo(program).fileName(), script)};
        // The system's choice is a link to a real terminal, which is asked in its own way. A
        // wrapper that turns -e into that terminal's form may split a lone argument at its
        // blanks, so the terminal it wraps is started directly when it is there.
        QString name = QFileInfo(resolve(program)).fileName();
        if (name.endsWith(u".wrapper")) {
            name.chop(8);
            const QString wrapped = find(name);
            if (!wrapped.isEmpty())
                return Launch{wrapped, argumentsFor(name, script)};
            return Launch{program, {QStringLiteral("-e"), script}};
        }
        return Launch{program, argumentsFor(name, script)};
    }
    return std::nullopt;
}

bool TerminalEmulator::run(const QString& scriptPath)
{
    const auto find = [](const QString& name) {
        if (name.contains(u'/')) {
            const QFileInfo info(name);
            return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
        }
        return QStandardPaths::findExecutable(name);
    };
    const auto resolve = [](const QString& path) { return QFileInfo(path).canonicalFilePath(); };
    const std::optional<Launch> launch =
        choose(scriptPath, qEnvironmentVariable("TERMINAL"), find, resolve);
    return launch && QProcess::startDetached(launch->program, launch->arguments);
}

} // namespace purrlot
