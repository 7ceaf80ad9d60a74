#pragma once

#include "core/base/Date.h"
#include "core/base/ForeignFile.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace purrlot {

// When a transcript's conversation last moved: the timestamp of its last user, assistant or
// system line, read from the end of the file and cached per file until its size or
// modification time changes. Safe from any thread; the lock is never held while reading.
class TranscriptActivity {
public:
    // Tried in this order until a conversation line turns up.
    static constexpr std::array<std::uint64_t, 3> tailWindows = {16384, 262144, 4194304};

    TranscriptActivity() = default;
    TranscriptActivity(const TranscriptActivity&) = delete;
    TranscriptActivity& operator=(const TranscriptActivity&) = delete;

    // The one cache of the process.
    static TranscriptActivity& shared();

    // Cached last conversation time of one transcript; nothing (and nothing cached) when the
    // file is missing or not a regular file.
    OptionalDate lastActivity(const QString& path);

    // The last conversation time in a piece of transcript, walking its lines from the end;
    // the first line of a tail is usually cut and simply fails to parse.
    static OptionalDate lastTimestamp(QByteArrayView tail);

    std::uint64_t bytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }

private:
    struct Entry {
        ForeignFile::Stamp stamp;
        OptionalDate at;
    };

    OptionalDate read(const QString& path);

    std::mutex m_lock;
    QHash<QString, Entry> m_known;
    std::atomic<std::uint64_t> m_bytesRead{0};
};

} // namespace purrlot
