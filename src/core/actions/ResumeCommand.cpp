/*
 * Turns a session's folder and id into a pasteable shell command or a script file that a terminal
 * runs. copyable and script both check the id and pass their values through quote. write builds
 * the script first, then prepares the folder, tidies out old scripts and stores the new one under
 * scriptName. Nothing is kept between calls except the constant list of variable names.
 */
#include "core/actions/ResumeCommand.h"

#include "core/base/KeyNames.h"
#include "core/base/LineText.h"
#include "core/base/PathText.h"
#include "core/base/StoreFile.h"
#include "core/session/SessionIDs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace purrlot::ResumeCommand {

// Built once, on first use, and shared by reference afterwards. script joins the entries with
// spaces into one unset line, so each must be a plain shell variable name.
const QStringList& sessionMarkers()
{
    static const QStringList markers = {
        QStringLiteral("CLAUDECODE"),
        QStringLiteral("CLAUDE_CODE_ENTRYPOINT"),
        QStringLiteral("CLAUDE_CODE_SESSION_ID"),
        QStringLiteral("CLAUDE_CODE_SESSION_ATTENDED"),
        QStringLiteral("CLAUDE_CODE_CHILD_SESSION"),
        QStringLiteral("CLAUDE_CODE_CHILD_NOTES_DIR"),
        QStringLiteral("CLAUDE_CODE_EXECPATH"),
        QStringLiteral("CLAUDE_CODE_SSE_PORT"),
        QStringLiteral("CLAUDE_CODE_MESSAGING_SOCKET"),
        QStringLiteral("CLAUDE_CODE_MESSAGING_TOKEN"),
        QStringLiteral("CLAUDE_CODE_STARTUP_FAILURE_RESULTS"),
        QStringLiteral("CLAUDE_CODE_EMIT_STARTUP_TIMING"),
        QStringLiteral("CLAUDE_CODE_ENABLE_SDK_FILE_CHECKPOINTING"),
        QStringLiteral("CLAUDE_CODE_QUESTION_PREVIEW_FORMAT"),
        QStringLiteral("CLAUDE_CODE_STARTER_MAY_HOLD_CONNECTOR_FILE"),
        QStringLiteral("CLAUDE_CODE_LAUNCHED_BY_SESSION_IDS"),
        QStringLiteral("CLAUDE_AGENT_SDK_VERSION"),
        QStringLiteral("CLAUDE_EFFORT"),
        QStringLiteral("CLAUDE_PID"),
        QStringLiteral("CLAUDE_ENV_FILE"),
        QStringLiteral("CLAUDE_PROJECT_DIR"),
        QStringLiteral("MCP_CONNECTION_NONBLOCKING"),
        QStringLiteral("AI_AGENT"),
        QStringLiteral("TRACEPARENT"),
    };
    return markers;
}

QString quote(QStringView text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += u'\'';
    // Inside single quotes the shell expands nothing, so "$", backticks and spaces stay as they
    // are. Only the quote itself needs care: close the word, add an escaped quote, open it again.
    for (const QChar c : text) {
        if (c == u'\'')
            quoted += QStringLiteral("'\\''");
        else
            quoted += c;
    }
    quoted += u'\'';
    return quoted;
}

std::optional<QString> copyable(const std::optional<QString>& folder, const QString& sessionID)
{
    if (!SessionIDs::isUUID(sessionID))
        return std::nullopt;
    const QString command = QStringLiteral("claude --resume ") + quote(sessionID);
    if (!folder)
        return command;
    // With "&&" a failed cd stops the line, so claude does not start in the wrong folder.
    return QStringLiteral("cd ") + quote(*folder) + QStringLiteral(" && ") + command;
}

namespace {

// A folder the script may cd into: absolute, and free of the NUL a shell cannot carry.
bool isUsableFolder(const QString& folder)
{
    return folder.startsWith(u'/') && !folder.contains(QChar(0));
}

} // namespace

