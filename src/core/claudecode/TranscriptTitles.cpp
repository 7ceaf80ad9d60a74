#include "core/claudecode/TranscriptTitles.h"

#include "core/base/DisplayText.h"
#include "core/claudecode/MarkerScan.h"
#include "core/claudecode/TranscriptBytes.h"
#include "core/claudecode/TranscriptLine.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace purrlot {

namespace {

constexpr QByteArrayView aiMarker = "\"type\":\"ai-title\"";
constexpr QByteArrayView customMarker = "\"type\":\"custom-title\"";

// Appended data is read in pieces of this size, so a large growth never sits in memory whole.
constexpr std::uint64_t chunkSize = 1024 * 1024;
// A partial line is carried into the next piece up to this length. Title lines are short;
// a longer line cannot be one and is passed over up to its line feed.
constexpr qsizetype longestCarriedLine = 1024 * 1024;

// Both markers end in the same seven bytes, with a dash and a quote six apart: look for that
// pair and check the rest only there.
constexpr QByteArrayView sharedEnd = "-title\"";
constexpr qsizetype aiDash = 10;     // where the dash lies in the ai-title marker
constexpr qsizetype customDash = 14; // and in the custom-title marker

// Calls `check` with every dash of `block` from `from` to before `to` that has a quote six
// places on, in ascending order.
template <typename Check>
void forEachPair(QByteArrayView block, qsizetype from, qsizetype to, Check& check)
{
    // A pair whose dash lies at `to` or beyond is not looked at.
    const qsizetype size = std::min(block.size(), to + 6);
    MarkerScan::firstPlace(MarkerScan::titleEnds, block.first(size), from, [&check](qsizetype at) {
        check(at);
        return false;
    });
}

// Dashes from `from` to before `to` whose places another reader found: `places` of them.
struct Known {
    qsizetype from;
    qsizetype to;
    const char* const* places;
    qsizetype count;
};

// Calls `found` with the offset of every marker of either kind, in ascending order. Where
// `known` covers a part of the block, its places stand for a look over that part.
template <typename Found>
void forEachMarker(QByteArrayView block, Found found, const QVarLengthArray<Known, 4>& known)
{
    const char* bytes = block.data();
    const qsizetype size = block.size();
    const auto check = [&](qsizetype dash) {
        if (size - dash < sharedEnd.size() ||
            std::memcmp(bytes + dash, sharedEnd.data(), std::size_t(sharedEnd.size())) != 0)
            return;
        if (dash >= aiDash && block.sliced(dash - aiDash).startsWith(aiMarker))
            found(dash - aiDash);
        else if (dash >= customDash && block.sliced(dash - customDash).startsWith(customMarker))
            found(dash - customDash);
    };
    qsizetype at = 0;
    for (const Known& part : known) {
        forEachPair(block, at, part.from, check);
        for (qsizetype k = 0; k < part.count; ++k)
            check(part.places[k] - bytes);
        at = part.to;
    }
    forEachPair(block, at, size, check);
}

// The parts of `block` that `places` covers, in ascending order and apart.
QVarLengthArray<Known, 4> knownParts(QByteArrayView block, const TranscriptTitles::Places& places)
{
    QVarLengthArray<Known, 4> parts;
    for (const TranscriptTitles::Places::Range& range : places.ranges) {
        // A marker's end that reaches past the range was not looked for there.
        if (range.from < block.data() || range.to > block.data() + block.size() ||
            range.to - range.from < sharedEnd.size())
            continue;
        parts.append(Known{range.from - block.data(),
                           range.to - block.data() - (sharedEnd.size() - 1),
                           places.places.data() + range.first, range.count});
    }
    std::sort(parts.begin(), parts.end(),
              [](const Known& a, const Known& b) { return a.from < b.from; });
    // Parts that overlap an earlier one are left to the look over the bytes.
    QVarLengthArray<Known, 4> apart;
    for (const Known& part : parts) {
        if (apart.isEmpty() || part.from >= apart.last().to)
            apart.append(part);
    }
    return apart;
}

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
    TranscriptBytes file(path, 0);
    return titles(path, file);
}

std::optional<TranscriptTitles::Found>
TranscriptTitles::titles(const QString& path, TranscriptBytes& file, const Places* known)
{
    if (!file.isOpen())
        return std::nullopt;
    std::optional<State> state;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_states.constFind(path);
        if (it != m_states.cend())
            state = *it;
    }
    std::optional<Found> found = titles(file, state, known);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_states.insert(path, *std::move(state));
    }
    return found;
}

std::optional<TranscriptTitles::Found>
TranscriptTitles::titles(TranscriptBytes& file, std::optional<State>& state, const Places* known)
{
    if (!file.isOpen())
        return std::nullopt;
    const std::uint64_t size = file.size();

    Found found;
    std::uint64_t from = 0;
    if (state && state->scannedTo <= size) {
        found = state->found();
        from = state->scannedTo;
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
        const std::optional<QByteArrayView> piece =
            file.readAt(position, std::min(chunkSize, size - position));
        if (!piece || piece->isEmpty())
            break;
        m_bytesRead.fetch_add(std::uint64_t(piece->size()), std::memory_order_relaxed);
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
        // Lines are scanned where they were read; only a line that spans two pieces is
        // put together in `carry`.
        qsizetype lastLineFeed = rest.lastIndexOf('\n');
        if (lastLineFeed < 0) {
            carry.append(rest.data(), rest.size());
        } else {
            if (!carry.isEmpty()) {
                const qsizetype firstLineFeed = rest.indexOf('\n');
                carry.append(rest.data(), firstLineFeed + 1);
                scan(carry, found);
                from += std::uint64_t(carry.size());
                carry.clear();
                rest = rest.sliced(firstLineFeed + 1);
                lastLineFeed -= firstLineFeed + 1;
            }
            const QByteArrayView block = rest.first(lastLineFeed + 1);
            if (known && file.isKept(block))
                scan(block, found, *known);
            else
                scan(block, found);
            from += std::uint64_t(lastLineFeed) + 1;
            const QByteArrayView partial = rest.sliced(lastLineFeed + 1);
            carry.append(partial.data(), partial.size());
        }
        if (carry.size() > longestCarriedLine) {
            carry.clear();
            skippingLongLine = true;
        }
    }

    state = State{from, found.ai, found.custom};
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
    scan(block, found, Places());
}

void TranscriptTitles::scan(QByteArrayView block, Found& found, const Places& known)
{
    TranscriptLine parsed;
    qsizetype previousStart = -1;
    forEachMarker(
        block,
        [&](qsizetype offset) {
            const qsizetype start = block.first(offset).lastIndexOf('\n') + 1;
            if (start == previousStart)
                return;
            previousStart = start;
            qsizetype end = block.indexOf('\n', offset);
            if (end < 0)
                end = block.size();
            const QByteArrayView line = block.sliced(start, end - start);
            const bool isAi = line.contains(aiMarker);
            if (!parsed.read(line))
                return;
            const std::optional<QString> title = parsed.string(
                isAi ? QLatin1StringView("aiTitle") : QLatin1StringView("customTitle"));
            if (!title)
                return;
            QString shown = DisplayText::clean(*title);
            if (shown.isEmpty())
                return;
            (isAi ? found.ai : found.custom) = std::move(shown);
        },
        knownParts(block, known));
}

} // namespace purrlot
