#pragma once

#include "core/base/Clock.h"

#include <QObject>
#include <functional>
#include <memory>

namespace purrlot {

// Whether the desktop lets the program raise other windows, checked again every second while
// someone looks: granting access elsewhere shows up without reopening anything.
class PermissionPoll : public QObject {
    Q_OBJECT

public:
    static constexpr double interval = 1;

    // Checks once at once, so `trusted()` is right before the first start.
    PermissionPoll(std::function<bool()> check, Scheduler& scheduler, QObject* parent = nullptr);
    ~PermissionPoll() override;

    bool trusted() const { return m_trusted; }
    bool isRunning() const { return m_task != nullptr; }

    // Checks now, then every second until stopped. Starting again restarts the count.
    void start();
    void stop();
    void check();

Q_SIGNALS:
    void trustedChanged(bool trusted);

private:
    std::function<bool()> m_check;
    Scheduler& m_scheduler;
    std::unique_ptr<ScheduledTask> m_task;
    bool m_trusted = false;
};

} // namespace purrlot
