#pragma once

#include "core/system/ProcessTable.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace purrlot::test {

// Another process table whose walks up the process tree wait until the test lets them go, as a
// slow look through a busy system would: whoever asks is held meanwhile. A walk nobody lets go
// (the test itself held, say) gives up after `patience` and is counted.
class HeldProcessTable final : public ProcessTable {
public:
    explicit HeldProcessTable(const ProcessTable& table,
                              std::chrono::milliseconds patience = std::chrono::seconds(5))
        : m_table(table), m_patience(patience)
    {
    }

    std::optional<Date> startTime(std::int32_t pid) const override
    {
        return m_table.startTime(pid);
    }
    std::optional<std::int32_t> parent(std::int32_t pid) const override
    {
        hold();
        return m_table.parent(pid);
    }
    bool isRegularApplication(std::int32_t pid) const override
    {
        hold();
        return m_table.isRegularApplication(pid);
    }

    void release()
    {
        const std::lock_guard lock(m_lock);
        m_released = true;
        m_wake.notify_all();
    }
    // Whether a walk has begun, and whether one was held on the main thread.
    bool asked() const
    {
        const std::lock_guard lock(m_lock);
        return m_asked;
    }
    bool askedOnMainThread() const
    {
        const std::lock_guard lock(m_lock);
        return m_onMainThread;
    }
    // Walks that waited out their patience.
    int gaveUp() const
    {
        const std::lock_guard lock(m_lock);
        return m_gaveUp;
    }

private:
    void hold() const
    {
        std::unique_lock lock(m_lock);
        m_asked = true;
        if (QCoreApplication::instance() &&
            QThread::currentThread() == QCoreApplication::instance()->thread())
            m_onMainThread = true;
        if (!m_wake.wait_for(lock, m_patience, [this] { return m_released; }))
            ++m_gaveUp;
    }

    const ProcessTable& m_table;
    std::chrono::milliseconds m_patience;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_wake;
    bool m_released = false;
    mutable bool m_asked = false;
    mutable bool m_onMainThread = false;
    mutable int m_gaveUp = 0;
};

} // namespace purrlot::test
