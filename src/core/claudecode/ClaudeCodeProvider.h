#pragma once

#include "core/base/AppPaths.h"
#include "core/base/Date.h"
#include "core/claudecode/ClaudeCodeRecord.h"
#include "core/claudecode/T3Code.h"
#include "core/session/HistoricSession.h"
#include "core/session/Liveness.h"
#include "core/session/Session.h"
#include "core/session/SessionProvider.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace purrlot {

class BackgroundQueue;
class Clock;
class HostIDStore;
class ProcessTable;
class Settings;
class T3KeptSessions;
class T3ThreadStore;
class TranscriptActivity;
class TranscriptTitles;
class Workspace;

// The sessions of the Claude Code command-line tool: its session registry turned into the
// sessions running now, one per session id, plus the finished T3 Code sessions kept on the
// board for a while. Reads run on the caller's thread; history() may be asked from any thread.
class ClaudeCodeProvider final : public SessionProvider {
public:
    static inline const QString providerID = QStringLiteral("claude-code");
    static inline const QString providerName = QStringLiteral("Claude Code");

    // A process id may be reused: a record belongs to the process with its id only when that
    // process started within this many seconds of the record's start.
    static constexpr double sameProcessTolerance = 300;
    // How often thread links whose transcripts are gone are looked for.
    static constexpr double tidyEvery = 21600;

    struct Functions {
        // Whether the process with that id is the one that wrote a record started then.
        std::function<bool(std::int32_t pid, Date startedAt)> liveness;
        // Whether the process table can be asked at all (our own process has a start time).
        std::function<bool()> processesVisible;
        // How far back an idle session's last activity may lie and still count.
        std::function<Date()> cutoff;
        std::function<bool(std::int32_t pid)> processExists;
        // The T3 Code thread in a process's environment.
        T3Code::ThreadReader::Read threadOfProcess;
        std::function<Date()> clock;
        // Blocks the calling thread for that many seconds (the registry check's pause).
        std::function<void(double seconds)> pause;
    };
    // The program's functions: processes from the table, the cutoff from the source window
    // setting, times from the clock. Every reference must outlive the provider.
    static Functions standard(const ProcessTable& processes, const Settings& settings,
                              const Clock& clock, T3Code::ThreadReader::Read threadOfProcess);

    struct Options {
        // Records host ids and keeps the T3 Code stores (the board's provider does).
        bool recordsHostIDs = false;
        // For bringing sessions forward; a provider without one only asks `reveal`.
        Workspace* workspace = nullptr;
        // Brings the window of a session forward and says how.
        std::function<QString(const Session&)> reveal;
        // Where the tidy of the thread links runs; the utility queue when absent.
        BackgroundQueue* tidyQueue = nullptr;
        // The transcript caches; the process-wide ones when absent.
        TranscriptActivity* activity = nullptr;
        TranscriptTitles* titles = nullptr;
    };

    ClaudeCodeProvider(AppPaths paths, Functions functions);
    ClaudeCodeProvider(AppPaths paths, Functions functions, Options options);
    ~ClaudeCodeProvider() override;
    ClaudeCodeProvider(const ClaudeCodeProvider&) = delete;
    ClaudeCodeProvider& operator=(const ClaudeCodeProvider&) = delete;

    QString id() const override { return providerID; }
    QString name() const override { return providerName; }
    ProviderSnapshot read() override;
    QStringList watchPaths() const override;
    FileStream::Reach watchReach(const QString& path) const override;
    void focus(const Session& session) override;
    // The search entries of the latest completed read; empty before the first.
    std::vector<HistoricSession> history() override;

    // Whether the session with this id still runs, from the registry. A registry file that
    // does not decode makes the check pause `retryAfter` seconds (blocking the calling thread)
    // and read the registry once more.
    RegistryCheck registryCheck(const QString& sessionID, double retryAfter);

    // Whether a registry record is the user's own work (not one of T3 Code's own runs).
    bool isWork(const ClaudeCodeRecord& record) const;
    // One session per session id, sorted by id.
    std::vector<Session> merged(const std::vector<ClaudeCodeRecord>& records) const;

    using ThreadLookup = std::function<std::optional<QString>(const QString& sessionID)>;
    // The search entries of a read's live sessions, in their order.
    static std::vector<HistoricSession> historyOf(const std::vector<Session>& sessions,
                                                  const std::vector<ClaudeCodeRecord>& records,
                                                  const ThreadLookup& threadID);

    // Drops the links of candidate sessions whose transcripts are gone; does nothing when the
    // transcripts cannot be listed or none is found.
    static void tidy(T3ThreadStore& store, const QSet<QString>& candidates, const QString& home);

    const AppPaths& paths() const { return m_paths; }

private:
    class Tidied {
    public:
        // True, and stamped, when `every` seconds have passed since the last due time.
        bool isDue(Date now, double every);

    private:
        std::mutex m_lock;
        OptionalDate m_last;
    };

    void noteT3Threads(const std::vector<ClaudeCodeRecord>& live,
                       const std::vector<ClaudeCodeRecord>& all);
    std::vector<Session> keptT3Sessions(const std::vector<Session>& running, Date since);
    void tidyT3ThreadsIfDue(const QSet<QString>& keeping);
    HistoricSession keptEntry(const Session& session) const;
    std::optional<QString> threadIDOf(const QString& sessionID) const;

    const AppPaths m_paths;
    const Functions m_functions;
    const Options m_options;
    TranscriptActivity& m_activity;
    TranscriptTitles& m_titles;
    HostIDStore* m_hostIDs = nullptr;
    T3ThreadStore* m_t3Threads = nullptr;
    T3KeptSessions* m_t3Kept = nullptr;
    std::unique_ptr<T3Code::ThreadReader> m_t3Reader;
    Tidied m_t3Tidied;
    std::mutex m_rememberedLock;
    std::vector<HistoricSession> m_remembered;
};

} // namespace purrlot
