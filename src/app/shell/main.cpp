#include "app/shell/AppDelegate.h"
#include "core/actions/WindowFocus.h"
#include "core/base/AppPaths.h"
#include "core/base/BackgroundQueue.h"
#include "core/base/HeapPolicy.h"
#include "core/base/PurrlotLog.h"
#include "core/shell/BoardDetails.h"
#include "core/shell/UnsavedAtQuit.h"
#include "platform/linux/QuitSignals.h"
#include "platform/x11/X11DisplayCheck.h"
#include "platform/x11/X11ImagesBySocket.h"

#include <QApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

// Made before main(), so they outlive every handler exit() runs.
std::optional<purrlot::AppPaths> s_paths;
std::thread::id s_mainThread;
std::atomic_flag s_lastTryTaken = ATOMIC_FLAG_INIT;

// What the disk refused while the program ran gets one more try, after the last save. What is
// still not written is lost: said where a quit by a signal or the session's end is seen. Once,
// whichever way the program ends.
void lastTry()
{
    if (s_lastTryTaken.test_and_set())
        return;
    if (const std::optional<QString> lost = purrlot::UnsavedAtQuit::lastTry(*s_paths))
        std::fprintf(stderr, "%s\n", qPrintable(*lost));
}

// A display that ends under the program, as at a logout, ends it with exit() from inside the
// event loop: nothing after exec() runs. Only from the main thread, where the loop ran, so the
// try never runs beside the program's own work on it.
void lastTryAtExit()
{
    if (std::this_thread::get_id() == s_mainThread)
        lastTry();
}

} // namespace

int main(int argc, char** argv)
{
    using namespace purrlot;
    // Before anything else: a quit asked for while the program starts is a quit like any other.
    QuitSignals::catchEarly();
    HeapPolicy::keepFreedMemory();
    // An editor's terminal may hand down ELECTRON_RUN_AS_NODE; every program we start (an
    // editor, the Claude app) would then run as plain Node. It goes before anything starts.
    if (WindowFocus::scrubInheritedEnvironment())
        PurrlotLog::note(
            QStringLiteral("launch: removed ELECTRON_RUN_AS_NODE from our environment"));

    // Said on the terminal before Qt tries: its own failure is an abort and a page of advice.
    if (const std::optional<QString> problem = X11DisplayCheck::problem()) {
        std::fprintf(stderr, "Purrlot cannot start: %s\n", qPrintable(*problem));
        return 1;
    }

    X11ImagesBySocket imagesBySocket;
    QApplication application(argc, argv);
    imagesBySocket.connected();
    QApplication::setApplicationName(QStringLiteral("Purrlot"));
    QApplication::setApplicationVersion(BoardDetails::programVersion().value_or(QString()));

    // Declared before the delegate, so the signals quit cleanly until everything it owns is gone.
    QuitSignals quitSignals;
    int status = 0;
    {
        AppDelegate delegate(AppPaths::system());
        if (!delegate.applicationDidFinishLaunching()) {
            if (delegate.claim() == ProgramInstance::Claim::elsewhere) {
                std::fputs("Purrlot is already running; brought it forward\n", stdout);
                return 0;
            }
            std::fputs("Purrlot is already running, but it did not answer; nothing was brought "
                       "forward\n",
                       stderr);
            return 1;
        }
        // Registered as late as it can be, so that what was made while the program started
        // is still there when it runs.
        s_paths = AppPaths::system();
        s_mainThread = std::this_thread::get_id();
        std::atexit(lastTryAtExit);
        // A quit that came while the program started has been handled, and no loop ends it.
        if (!quitSignals.quitAsked())
            status = QApplication::exec();
        // The reads and searches under way end before the delegate takes down what they use
        // (the clock, the process table, the sources), and none starts after.
        BackgroundQueue::stopUtility();
    }
    // Anything the teardown handed the pool ends while the pool and the program are still here.
    BackgroundQueue::stopUtility();
    lastTry();
    return status;
}
