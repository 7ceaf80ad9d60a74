#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace purrlot {

// SIGTERM (the session ending, `kill`) and SIGINT (Ctrl+C in a terminal) end the program as its
// Quit does: QCoreApplication::quit() on the main thread, so that what is pending is written
// and every owner tears down in order. A signal handler may do almost nothing, so it only
// writes one byte to a pipe whose other end the event loop watches. One at a time: the
// handlers are process-wide; while it lives the program owns SIGTERM and SIGINT, and its
// going gives them back their default action.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // False when the pipe or a handler could not be set up; the signals then end the program
    // as before.
    bool isWatching() const { return m_notifier != nullptr; }

private:
    void received();

    int m_readEnd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace purrlot
