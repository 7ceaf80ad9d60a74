#pragma once

#include "core/base/ForeignFile.h"
#include "core/base/PageBuffer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <atomic>
#include <cstdint>
#include <optional>

namespace purrlot {

// One transcript opened once for every read a summary makes. The end of the file (up to
// `keptEnd` bytes) is kept as it is read, so the tail's windows and the title reader's look,
// which all lie there, cost one read between them; reads before it go to the file.
class TranscriptBytes {
public:
    // `keptEnd` 0 keeps nothing: every read goes to the file.
    TranscriptBytes(const QString& path, std::uint64_t keptEnd);
    // The transcript at `relative` inside a held folder.
    TranscriptBytes(const ForeignFile::Folder& folder, QStringView relative, std::uint64_t keptEnd);
    // The same for a transcript a listing has just seen at `listedSize`, for a caller that will
    // look at the whole kept end: that end is read as the file is opened, and when the file
    // still ends where it was listed, that read stands for the look at its size.
    TranscriptBytes(const ForeignFile::Folder& folder, QStringView relative, std::uint64_t keptEnd,
                    std::uint64_t listedSize);
    ~TranscriptBytes();
    TranscriptBytes(const TranscriptBytes&) = delete;
    TranscriptBytes& operator=(const TranscriptBytes&) = delete;

    bool isOpen() const { return m_file.isOpen(); }
    // The bytes read from the file so far, each once however many reads were answered from them.
    std::uint64_t bytesRead() const { return m_read.load(std::memory_order_relaxed); }
    // The size when the file was opened; every read ends there.
    std::uint64_t size() const { return m_file.size(); }

    // Up to `maxBytes` bytes from `offset`: fewer at the end of the file, empty past it,
    // nothing when the read fails. The view lasts until the next read.
    // Outside the kept end, a read from where the last one there began is answered from its
    // bytes, and reads from the file only those that lie past them.
    std::optional<QByteArrayView> readAt(std::uint64_t offset, std::uint64_t maxBytes);

    // Whether `view` lies in the part of the kept end read so far. Those bytes never change
    // while this object lives, so what one reader learnt of them holds for the next.
    bool isKept(QByteArrayView view) const
    {
        if (!m_end.data() || view.isEmpty())
            return false;
        const char* start = m_end.data() + (m_endStart - m_keptFrom);
        const char* stop = m_end.data() + (size() - m_keptFrom);
        return view.data() >= start && view.data() + view.size() <= stop;
    }

    // For a caller that will look at the whole kept end: its first read there takes all of
    // it at once, rather than one read for each window that reaches further back.
    void keepWholeEnd() { m_wholeEnd = true; }

private:
    void start(std::uint64_t keptEnd);
    bool keep(std::uint64_t offset);

    // Before the file, which counts into it from its opening on.
    std::atomic<std::uint64_t> m_read{0};
    // Before the file: a transcript opened with its listed size is read into it at once.
    PageBuffer m_end; // the kept end, filled from its back: offset m_keptFrom at 0
    ForeignFile m_file;
    std::uint64_t m_keptFrom = 0; // the lowest offset the kept end may reach
    std::uint64_t m_endStart = 0; // the kept end holds [m_endStart, size())
    bool m_keeping = false;       // false once a read of the end came up short
    bool m_wholeEnd = false;      // the first read of the end takes all of it
    std::uint64_t m_keptEnd = 0;  // the most of the end that is kept
    QByteArray m_other;           // the bytes last read outside the kept end
    std::uint64_t m_otherAt = 0;  // where they start
    bool m_otherAtEnd = false;    // they reach the end of the file
    bool m_hasOther = false;
};

} // namespace purrlot
