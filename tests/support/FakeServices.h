#pragma once

#include "core/base/Clock.h"
#include "core/system/FileStream.h"
#include "core/system/OwnWindow.h"
#include "core/system/SystemServices.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace purrlot::test {

// A clock and scheduler that move only when told: advance() runs every task that falls due,
// in time order, with the clock set to each task's moment.
class FakeTime final : public Clock, public Scheduler {
public:
    explicit FakeTime(Date start = Date{700'000'000}) : m_now(start) {}

    Date now() const override { return m_now; }
    std::unique_ptr<ScheduledTask> after(double seconds, std::function<void()> work) override;
    std::unique_ptr<ScheduledTask> every(double seconds, std::function<void()> work) override;

    // Moves the clock forward, running what falls due on the way.
    void advance(double seconds);
    // Moves the clock without running anything (a busy main thread, a jump of the clock).
    void jump(double seconds) { m_now = m_now + seconds; }
    // Tasks not yet run nor cancelled.
    int pending() const;

private:
    struct Entry {
        std::function<void()> work;
        double interval = 0; // 0: once
        bool cancelled = false;
    };
    class Task;

    Date m_now;
    std::multimap<double, std::shared_ptr<Entry>> m_queue; // by due time in seconds
};

class FakeIdleTime final : public IdleTime {
public:
    double idle = 0;
    mutable int asked = 0;
    double secondsSinceLastInput() const override
    {
        ++asked;
        return idle;
    }
};

class FakePowerState final : public PowerState {
public:
    bool lowPower = false;
    bool isLowPowerMode() const override { return lowPower; }
};

class FakeWakeMonitor final : public WakeMonitor {
public:
    void setHandler(std::function<void()> onWake) override { m_handler = std::move(onWake); }
    bool hasHandler() const { return bool(m_handler); }
    void wake() const
    {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

class FakeActivity final : public SystemActivity {
public:
    int held = 0;
    QStringList reasons;
    std::unique_ptr<Token> begin(const QString& reason) override;
};

// A stream that delivers only what a test hands it.
class FakeFileStream final : public FileStream {
public:
    FakeFileStream(const Options& options, Handler handler)
        : FileStream(options.interesting, std::move(handler)), options(options)
    {
    }
    Options options;
};

// Makes FakeFileStreams (or none, to test the fallback) and remembers the last one.
struct FakeFileStreams {
    bool available = true;
    FakeFileStream* last = nullptr;
    int made = 0;
    FileStreamFactory factory();
};

// A window manager that only records what it was asked, in order: "above on", "every desktop
// off", "minimise others".
class FakeOwnWindow final : public OwnWindow {
public:
    bool compositor = false;
    QStringList asked;
    std::vector<QWindow*> windows; // the window of each request about one

    bool setKeptAbove(QWindow* window, bool on) override
    {
        return record(window, QStringLiteral("above "), on);
    }
    bool setOnEveryDesktop(QWindow* window, bool on) override
    {
        return record(window, QStringLiteral("every desktop "), on);
    }
    bool hasCompositor() const override { return compositor; }
    bool minimiseOthers() override
    {
        asked << QStringLiteral("minimise others");
        return true;
    }
    bool setInputShape(QWindow* window, const std::vector<QRect>& rects) override
    {
        shapes[window] = rects;
        return true;
    }
    std::map<QWindow*, std::vector<QRect>> shapes; // each window's last input shape
    // Set by a test that plays a display keeping the windows' pixels.
    std::function<void(QWindow*, const std::vector<QRect>&,
                       const std::function<void(QPainter&, QRect)>&)>
        putPixelsTo;
    std::map<QWindow*, std::vector<QRect>> cuts; // each window's last shape
    // A display keeping the windows' pixels cuts their shapes too.
    bool setShape(QWindow* window, const std::vector<QRect>& rects) override
    {
        if (!putPixelsTo)
            return false;
        cuts[window] = rects;
        return true;
    }
    bool keepPixels(QWindow* window) override
    {
        (void)window;
        return bool(putPixelsTo);
    }
    bool putPixels(QWindow* window, const std::vector<QRect>& rects,
                   const std::function<void(QPainter&, QRect)>& paint) override
    {
        if (!putPixelsTo)
            return false;
        putPixelsTo(window, rects, paint);
        return true;
    }

private:
    bool record(QWindow* window, const QString& what, bool on)
    {
        asked << what + (on ? QStringLiteral("on") : QStringLiteral("off"));
        windows.push_back(window);
        return true;
    }
};

// Path watches that a test fires by hand; paths listed in `missing` cannot be watched.
struct FakePathWatches {
    QStringList missing;
    std::map<QString, std::function<void()>> live;
    PathWatchFactory factory();
    void fire(const QString& path) const;
};

} // namespace purrlot::test
