/*
 * Finds the tmux pane a process runs in and later selects it, each time by running the tmux
 * command line. paneOf reads the process's environment, cuts the socket path out of it and queries
 * that server through ask; a second query adds the client. The Pane it returns carries the socket
 * and pane id that select needs to reach the same server again. Nothing but the program name is
 * kept between calls.
 */
#include "platform/linux/TmuxPanes.h"

#include "platform/linux/ProcEnvironment.h"
#include "platform/linux/ProcProcessTable.h"

#include <QProcess>
#include <QRegularExpression>

namespace purrlot {

namespace {

// tmux answers at once; one that hangs must not hold up the click that asked.
constexpr int answerMilliseconds = 2000;
constexpr qsizetype answerLimit = 64 * 1024;

bool isPaneID(const QByteArray& text)
{
    // Only "%" and one to nine digits pass, such as "%12", so the text given to -t can be neither
    // an option nor another kind of target.
    static const QRegularExpression pane(QStringLiteral("^%[0-9]{1,9}$"));
    return pane.match(QString::fromLatin1(text)).hasMatch();
}

} // namespace

TmuxPanes::TmuxPanes(QString program) : m_program(std::move(program)) {}

std::optional<QString> TmuxPanes::socketOf(const QByteArray& tmuxVariable)
{
    // The path may itself hold commas; the server pid and session index never do.
    const qsizetype last = tmuxVariable.lastIndexOf(',');
    // Also keeps last - 1 from being -1, which lastIndexOf would take as the end of the text.
    if (last <= 0)
        return std::nullopt;
    const qsizetype middle = tmuxVariable.lastIndexOf(',', last - 1);
    if (middle <= 0)
        return std::nullopt;
    // For "/tmp/tmux-1000/default,4242,0" last is 27 and middle 22, which leaves
    // "/tmp/tmux-1000/default".
    const QString path = QString::fromLocal8Bit(tmuxVariable.left(middle));
    if (!path.startsWith(u'/'))
        return std::nullopt;
    return path;
}

std::optional<std::int32_t> TmuxPanes::serverOf(const QByteArray& tmuxVariable)
{
    const QList<QByteArray> fields = tmuxVariable.split(',');
    if (fields.size() < 3)
        return std::nullopt;
    bool numeric = false;
    // Counted from the end, so commas in the path do no harm: "/tmp/a,b,4242,0" still gives 4242.
    const std::int32_t pid = fields[fields.size() - 2].toInt(&numeric);
    if (!numeric || pid <= 1)
        return std::nullopt;
    return pid;
}

std::optional<QByteArray> TmuxPanes::ask(const QString& socket, const QStringList& command) const
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(m_program, QStringList{QStringLiteral("-S"), socket} + command);
    // False on a timeout and also when the program could not be started; either way there is no
    // answer.
    if (!process.waitForFinished(answerMilliseconds)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    // Reads at most answerLimit bytes; anything beyond that is dropped with the process.
    return process.read(answerLimit);
}

std::optional<TerminalPanes::Pane> TmuxPanes::paneOf(std::int32_t pid) const
{
    if (pid <= 0)
        return std::nullopt;
    const std::optional<QByteArray> tmux = ProcEnvironment::variable(pid, "TMUX");
    const std::optional<QByteArray> paneID = ProcEnvironment::variable(pid, "TMUX_PANE");
    if (!tmux || !paneID || !isPaneID(*paneID))
        return std::nullopt;
    const std::optional<QString> socket = socketOf(*tmux);
    if (!socket)
        return std::nullopt;
    const QString pane = QString::fromLatin1(*paneID);

    const std::optional<QByteArray> where =
        ask(*socket, {QStringLiteral("display-message"), QStringLiteral("-p"),
                      QStringLiteral("-t"), pane, QStringLiteral("#{pane_pid} #{session_id}")});
    if (!where)
        return std::nullopt;
    const QList<QByteArray> fields = where->trimmed().split(' ');
    bool numeric = false;
    const std::int32_t panePid = fields.value(0).toInt(&numeric);
    // The expected answer is like "4250 $0". The size is tested first, so fields[1] is not touched
    // when the answer has another shape.
    if (fields.size() != 2 || !numeric || !ProcProcessTable::descendsFrom(pid, panePid) ||
        !fields[1].startsWith('$'))
        return std::nullopt;

    Pane found{QStringLiteral("tmux"), *socket, pane, std::nullopt, serverOf(*tmux)};
    const std::optional<QByteArray> clients = ask(
        *socket, {QStringLiteral("list-clients"), QStringLiteral("-t"),
                  QString::fromLatin1(fields[1]), QStringLiteral("-F"),
                  QStringLiteral("#{client_pid} #{client_activity}")});
    // Below any real activity time, so a client with activity 0 still counts. Of "500 1700" and
    // "600 1800" the second wins; on a tie the first listed stays. If the query fails or lists
    // nobody, the pane is returned without a client.
    long long latest = -1;
    for (const QByteArray& line : clients.value_or(QByteArray()).split('\n')) {
        const QList<QByteArray> client = line.trimmed().split(' ');
        bool pidOk = false;
        bool activityOk = false;
        const std::int32_t clientPid = client.value(0).toInt(&pidOk);
        const long long activity = client.value(1).toLongLong(&activityOk);
        if (client.size() != 2 || !pidOk || !activityOk || clientPid <= 0)
            continue;
        if (activity > latest) {
            latest = activity;
            found.client = clientPid;
        }
    }
    return found;
}

bool TmuxPanes::select(const Pane& pane)
{
    // The pane comes from the caller, so its fields are checked again before they become
    // arguments.
    if (pane.multiplexer != u"tmux" || !pane.server.startsWith(u'/') ||
        !isPaneID(pane.id.toLatin1()))
        return false;
    // A pane names its window too; both in one go, so the clients redraw once.
    return ask(pane.server, {QStringLiteral("select-window"), QStringLiteral("-t"), pane.id,
                              QStringLiteral(";"), QStringLiteral("select-pane"),
                              QStringLiteral("-t"), pane.id})
        .has_value();
}

} // namespace purrlot
