#include "platform/linux/SocketProgramInstance.h"

#include "core/base/StoreFile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace purrlot {

Q_LOGGING_CATEGORY(lcInstance, "purrlot.instance")

namespace {

// A start that finds the lock taken gives the running program this long to start listening.
constexpr int connectWaitMs = 3000;

// A folder of ours that no one else can enter or write in: not a link, owned by this user,
// closed to group and others.
bool isPrivateFolder(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || !QDir::isAbsolutePath(path) ||
        ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool fillAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
    return true;
}

bool peerIsThisUser(int socket)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           length == sizeof peer && peer.uid == ::getuid();
}

// Connects to the running program and checks who it is; the connection itself is the message.
// Tries again for `waitMs` while nothing listens.
bool tellRunningProgram(const QString& path, int waitMs)
{
    sockaddr_un address{};
    if (!fillAddress(path, address))
        return false;
    QDeadlineTimer deadline(waitMs);
    do {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0)
            return false;
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const bool same = peerIsThisUser(socket);
            ::close(socket);
            if (!same)
                qCWarning(lcInstance) << "the program's socket belongs to another user";
            return same;
        }
        ::close(socket);
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace

SocketProgramInstance::SocketProgramInstance(const QString& folder, const AppPaths& paths)
    : m_folder(folder)
{
    // One name per home and store folder: the same user may run the program on two homes.
    const QByteArray key =
        QCryptographicHash::hash((paths.home + u'\n' + paths.appSupport).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString stem = folder + QStringLiteral("/purrlot-") + QString::fromLatin1(key);
    m_lockPath = stem + QStringLiteral(".lock");
    m_socketPath = stem + QStringLiteral(".sock");
}

SocketProgramInstance::~SocketProgramInstance()
{
    m_notifier.reset();
    if (m_listener >= 0) {
        ::close(m_listener);
        // Removed while the lock is still held, so that no later start's socket goes with it.
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

QString SocketProgramInstance::folderFor(const AppPaths& paths)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return runtime;
    return paths.appSupport;
}

ProgramInstance::Claim SocketProgramInstance::claim(std::function<void()> startedAgain)
{
    if (m_lock >= 0)
        return Claim::ours;
    m_startedAgain = std::move(startedAgain);
    // Our store folder, made and closed to others as our store files have it: through an
    // opening that refuses a link, so a link planted at its name never has its target changed.
    if (!isPrivateFolder(m_folder)) {
        if (const std::optional<QString> refused = StoreFile::makePrivateFolder(m_folder))
            qCWarning(lcInstance) << "no private folder for the program's lock:" << *refused;
    }
    if (!isPrivateFolder(m_folder)) {
        qCWarning(lcInstance) << "no private folder for the program's lock:" << m_folder;
        return Claim::unavailable;
    }
    const int lock = ::open(QFile::encodeName(m_lockPath).constData(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    const int openError = errno;
    struct stat info {};
    if (lock < 0 || ::fstat(lock, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::getuid()) {
        if (lock >= 0)
            ::close(lock);
        // A link is the user's: never followed nor removed, as our stores leave one.
        const char* why = lock >= 0            ? "is not a plain file of ours, left as it is"
                          : openError == ELOOP ? "is a link, left as it is"
                                               : std::strerror(openError);
        qCWarning(lcInstance).noquote() << "cannot use the program's lock" << m_lockPath << why;
        // Without the lock the socket alone keeps the program to one: a program that answers
        // there is running already.
        if (tellRunningProgram(m_socketPath, 0))
            return Claim::elsewhere;
        if (const std::optional<QString> refused = listen())
            qCWarning(lcInstance).noquote() << "cannot listen on" << m_socketPath << *refused;
        return Claim::unavailable;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        if (errno != EWOULDBLOCK)
            return Claim::unavailable;
        // Held by a running program, which may still be on its way to listening.
        if (!tellRunningProgram(m_socketPath, connectWaitMs))
            qCWarning(lcInstance) << "the running program did not answer";
        return Claim::elsewhere;
    }
    m_lock = lock;
    if (const std::optional<QString> refused = listen())
        qCWarning(lcInstance).noquote() << "cannot listen on" << m_socketPath << *refused;
    return Claim::ours;
}

std::optional<QString> SocketProgramInstance::listen()
{
    const auto failed = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    sockaddr_un address{};
    if (!fillAddress(m_socketPath, address))
        return QStringLiteral("the path is too long for a socket");
    // A socket left by a program that ended without removing it; anything else stays.
    const QByteArray path = QFile::encodeName(m_socketPath);
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode))
            return QStringLiteral("is a link, left as it is");
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::getuid())
            return QStringLiteral("is not a socket of ours, left as it is");
        ::unlink(path.constData());
    }
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return failed();
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.constData(), 0600) != 0 || ::listen(socket, 4) != 0) {
        const QString reason = failed();
        ::close(socket);
        return reason;
    }
    m_listener = socket;
    m_notifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { accept(); });
    return std::nullopt;
}

void SocketProgramInstance::accept()
{
    for (;;) {
        const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0)
            return;
        const bool same = peerIsThisUser(peer);
        ::close(peer);
        if (same && m_startedAgain)
            m_startedAgain();
    }
}

} // namespace purrlot
