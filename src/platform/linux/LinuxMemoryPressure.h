#pragma once

#include "core/system/MemoryPressure.h"
#include "core/system/MemoryShortage.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace purrlot {

// Memory shortage on Linux: a pressure-stall trigger on /proc/pressure/memory (woken when
// tasks stalled on memory for 150 ms within 2 s, and reported only when the kernel's figures
// confirm the shortage, see MemoryShortage), or, where the kernel has no such file or does
// not let this user set a trigger, a look at MemAvailable in /proc/meminfo every few seconds
// (reported when less than a tenth of the memory is available, and again when it falls under
// a twentieth). Reports run on the watch's own thread.
class LinuxMemoryPressure final : public MemoryPressure {
public:
    struct Files {
        QString pressure = QStringLiteral("/proc/pressure/memory");
        QString meminfo = QStringLiteral("/proc/meminfo");
        double pollSeconds = 5;
    };

    LinuxMemoryPressure();
    explicit LinuxMemoryPressure(Files files);
    ~LinuxMemoryPressure() override;

    void start(std::function<void()> onShortage) override;

    // How it watches once started; `none` before start or when neither way works.
    enum class Way { none, pressureStall, availableMemory };
    Way way() const { return m_way.load(); }

    // How short memory is by the text of /proc/meminfo: 0 enough, 1 short (under a tenth
    // available), 2 critical (under a twentieth); nothing when the two values are missing.
    static std::optional<int> shortage(const QByteArray& meminfo);

    // What the watch does when the trigger fires: reads what the kernel says of memory now
    // and reports a shortage only when that confirms it. The watch's thread calls it; tests
    // call it with files of their own.
    void stalled(const std::function<void()>& onShortage);

private:
    MemoryShortage::Reading reading() const;
    void watchStalls(int pressure, const std::function<void()>& onShortage);
    void pollAvailable(const std::function<void()>& onShortage);

    const Files m_files;
    int m_stop = -1; // an eventfd written once to end the watch
    std::atomic<Way> m_way{Way::none};
    MemoryShortage m_shortage; // on the watch's thread once it runs
    std::thread m_thread;
};

} // namespace purrlot
