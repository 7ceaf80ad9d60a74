#include "core/claudecode/TranscriptBytes.h"

#include <algorithm>

namespace purrlot {

TranscriptBytes::TranscriptBytes(const QString& path, std::uint64_t keptEnd) : m_file(path)
{
    const std::uint64_t size = m_file.size();
    m_keptFrom = size > keptEnd ? size - keptEnd : 0;
    m_endStart = size;
    m_keeping = m_file.isOpen() && keptEnd > 0;
}

bool TranscriptBytes::keep(std::uint64_t offset)
{
    if (offset >= m_endStart)
        return true;
    if (m_end.isEmpty())
        m_end = QByteArray(qsizetype(size() - m_keptFrom), Qt::Uninitialized);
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
        return QByteArrayView(m_end).sliced(qsizetype(offset - m_keptFrom), qsizetype(length));
    }
    std::optional<QByteArray> bytes = m_file.readAt(offset, maxBytes);
    if (!bytes)
        return std::nullopt;
    m_other = std::move(*bytes);
    return QByteArrayView(m_other);
}

} // namespace purrlot
