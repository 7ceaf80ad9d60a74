#include "platform/linux/ScreenPanes.h"

#include "platform/linux/ProcEnvironment.h"
#include "platform/linux/ProcProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <sys/stat.h>

namespace purrlot {

namespace {

// screen answers at once; one that hangs must not hold up the click that asked.
constexpr int answerMilliseconds = 2000;

bool isWindowNumber(const QByteArray& text)
{
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,6}$"));
    return number.match(QString::fromLatin1(text)).hasMatch();
}

QByteArray commandName(std::int32_t pid)
{
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64).trimmed();
}

// The terminals the server holds open: those of its attached displays.
QStringList displayTerminals(std::int32_t server)
{
    QStringList terminals;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(server));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System)) {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(QStringLiteral("/dev/pts/")) && !terminals.contains(target))
            terminals << target;
    }
    return terminals;
}

// The screen process reading from `terminal`, other than the server: the display's client.
std::optional<std::int32_t> clientOn(const QString& terminal, std::int32_t server)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const std::int32_t pid = entry.toInt(&numeric);
        if (!numeric || pid == server || commandName(pid) != "screen")
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/fd/0").arg(pid)).symLinkTarget() == terminal)
            return pid;
    }
    return std::nullopt;
}

// When the user last typed at the terminal: the server reads each display's terminal, and the
// reads mark its access time. Its output goes to every display alike, so the time of the last
// write tells them apart by nothing. The kernel moves a terminal's times only every 8 seconds,
// so two displays used within seconds of each other may read alike; screen cannot do better, as
// it keeps no time of a display's last input, and no command or query of it names the display
// used last.
long long lastUse(const QString& terminal)
{
    struct stat info {};
    if (::stat(QFile::encodeName(terminal).constData(), &info) != 0)
        return -1;
    return info.st_atim.tv_sec;
}

} // namespace

ScreenPanes::ScreenPanes(QString program) : m_program(std::move(program)) {}

std::optional<std::int32_t> ScreenPanes::serverOf(const QByteArray& sty)
{
    static const QRegularExpression session(QStringLiteral("^([0-9]{1,9})\\.[^/]+$"));
    const QRegularExpressionMatch match = session.match(QString::fromLocal8Bit(sty));
    if (!match.hasMatch())
        return std::nullopt;
    const std::int32_t pid = match.captured(1).toInt();
    if (pid <= 1)
        return std::nullopt;
    return pid;
}

std::optional<TerminalPanes::Pane> ScreenPanes::paneOf(std::int32_t pid) const
{
    if (pid <= 0)
        return std::nullopt;
    const std::optional<QByteArray> sty = ProcEnvironment::variable(pid, "STY");
    const std::optional<QByteArray> window = ProcEnvironment::variable(pid, "WINDOW");
    if (!sty || !window || !isWindowNumber(*window))
        return std::nullopt;
    const std::optional<std::int32_t> server = serverOf(*sty);
    if (!server || !ProcProcessTable::descendsFrom(pid, *server) ||
        commandName(*server) != "screen")
        return std::nullopt;
    // A session in a folder of the user's own choosing is found there again.
    QString reached = QString::fromLocal8Bit(*sty);
    if (const std::optional<QByteArray> folder = ProcEnvironment::variable(pid, "SCREENDIR");
        folder && folder->startsWith('/'))
        reached = QString::fromLocal8Bit(*folder) + u'/' + reached;

    Pane found{QStringLiteral("screen"), reached, QString::fromLatin1(*window), std::nullopt,
               server};
    long long latest = -1;
    for (const QString& terminal : displayTerminals(*server)) {
        const std::optional<std::int32_t> client = clientOn(terminal, *server);
        const long long used = lastUse(terminal);
        if (client && used > latest) {
            latest = used;
            found.client = client;
        }
    }
    return found;
}

bool ScreenPanes::select(const Pane& pane)
{
    if (pane.multiplexer != u"screen" || !isWindowNumber(pane.id.toLatin1()))
        return false;
    const qsizetype slash = pane.server.lastIndexOf(u'/');
    const QString session = pane.server.mid(slash + 1);
    if (!serverOf(session.toLocal8Bit()))
        return false;
    QProcess process;
    if (slash > 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SCREENDIR"), pane.server.left(slash));
        process.setProcessEnvironment(environment);
    }
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QStringList command{QStringLiteral("-S"), session, QStringLiteral("-X")};
    // On the display the user is at: a plain command goes to the display attached last.
    if (pane.client) {
        const QString terminal =
            QFileInfo(QStringLiteral("/proc/%1/fd/0").arg(*pane.client)).symLinkTarget();
        static const QRegularExpression pts(QStringLiteral("^/dev/pts/[0-9]{1,9}$"));
        if (pts.match(terminal).hasMatch())
            command << QStringLiteral("at") << terminal + u'%';
    }
    command << QStringLiteral("select") << pane.id;
    process.start(m_program, command);
    if (!process.waitForFinished(answerMilliseconds)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace purrlot
