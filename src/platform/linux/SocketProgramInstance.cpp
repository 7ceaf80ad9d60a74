#include "platform/linux/SocketProgramInstance.h"

#include "core/base/StoreFile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstddef>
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

// An address in the abstract namespace: a NUL, then the name, and only as long as that.
socklen_t abstractAddress(const QByteArray& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(std::size_t(name.size()), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.constData(), length);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

enum class Answer { ours, otherUser, none };

// One try at connecting; the connection itself is the message.
Answer connectOnce(const sockaddr_un& address, socklen_t length)
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return Answer::none;
    Answer answer = Answer::none;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0)
        answer = peerIsThisUser(socket) ? Answer::ours : Answer::otherUser;
    ::close(socket);
    return answer;
}

// The socket file, when a socket of ours stands at its name: a link is never followed.
bool isOurSocket(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
           info.st_uid == ::getuid();
}

// Tells the running program through either of its sockets and checks who it is. Tries again
// for `waitMs` while nothing answers: it may still be on its way to listening.
bool tellRunningProgram(const QString& path, const QByteArray& abstractName, int waitMs)
{
    sockaddr_un abstract{};
    const socklen_t abstractLength = abstractAddress(abstractName, abstract);
    sockaddr_un file{};
    const bool hasFile = fillAddress(path, file);
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        Answer answer = connectOnce(abstract, abstractLength);
        if (answer == Answer::none && hasFile && isOurSocket(path))
            answer = connectOnce(file, sizeof file);
        if (answer == Answer::otherUser)
            qCWarning(lcInstance) << "the program's socket belongs to another user";
        if (answer != Answer::none)
            return answer == Answer::ours;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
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
    // Anyone may bind any abstract name: the user's id in it keeps users from meeting by chance,
    // and the peer's id is checked all the same.
    m_abstractName = "purrlot-" + QByteArray::number(::getuid()) + '-' + key;
}

SocketProgramInstance::~SocketProgramInstance()
{
    m_notifiers.clear();
    if (m_abstract >= 0)
        ::close(m_abstract);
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
    if (m_lock >= 0 || m_abstract >= 0)
        return Claim::ours;
    m_startedAgain = std::move(startedAgain);
    const Lock lock = takeLock();
    if (lock == Lock::heldElsewhere) {
        if (tellRunningProgram(m_socketPath, m_abstractName, connectWaitMs))
            return Claim::elsewhere;
        qCWarning(lcInstance) << "the running program did not answer";
        return Claim::unanswered;
    }
    switch (bindAbstract()) {
    case Abstract::heldByUs:
        // A program that started while the lock could not be used runs already.
        if (m_lock >= 0) {
            ::close(m_lock);
            m_lock = -1;
        }
        return Claim::elsewhere;
    case Abstract::heldByOther:
        qCWarning(lcInstance).noquote()
            << "cannot use the abstract socket @" + QString::fromLatin1(m_abstractName)
            << "held by another user";
        break;
    case Abstract::silent:
        if (m_lock < 0) {
            qCWarning(lcInstance) << "the running program did not answer";
            return Claim::unanswered;
        }
        break;
    case Abstract::bound:
        if (m_lock < 0)
            qCWarning(lcInstance).noquote()
                << "kept to one program by the abstract socket @" +
                       QString::fromLatin1(m_abstractName);
        break;
    case Abstract::unusable:
        break;
    }
    if (m_lock < 0 && m_abstract < 0)
        return Claim::unavailable;
    if (isPrivateFolder(m_folder)) {
        if (const std::optional<QString> refused = listen())
            qCWarning(lcInstance).noquote() << "cannot listen on" << m_socketPath << *refused;
    }
    return Claim::ours;
}

SocketProgramInstance::Lock SocketProgramInstance::takeLock()
{
    // Our store folder, made and closed to others as our store files have it: through an
    // opening that refuses a link, so a link planted at its name never has its target changed.
    if (!isPrivateFolder(m_folder)) {
        if (const std::optional<QString> refused = StoreFile::makePrivateFolder(m_folder))
            qCWarning(lcInstance) << "no private folder for the program's lock:" << *refused;
    }
    if (!isPrivateFolder(m_folder)) {
        qCWarning(lcInstance) << "no private folder for the program's lock:" << m_folder;
        return Lock::unusable;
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
        return Lock::unusable;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lock);
        if (error == EWOULDBLOCK)
            return Lock::heldElsewhere;
        qCWarning(lcInstance).noquote()
            << "cannot use the program's lock" << m_lockPath << std::strerror(error);
        return Lock::unusable;
    }
    m_lock = lock;
    return Lock::taken;
}

SocketProgramInstance::Abstract SocketProgramInstance::bindAbstract()
{
    sockaddr_un address{};
    const socklen_t length = abstractAddress(m_abstractName, address);
    QDeadlineTimer deadline(connectWaitMs);
    for (;;) {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (socket < 0)
            return Abstract::unusable;
        // Binding is the claim: of two starts at one moment exactly one gets the name, and it
        // goes with the process, however that ends.
        if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            if (::listen(socket, 4) != 0) {
                qCWarning(lcInstance).noquote()
                    << "cannot listen on the abstract socket:" << std::strerror(errno);
                ::close(socket);
                return Abstract::unusable;
            }
            m_abstract = socket;
            watch(socket);
            return Abstract::bound;
        }
        const int error = errno;
        ::close(socket);
        if (error != EADDRINUSE) {
            qCWarning(lcInstance).noquote()
                << "cannot bind the abstract socket:" << std::strerror(error);
            return Abstract::unusable;
        }
        // Taken: by a program of ours, which may still be on its way to listening, or by
        // someone else.
        switch (connectOnce(address, length)) {
        case Answer::ours:
            return Abstract::heldByUs;
        case Answer::otherUser:
            return Abstract::heldByOther;
        case Answer::none:
            break;
        }
        if (deadline.hasExpired())
            return Abstract::silent;
        QThread::msleep(50);
    }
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
    watch(socket);
    return std::nullopt;
}

void SocketProgramInstance::watch(int listener)
{
    auto& notifier = m_notifiers.emplace_back(
        std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read));
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this, listener] { accept(listener); });
}

void SocketProgramInstance::accept(int listener)
{
    for (;;) {
        const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0)
            return;
        const bool same = peerIsThisUser(peer);
        ::close(peer);
        if (same && m_startedAgain)
            m_startedAgain();
    }
}

} // namespace purrlot