std::optional<QString> script(const QString& folder, const QString& sessionID)
{
    if (!SessionIDs::isUUID(sessionID) || !isUsableFolder(folder))
        return std::nullopt;
    // The order of the lines matters. The variables are cleared before claude is looked for or
    // run, and each later search happens only while CLAUDE is still empty. In the last search,
    // sort -V puts v9.1.0 before v10.2.0, so tail picks the latter. A relative find such as
    // bin/claude gets $PWD in front before the cd. claude runs without exec, so the login shell on
    // the last line follows when it ends.
    const QString lines[] = {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("# Written by Purrlot to resume one Claude Code session. Safe to delete."),
        QStringLiteral("# A fresh session, not a child of whichever one started Purrlot."),
        QStringLiteral("unset ") + sessionMarkers().join(u' '),
        QStringLiteral("CLAUDE=\"$(command -v claude 2>/dev/null)\""),
        QStringLiteral("if [ -z \"$CLAUDE\" ]; then"),
        // Where installs of Claude Code land when the terminal's PATH does not name them: the
        // native installer's, npm's user prefix and the prefix npm itself names.
        QStringLiteral("  for c in \"$HOME/.local/bin/claude\" \"$HOME/.claude/local/claude\" "
                       "\"$HOME/.npm-global/bin/claude\" /usr/local/bin/claude "
                       "\"$(npm config get prefix 2>/dev/null)/bin/claude\"; do"),
        QStringLiteral("    if [ -x \"$c\" ]; then CLAUDE=\"$c\"; break; fi"),
        QStringLiteral("  done"),
        QStringLiteral("fi"),
        QStringLiteral("if [ -z \"$CLAUDE\" ]; then"),
        QStringLiteral(
            "  CLAUDE=\"$( (ls -d \"$HOME\"/.nvm/versions/node/v*/bin/claude 2>/dev/null "
            "|| true) | sort -V | tail -n 1)\""),
        QStringLiteral("fi"),
        QStringLiteral("# A PATH entry like `bin` finds it relative to here, which the cd would "
                       "break."),
        QStringLiteral("case \"$CLAUDE\" in"),
        QStringLiteral("  \"\"|/*) ;;"),
        QStringLiteral("  *) CLAUDE=\"$PWD/$CLAUDE\" ;;"),
        QStringLiteral("esac"),
        QStringLiteral("cd ") + quote(folder) +
            QStringLiteral(
                " || { echo \"We couldn't open that folder.\"; exec \"${SHELL:-/bin/sh}\" "
                "-l; }"),
        QStringLiteral("if [ -n \"$CLAUDE\" ]; then"),
        QStringLiteral("  \"$CLAUDE\" --resume ") + quote(sessionID),
        QStringLiteral("else"),
        KeyNames::forDesktop(
            u"  echo \"We couldn't find Claude Code's claude command on this Mac.\""),
        KeyNames::forDesktop(u"  echo \"In Purrlot's search, ⇧⌘C copies the command so you can "
                             u"paste it wherever Claude Code works.\""),
        QStringLiteral("fi"),
        QStringLiteral("exec \"${SHELL:-/bin/sh}\" -l"),
    };
    // Each line ends in a newline, the last one too.
    QString text;
    for (const QString& line : lines)
        text += line + u'\n';
    return text;
}

namespace {

// The first `count` user-perceived characters of the text.
QString firstCharacters(const QString& text, int count)
{
    // Counting graphemes rather than QChars keeps an emoji or a letter with its accents from being
    // cut in half. toNextBoundary gives -1 past the end, so a shorter text comes back whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace

QString scriptName(const QString& folder, const QString& sessionID)
{
    // Line breaks are dropped, and "/" and ":" become "-". For a folder named "my:app" and an id
    // starting with 0123abcd the result is "my-app 0123abcd.command". If nothing is left of the
    // folder's name, "session" takes its place.
    QString name;
    for (const QChar c : lastPathComponent(folder)) {
        if (isLineBreak(c))
            continue;
        name += (c == u'/' || c == u':') ? QChar(u'-') : c;
    }
    name = firstCharacters(name, 40);
    if (name.isEmpty())
        name = QStringLiteral("session");
    return name + u' ' + sessionID.left(8) + QStringLiteral(".command");
}

QString directory(const QString& runtimeFolder, const QString& cacheFolder)
{
    // An empty runtime folder is not an absolute path, so it leads to the cache folder as well.
    const QString base = QDir::isAbsolutePath(runtimeFolder) ? runtimeFolder : cacheFolder;
    return QDir::cleanPath(base + QStringLiteral("/Purrlot/Resume"));
}

Result<QString, QString> write(const QString& folder, const QString& sessionID,
                               const QString& directory, Date now)
{
    // The text comes first, so a refused id or folder leaves the disk untouched.
    const std::optional<QString> text = script(folder, sessionID);
    if (!text)
        return fail(QStringLiteral("not a session id and folder that can be resumed"));
    if (!QDir::isAbsolutePath(directory))
        return fail(QStringLiteral("the scripts folder is not an absolute path"));

    // The folder above ours is the user's (the runtime or cache folder); our own two levels
    // must be private, so that nobody can plant or swap a script between write and run.
    const QString clean = QDir::cleanPath(directory);
    // Given /run/user/1000/Purrlot/Resume, parent is /run/user/1000/Purrlot, and mkpath makes sure
    // of /run/user/1000 only. cleanPath has already removed a trailing slash, with which path()
    // would return the folder itself.
    const QString parent = QFileInfo(clean).path();
    if (!QDir().mkpath(QFileInfo(parent).path()))
        return fail(QStringLiteral("cannot create %1").arg(QFileInfo(parent).path()));
    // The outer level goes first, as the inner one lies in it.
    for (const QString& level : {parent, clean}) {
        if (const std::optional<QString> refused = StoreFile::ensurePrivateFolder(level))
            return fail(*refused);
    }

    // Tidying waits until both levels have passed their check, so no file is deleted in a folder
    // that was refused.
    tidy(clean, now);

    const QString path = clean + u'/' + scriptName(folder, sessionID);
    // Executable from its creation: a later chmod by name would follow a link planted there.
    if (!StoreFile::writeAtomically(path, text->toUtf8(), StoreFile::Mode::PrivateProgram))
        return fail(QStringLiteral("cannot write %1").arg(path));
    return path;
}

void tidy(const QString& directory, Date now)
{
    StoreFile::removeLeftovers(directory);
    const QFileInfoList entries = QDir(directory).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // isFile follows links and would accept a link to a regular file, hence the separate
        // isSymLink test.
        if (entry.suffix() != u"command" || entry.isSymLink() || !entry.isFile())
            continue;
        const QDateTime modified = entry.lastModified();
        if (!modified.isValid())
            continue;
        const Date modifiedAt = Date::fromUnixMillis(double(modified.toMSecsSinceEpoch()));
        // A script exactly keepFor seconds old stays, and so does one dated in the future, whose
        // age is negative.
        if (now - modifiedAt > keepFor)
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace purrlot::ResumeCommand
