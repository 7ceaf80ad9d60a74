#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>

namespace purrlot {

// The board's one clock for everything that moves: breathing stripes, typing dots, hops and
// glides. Each mover registers a step while it moves and drops it when it comes to rest; the
// timer runs only while some step is registered and the board can be seen, so a still or
// hidden board costs nothing.
class AnimationClock : public QObject {
    Q_OBJECT

public:
    // Milliseconds between frames: a breathing stripe (1.6 s each way) needs ten a second,
    // the typing dots (a one-second wave) fifteen, hops and glides sixty; the clock runs at
    // the pace of its fastest mover.
    enum class Pace { breath = 100, ambient = 66, smooth = 16 };

    explicit AnimationClock(QObject* parent = nullptr);

    // Seconds on a monotonic clock; tests replace it to step time by hand.
    double now() const;
    void setTimeSource(std::function<double()> source) { m_source = std::move(source); }

    // Registers `owner`'s step (replacing any it had); `step` gets the clock's time.
    void add(const QObject* owner, std::function<void(double now)> step, Pace pace = Pace::ambient);
    Pace pace(const QObject* owner) const;
    void remove(const QObject* owner);
    bool has(const QObject* owner) const { return m_steps.count(owner) != 0; }

    // Whether the board is on screen; a hidden board stops the timer.
    void setExposed(bool exposed);
    bool isExposed() const { return m_exposed; }
    // Whether other windows cover the whole board; a covered board stops the timer too, and
    // the first pixel uncovered starts it again.
    void setCovered(bool covered);
    bool isCovered() const { return m_covered; }
    bool isRunning() const { return m_timer.isActive(); }
    int movers() const { return int(m_steps.size()); }
    int interval() const { return m_timer.interval(); }

    // One frame: every registered step, once. The timer calls it; tests may too.
    void tick();
    // Inside tick(): the steps are running and what they change belongs to one frame.
    bool isTicking() const { return m_ticking; }

Q_SIGNALS:
    // Every step of a frame has run: what the frame changed can be shown at once.
    void frameEnded();

private:
    void update();

    QTimer m_timer;
    QElapsedTimer m_elapsed;
    std::function<double()> m_source;
    struct Mover {
        std::function<void(double)> step;
        Pace pace = Pace::ambient;
    };
    std::map<const QObject*, Mover> m_steps;
    bool m_exposed = true;
    bool m_covered = false;
    bool m_ticking = false;
};

} // namespace purrlot
