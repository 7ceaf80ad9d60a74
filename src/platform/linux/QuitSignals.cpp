#include "platform/linux/QuitSignals.h"

#include "core/base/PurrlotLog.h"
#include "platform/linux/Launcher.h"

#include <QCoreApplication>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace purrlot {

namespace {

using Launcher::quitSignals;

// Read by the handler, so a lock-free atomic rather than anything it would have to lock.
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void noteSignal(int signal)
{
    const int saved = errno;
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a byte to wake the loop; nothing is lost by dropping this one.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// The pipe's read end while the handlers are set and no watcher has taken it yet.
int earlyReadEnd = -1;

// A signal the program was started to ignore (SIGHUP under nohup) stays ignored: it is no quit.
bool startedIgnoring(int signal)
{
    struct sigaction now {};
    return ::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}
// The quit signals found ignored when the handlers were set, which keep that.
sigset_t keptIgnored;

void restoreDefaults()
{
    for (const int signal : quitSignals) {
        if (!sigismember(&keptIgnored, signal))
            ::signal(signal, SIG_DFL);
    }
}

const char* nameOf(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

// The launcher holds the signals back until the handlers are set; one that came meanwhile
// arrives now. Every path out of catchEarly lets them through, handled or not, and so does the
// program started without the launcher: nothing we start inherits them held back.
void letThrough()
{
    sigset_t quits;
    sigemptyset(&quits);
    for (const int signal : quitSignals)
        sigaddset(&quits, signal);
    ::sigprocmask(SIG_UNBLOCK, &quits, nullptr);
}

void closePipe()
{
    const int fd = writeEnd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    if (earlyReadEnd >= 0)
        ::close(std::exchange(earlyReadEnd, -1));
}

} // namespace

bool QuitSignals::catchEarly()
{
    if (writeEnd.load() >= 0)
        return true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        PurrlotLog::note(QStringLiteral("signals: no pipe, the quit signals end at once"));
        letThrough();
        return false;
    }
    earlyReadEnd = ends[0];
    writeEnd.store(ends[1]);

    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted elsewhere go on as if nothing had happened.
    action.sa_flags = SA_RESTART;
    sigemptyset(&keptIgnored);
    if (startedIgnoring(SIGHUP))
        sigaddset(&keptIgnored, SIGHUP);
    for (const int signal : quitSignals) {
        if (sigismember(&keptIgnored, signal))
            continue;
        if (::sigaction(signal, &action, nullptr) != 0) {
            restoreDefaults();
            closePipe();
            PurrlotLog::note(QStringLiteral("signals: no handler, the quit signals end at once"));
            letThrough();
            return false;
        }
    }
    letThrough();
    return true;
}

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    if (!catchEarly())
        return;
    m_readEnd = std::exchange(earlyReadEnd, -1);
    // A byte written before now is already in the pipe, so the notifier fires for it.
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::received);
}

QuitSignals::~QuitSignals()
{
    restoreDefaults();
    delete m_notifier;
    const int fd = writeEnd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    if (m_readEnd >= 0)
        ::close(m_readEnd);
}

void QuitSignals::received()
{
    unsigned char bytes[16];
    ssize_t got = 0;
    int last = 0;
    while ((got = ::read(m_readEnd, bytes, sizeof bytes)) > 0)
        last = bytes[got - 1];
    if (last == 0)
        return;
    PurrlotLog::note(QStringLiteral("signals: %1, quitting").arg(QLatin1String(nameOf(last))));
    m_quitAsked = true;
    QCoreApplication::quit();
}

} // namespace purrlot
