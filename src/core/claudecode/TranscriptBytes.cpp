#include "core/claudecode/TranscriptBytes.h"

#include <algorithm>

namespace purrlot {

namespace {

// The kept end of the thread's last transcript, handed to the next one. Reading into memory
// the processor has just written, in pages it already maps, is markedly faster than into a
// fresh allocation; over thousands of transcripts that difference is a good part of a scan's
// time.
thread_local PageBuffer spareEnd;
// A kept end larger than this is not held on to between transcripts.
constexpr std::size_t largestSpare = 4 * 1024 * 1024;

// Room for a kept end of `length` bytes: the thread's spare when it is large enough, else room
// for the largest end a reader keeping `keptEnd` keeps, so that the thread's next transcripts
// fit in it as well. Smaller than `length` when the memory cannot be had.
PageBuffer endBuffer(std::uint64_t length, std::uint64_t keptEnd)
{
    if (spareEnd.capacity() >= length)
        return std::move(spareEnd);
    return PageBuffer(
        std::size_t(std::max(length, std::min<std::uint64_t>(keptEnd, largestSpare))));
}

ForeignFile::Expected expectedEnd(std::uint64_t listedSize, std::uint64_t keptEnd,
                                  const PageBuffer& into)
{
    const std::uint64_t from = listedSize > keptEnd ? listedSize - keptEnd : 0;
    if (into.capacity() < listedSize - from)
        return {listedSize, from, nullptr, 0};
    return {listedSize, from, into.data(), into.capacity()};
}

} // namespace

TranscriptBytes::~TranscriptBytes()
{
    if (m_end.capacity() <= largestSpare && m_end.capacity() > spareEnd.capacity())
        spareEnd = std::move(m_end);
}

TranscriptBytes::TranscriptBytes(const QString& path, std::uint64_t keptEnd) : m_file(path, &m_read)
{
    start(keptEnd);
}

TranscriptBytes::TranscriptBytes(const ForeignFile::Folder& folder, QStringView relative,
                                 std::uint64_t keptEnd)
    : m_file(folder, relative, &m_read)
{
    start(keptEnd);
}

TranscriptBytes::TranscriptBytes(const ForeignFile::Folder& folder, QStringView relative,
                                 std::uint64_t keptEnd, std::uint64_t listedSize)
    : m_end(keptEnd > 0 && listedSize > 0 ? endBuffer(std::min(listedSize, keptEnd), keptEnd)
                                          : PageBuffer()),
      m_file(folder, relative, expectedEnd(listedSize, keptEnd, m_end), &m_read)
{
    start(keptEnd);
    if (m_file.readExpected())
        m_endStart = m_keptFrom;
}

void TranscriptBytes::start(std::uint64_t keptEnd)
{
    const std::uint64_t size = m_file.size();
    m_keptFrom = size > keptEnd ? size - keptEnd : 0;
    m_endStart = size;
    m_keeping = m_file.isOpen() && keptEnd > 0;
    m_keptEnd = keptEnd;
}

bool TranscriptBytes::keep(std::uint64_t offset)
{
    if (offset >= m_endStart)
        return true;
    // A buffer taken for the end a listing saw is too small when the file has grown since.
    const std::uint64_t length = size() - m_keptFrom;
    if (m_end.capacity() < length) {
        m_end = endBuffer(length, m_keptEnd);
        if (m_end.capacity() < length) {
            m_keeping = false;
            return false;
        }
    }
    if (m_wholeEnd)
        offset = m_keptFrom;
    const std::uint64_t wanted = m_endStart - offset;
    const std::optional<std::uint64_t> done =
        m_file.readInto(offset, m_end.data() + (offset - m_keptFrom), wanted);
    // The file changed under us: from here on every read goes to the file, as it would
    // have without keeping.
    if (done != wanted) {
        m_keeping = false;
        return false;
    }
    m_endStart = offset;
    return true;
}

std::optional<QByteArrayView> TranscriptBytes::readAt(std::uint64_t offset, std::uint64_t maxBytes)
{
    if (!m_file.isOpen())
        return std::nullopt;
    if (m_keeping && offset >= m_keptFrom && offset < size() && keep(offset)) {
        const std::uint64_t length = std::min(maxBytes, size() - offset);
        return QByteArrayView(m_end.data() + (offset - m_keptFrom), qsizetype(length));
    }
    const auto first = [this](std::uint64_t bytes) {
        return QByteArrayView(m_other).first(
            qsizetype(std::min(bytes, std::uint64_t(m_other.size()))));
    };
    if (m_hasOther && offset == m_otherAt) {
        const std::uint64_t held = std::uint64_t(m_other.size());
        if (maxBytes <= held || m_otherAtEnd)
            return first(maxBytes);
        // A wider window from the same place: only the bytes past those held are read.
        std::optional<QByteArray> more = m_file.readAt(offset + held, maxBytes - held);
        if (!more)
            return std::nullopt;
        m_otherAtEnd = std::uint64_t(more->size()) < maxBytes - held;
        m_other.append(*more);
        return first(maxBytes);
    }
    std::optional<QByteArray> bytes = m_file.readAt(offset, maxBytes);
    if (!bytes)
        return std::nullopt;
    m_otherAtEnd = std::uint64_t(bytes->size()) < maxBytes;
    m_other = std::move(*bytes);
    m_otherAt = offset;
    m_hasOther = true;
    return first(maxBytes);
}

} // namespace purrlot
