#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <cstdint>
#include <stdexcept>

namespace purrlot::test {

// A `sleep` child standing in for an agent's process, with extra environment variables;
// killed when it goes out of scope.
class SleepChild {
public:
    explicit SleepChild(const QList<QPair<QString, QString>>& variables = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : variables)
            environment.insert(name, value);
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        if (!m_process.waitForStarted())
            throw std::runtime_error("cannot start sleep");
        // QProcess reports the start as soon as the exec begins; the kernel fills in the new
        // program's environment a moment later. Wait for it, so tests see a settled process.
        QDeadlineTimer deadline(2000);
        while (environ().isEmpty() && !deadline.hasExpired())
            QThread::msleep(1);
    }
    ~SleepChild() { stop(); }
    SleepChild(const SleepChild&) = delete;
    SleepChild& operator=(const SleepChild&) = delete;

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }
    std::int32_t pid() const { return std::int32_t(m_process.processId()); }

private:
    QByteArray environ() const
    {
        QFile file(QStringLiteral("/proc/%1/environ").arg(pid()));
        return file.open(QIODevice::ReadOnly) ? file.read(1) : QByteArray();
    }

    QProcess m_process;
};

} // namespace purrlot::test
