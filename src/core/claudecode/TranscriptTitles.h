#pragma once

#include "core/base/MaybeText.h"

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVarLengthArray>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace purrlot {

class TranscriptBytes;

// Finds the newest "ai-title" and "custom-title" lines of Claude Code transcripts while
// reading as little as it can: the end of a file on first sight, and afterwards only what was
// appended after the last complete line it scanned. Safe from any thread; the lock is never
// held while a file is read.
class TranscriptTitles {
public:
    struct Found {
        std::optional<QString> ai;
        std::optional<QString> custom;

        bool operator==(const Found&) const = default;
    };

    // What another reader learnt while it went over parts of a kept end (see
    // TranscriptBytes::isKept): every place there where "-title\"" begins. The title reader
    // takes those places instead of looking over the same bytes again.
    struct Places {
        struct Range {
            const char* from;
            const char* to;
            qsizetype first; // its places in `places`
            qsizetype count;
        };
        QVarLengthArray<Range, 4> ranges;
        QVarLengthArray<const char*, 8> places;

        // `bytes` was looked over whole; `place` follows with each of its places, ascending.
        void lookedOver(QByteArrayView bytes)
        {
            ranges.append(Range{bytes.data(), bytes.data() + bytes.size(), places.size(), 0});
        }
        void place(const char* at)
        {
            places.append(at);
            ++ranges.last().count;
        }
    };

    // The shared reader of the live board: a 4 MiB first look, growth read whole.
    static constexpr std::uint64_t sharedFirstLook = 4 * 1024 * 1024;
    // The reader each past-transcript catalogue makes: 1 MiB, growth bounded too.
    static constexpr std::uint64_t catalogueFirstLook = 1024 * 1024;

    TranscriptTitles(std::uint64_t firstLook, bool boundsGrowth);
    TranscriptTitles(const TranscriptTitles&) = delete;
    TranscriptTitles& operator=(const TranscriptTitles&) = delete;

    static TranscriptTitles& shared();

    // The titles of a transcript as far as the lines scanned so far show; nothing when
    // neither kind was found or the file cannot be read.
    std::optional<Found> titles(const QString& path);
    // The same from the transcript at `path`, already open.
    // `known`, when given, holds what was learnt of `file`'s kept end.
    std::optional<Found> titles(const QString& path, TranscriptBytes& file,
                                const Places* known = nullptr);

    // What the reader knows of one transcript between reads: how far its lines were scanned,
    // and the titles found there. The titles are held without an optional's flag, as a record
    // kept of every transcript of a long history holds them.
    struct State {
        std::uint64_t scannedTo = 0;
        MaybeText ai;
        MaybeText custom;

        Found found() const { return Found{ai.get(), custom.get()}; }
    };
    // The same, going on from a state the caller keeps (none: the file is looked at as on first
    // sight) rather than one the reader keeps by path; the state to keep is handed back in it.
    std::optional<Found> titles(TranscriptBytes& file, std::optional<State>& state,
                                const Places* known = nullptr);

    // Keeps only the states of these paths; an empty set drops every state.
    void forget(const QSet<QString>& except);

    std::uint64_t firstLook() const { return m_firstLook; }
    bool boundsGrowth() const { return m_boundsGrowth; }

    // Bytes this reader has read from transcripts, for tests and benchmarks.
    std::uint64_t bytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }

    // Applies the title lines of a block of complete lines, in file order.
    static void scan(QByteArrayView block, Found& found);
    // The same, taking the places `known` gives for the parts of `block` it covers.
    static void scan(QByteArrayView block, Found& found, const Places& known);

private:
    const std::uint64_t m_firstLook;
    const bool m_boundsGrowth;
    std::mutex m_lock;
    QHash<QString, State> m_states;
    std::atomic<std::uint64_t> m_bytesRead{0};
};

} // namespace purrlot
