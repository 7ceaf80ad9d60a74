#pragma once

#include "core/base/Date.h"
#include "core/base/ForeignFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace purrlot {
struct Session;
class Workspace;
} // namespace purrlot

// What the program knows about T3 Code, the desktop application that runs Claude Code
// sessions in its own threads.
namespace purrlot::T3Code {

// The registry and transcript entry point of the sessions T3 Code started.
inline constexpr char16_t entrypoint[] = u"t3-code";
// Names and folder names of the runs T3 Code makes to name its threads.
inline constexpr char16_t titleRunPrefix[] = u"t3code-claude-title-";
inline constexpr char16_t bundleID[] = u"com.t3tools.t3code";
// A thread opens from "t3code://threads/<environment id>/<thread id>".
inline constexpr char16_t threadLinkPrefix[] = u"t3code://threads/";
inline constexpr char16_t probeLink[] = u"t3code://threads";
// The environment variable that names a T3 Code session's thread.
inline constexpr char threadVariable[] = "T3CODE_THREAD_ID";

// How far T3 Code can be reached: a thread opens directly, only the application can be
// started, or T3 Code is not installed.
enum class Reach { threads, appOnly, missing };

// True for the runs T3 Code makes for itself (naming threads, working in its own folder
// ~/.t3), which are not the user's work.
bool isOwnRun(const std::optional<QString>& entrypoint, const std::optional<QString>& name,
              const std::optional<QString>& folder, const QString& home);

// The thread id a value of the T3 Code variable names: nothing unless it is a lower-case UUID.
std::optional<QString> threadID(const std::optional<QByteArray>& value);

// Thread ids read from running processes, cached per sighting (a process id with its start
// time), so that another process's environment is read at most once per process.
class ThreadReader {
public:
    using Read = std::function<std::optional<QString>(std::int32_t pid)>;
    using SameProcess = std::function<bool(std::int32_t pid, Date startedAt)>;

    ThreadReader(Read read, SameProcess isSameProcess);
    ThreadReader(const ThreadReader&) = delete;
    ThreadReader& operator=(const ThreadReader&) = delete;

    std::optional<QString> threadID(std::int32_t pid, Date startedAt);
    // Forgets every sighting whose process id is not in the set.
    void keep(const QSet<std::int32_t>& pids);

private:
    struct Sighting {
        std::int32_t pid = 0;
        double startedAt = 0;
        bool operator==(const Sighting&) const = default;
    };
    friend size_t qHash(const Sighting& sighting, size_t seed)
    {
        return qHashMulti(seed, sighting.pid, sighting.startedAt);
    }

    std::mutex m_lock;
    QHash<Sighting, std::optional<QString>> m_known;
    const Read m_read;
    const SameProcess m_isSameProcess;
};

// Reads one variable of another process's environment: its raw value, never logged.
using ReadVariable =
    std::function<std::optional<QByteArray>(std::int32_t pid, QByteArrayView name)>;
// The thread id of a process, from the T3 Code variable `read` finds in its environment.
ThreadReader::Read threadOfProcess(ReadVariable read);

// The environment id held in a file, cached per file until its size or date changes.
class EnvironmentCache {
public:
    static EnvironmentCache& shared();
    std::optional<QString> id(const QString& path);

private:
    struct Known {
        ForeignFile::Stamp stamp;
        std::optional<QString> id;
    };
    std::mutex m_lock;
    QHash<QString, Known> m_known;
};

// ~/.t3/userdata/environment-id, and the id it holds (a lower-case UUID) or nothing.
QString environmentFile(const QString& home);
std::optional<QString> environmentID(const QString& home);

// The thread link; nothing unless both ids are lower-case UUIDs.
std::optional<QUrl> threadURL(const std::optional<QString>& environment,
                              const std::optional<QString>& thread);
// Asks the application that opens thread links to open this one; false when the link cannot
// be made or nothing opens it. Does not wait for the outcome.
bool openThread(Workspace& workspace, const std::optional<QString>& thread,
                const std::optional<QString>& environment);

Reach reach(const Workspace& workspace, const QString& home);

// Starts T3 Code or brings it forward: what it did, or nothing when T3 Code is not installed.
std::optional<QString> bringForward(Workspace& workspace);

// Brings a T3 Code session forward: its thread when it can, else T3 Code itself (no process)
// or the window of its process through `windowReveal`. The text says how, for the log.
QString reveal(Workspace& workspace, const Session& session, const std::optional<QString>& threadID,
               const QString& home, const std::function<QString(const Session&)>& windowReveal);

} // namespace purrlot::T3Code
