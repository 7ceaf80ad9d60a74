#include "core/claudecode/TranscriptTitles.h"

#include "core/base/DisplayText.h"
#include "core/base/ForeignFile.h"
#include "core/claudecode/TranscriptLines.h"

#include <QByteArray>
#include <algorithm>
#include <vector>

namespace purrlot {

namespace {

constexpr QByteArrayView aiMarker = "\"type\":\"ai-title\"";
constexpr QByteArrayView customMarker = "\"type\":\"custom-title\"";

// Appended data is read in pieces of this size, so a large growth never sits in memory whole.
constexpr std::uint64_t chunkSize = 1024 * 1024;
// A partial line is carried into the next piece up to this length. Title lines are short;
// a longer line cannot be one and is passed over up to its line feed.
constexpr qsizetype longestCarriedLine = 1024 * 1024;

} // namespace

TranscriptTitles::TranscriptTitles(std::uint64_t firstLook, bool boundsGrowth)
    : m_firstLook(firstLook), m_boundsGrowth(boundsGrowth)
{
}

TranscriptTitles& TranscriptTitles::shared()
{
    static TranscriptTitles reader(sharedFirstLook, false);
    return reader;
}

std::optional<TranscriptTitles::Found> TranscriptTitles::titles(const QString& path)
{
    ForeignFile file(path, &m_bytesRead);
    if (!file.isOpen())
        return std::nullopt;
    const std::uint64_t size = file.size();

    std::optional<State> known;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_states.constFind(path);
        if (it != m_states.cend())
            known = *it;
    }
    Found found;
    std::uint64_t from = 0;
    if (known && known->scannedTo <= size) {
        found = known->found;
        from = known->scannedTo;
    } else {
        from = size > m_firstLook ? size - m_firstLook : 0;
    }
    if (m_boundsGrowth && size - from > m_firstLook)
        from = size - m_firstLook;

    // Bytes up to `from` are scanned; `carry` holds the partial line that starts there.
    QByteArray carry;
    bool skippingLongLine = false;
    std::uint64_t position = from;
    while (position < size) {
        const std::optional<QByteArray> piece =
            file.readAt(position, std::min(chunkSize, size - position));
        if (!piece || piece->isEmpty())
            break;
        const std::uint64_t pieceStart = position;
        position += std::uint64_t(piece->size());
        QByteArrayView rest(*piece);
        if (skippingLongLine) {
            const qsizetype lineFeed = rest.indexOf('\n');
            if (lineFeed < 0)
                continue;
            skippingLongLine = false;
            from = pieceStart + std::uint64_t(lineFeed) + 1;
            rest = rest.sliced(lineFeed + 1);
        }
        carry.append(rest.data(), rest.size());
        const qsizetype lastLineFeed = carry.lastIndexOf('\n');
        if (lastLineFeed >= 0) {
            scan(QByteArrayView(carry).first(lastLineFeed + 1), found);
            from += std::uint64_t(lastLineFeed) + 1;
            carry.remove(0, lastLineFeed + 1);
        }
        if (carry.size() > longestCarriedLine) {
            carry.clear();
            skippingLongLine = true;
        }
    }

    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_states.insert(path, State{from, found});
    }
    if (!found.ai && !found.custom)
        return std::nullopt;
    return found;
}

void TranscriptTitles::forget(const QSet<QString>& except)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (except.isEmpty()) {
        m_states.clear();
        return;
    }
    for (auto it = m_states.begin(); it != m_states.end();) {
        if (except.contains(it.key()))
            ++it;
        else
            it = m_states.erase(it);
    }
}

void TranscriptTitles::scan(QByteArrayView block, Found& found)
{
    std::vector<qsizetype> offsets;
    for (const QByteArrayView marker : {aiMarker, customMarker}) {
        for (qsizetype at = block.indexOf(marker); at >= 0;
             at = block.indexOf(marker, at + marker.size()))
            offsets.push_back(at);
    }
    std::stable_sort(offsets.begin(), offsets.end());

    qsizetype previousStart = -1;
    for (const qsizetype offset : offsets) {
        const qsizetype start = block.first(offset).lastIndexOf('\n') + 1;
        if (start == previousStart)
            continue;
        previousStart = start;
        qsizetype end = block.indexOf('\n', offset);
        if (end < 0)
            end = block.size();
        const QByteArrayView line = block.sliced(start, end - start);
        const bool isAi = line.contains(aiMarker);
        const std::optional<QJsonObject> object = TranscriptLines::parse(line);
        if (!object)
            continue;
        const QJsonValue title =
            object->value(isAi ? QLatin1String("aiTitle") : QLatin1String("customTitle"));
        if (!title.isString())
            continue;
        QString shown = DisplayText::clean(title.toString());
        if (shown.isEmpty())
            continue;
        (isAi ? found.ai : found.custom) = std::move(shown);
    }
}

} // namespace purrlot
