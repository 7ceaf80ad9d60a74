#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace purrlot {

// SIGTERM (the session ending, `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal
// closed; not when the program was started to ignore it, as nohup does) end the program as its
// Quit does: QCoreApplication::quit() on the main thread, so that what is pending is written
// and every owner tears down in order. A signal handler may do almost nothing, so it only
// writes one byte to a pipe whose other end the event loop watches. One at a time: the
// handlers are process-wide; while it lives the program owns these signals, and its going
// gives them back their default action.
//
// The handlers can be set before anything else starts (catchEarly, first thing in main()): a
// signal that comes while the program is still starting waits in the pipe, and the watcher made
// once the application object exists quits with it as with a later one. A signal that came
// before main(), while the launcher held it back (Launcher.h), arrives once they are set.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // Sets the handlers and their pipe now, for the watcher made later to take over, then lets
    // the signals through; false when they could not be set up (the signals then end the
    // program at once, as before).
    static bool catchEarly();

    // False when the pipe or a handler could not be set up; the signals then end the program
    // as before.
    bool isWatching() const { return m_notifier != nullptr; }
    // A signal came and was handled as a quit: true also when it came before the event loop
    // ran, which a quit then does not end.
    bool quitAsked() const { return m_quitAsked; }

private:
    void received();

    int m_readEnd = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_quitAsked = false;
};

} // namespace purrlot
