#pragma once

#include "core/base/Date.h"
#include "core/base/Result.h"
#include "core/session/Session.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace purrlot {

// One file of Claude Code's session registry (~/.claude/sessions/<pid>.json): a running
// Claude Code process and the conversation it carries. Read only; Claude Code rewrites these
// files while we look, so a file that does not decode is expected now and then.
struct ClaudeCodeRecord {
    std::int32_t pid = 0;
    QString sessionId;
    std::optional<QString> cwd;
    std::optional<QString> name;
    std::optional<QString> nameSource;
    std::optional<QString> entrypoint;
    std::optional<QString> hostSessionId;
    std::optional<QString> bridgeSessionId;
    std::optional<QString> kind;
    std::optional<QString> status;
    std::optional<QString> waitingFor;
    double startedAt = 0; // milliseconds since 1970
    std::optional<double> statusUpdatedAt;

    bool operator==(const ClaudeCodeRecord&) const = default;

    Date started() const { return Date::fromUnixMillis(startedAt); }

    // Where the session runs, from how its process was started.
    SessionHost sessionHost() const;

    // The status time the board shows. A process that reports itself idle right after it
    // started, for a conversation whose last line is older than the process, shows the time
    // of that last line instead of its own start.
    OptionalDate statusUpdate(OptionalDate lastActivityAt) const;

    // One record from a file's bytes; types are strict, unknown keys are ignored.
    static Result<ClaudeCodeRecord, QString> decode(const QByteArray& bytes);

    // "<pid>.json" with a signed 32-bit decimal stem; the number is only a filter.
    static bool isRegistryFileName(QStringView name);
    // The process id a registry file name carries; none for any other name.
    static std::optional<std::int32_t> pidOfFileName(QStringView name);

    static QString registryFolder(const QString& home);

    struct Loaded {
        std::vector<ClaudeCodeRecord> records;
        // The process ids in the names of the validly named files that were read but did not
        // decode: the processes that may be rewriting them.
        std::vector<std::int32_t> tornPids;
        bool torn() const { return !tornPids.empty(); }
    };
    // Every record of the registry folder under `home`, in the order the folder lists them.
    // Read afresh on every call; nothing is cached.
    static Loaded loadRecordsNoting(const QString& home);

    // Registry files are a few hundred bytes; anything far larger is not one.
    static constexpr std::uint64_t maxFileSize = 1024 * 1024;
};

} // namespace purrlot
