/*
 * Finds when a transcript's conversation last moved without reading the whole file if it can be
 * avoided. lastActivity answers from the cache while the file's stamp is unchanged; otherwise read
 * tries ever larger pieces of the file's end, and lastTimestamp walks each piece backwards, line
 * by line, to the last conversation line with a usable time.
 */
#include "core/claudecode/TranscriptActivity.h"

#include "core/claudecode/TranscriptLines.h"

#include <QByteArray>
#include <QString>

namespace purrlot {

namespace {

std::optional<QJsonObject> parseLenient(QByteArrayView line)
{
    // The line is tried as it stands first, so the copy made for the repair is paid for only by
    // lines that fail and are not valid UTF-8.
    if (std::optional<QJsonObject> object = TranscriptLines::parse(line))
        return object;
    // Bytes that are not UTF-8 count as replacement characters, not as a broken line.
    if (!line.isValidUtf8())
        return TranscriptLines::parse(QString::fromUtf8(line).toUtf8());
    return std::nullopt;
}

} // namespace

TranscriptActivity& TranscriptActivity::shared()
{
    static TranscriptActivity cache;
    return cache;
}

OptionalDate TranscriptActivity::lastActivity(const QString& path)
{
    const std::optional<ForeignFile::Stamp> stamp = ForeignFile::stamp(path);
    if (!stamp)
        return std::nullopt;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_known.constFind(path);
        if (it != m_known.cend() && it->stamp == *stamp)
            return it->at;
    }
    const OptionalDate at = read(path);
    std::lock_guard<std::mutex> guard(m_lock);
    // A result of nothing is cached too, under the stamp taken before the read.
    m_known.insert(path, Entry{*stamp, at});
    return at;
}

OptionalDate TranscriptActivity::read(const QString& path)
{
    ForeignFile file(path, &m_bytesRead);
    if (!file.isOpen())
        return std::nullopt;
    const std::uint64_t length = file.size();
    for (const std::uint64_t window : tailWindows) {
        // For a file of 100000 bytes the first window starts at 83616; the second is larger than
        // the file, so it starts at 0 and is the last one tried.
        const std::uint64_t start = length > window ? length - window : 0;
        // Bounded by the window: lines appended since the size was taken change the stamp,
        // so they are read on the next call.
        const std::optional<QByteArray> bytes = file.readAt(start, window);
        if (!bytes || bytes->isEmpty())
            return std::nullopt;
        if (const OptionalDate at = lastTimestamp(*bytes))
            return at;
        if (window >= length)
            return std::nullopt;
    }
    return std::nullopt;
}

OptionalDate TranscriptActivity::lastTimestamp(QByteArrayView tail)
{
    qsizetype end = tail.size();
    while (end > 0) {
        const qsizetype lineFeed = tail.first(end).lastIndexOf('\n');
        const QByteArrayView line = tail.sliced(lineFeed + 1, end - lineFeed - 1);
        // The next round ends just before this line feed. For "a\nb\n" the lines come out as an
        // empty one, "b", then "a".
        end = lineFeed < 0 ? 0 : lineFeed;
        if (line.isEmpty())
            continue;
        // Lines of other types written the compact way are passed over without a parse.
        if (const std::optional<QString> type = TranscriptLines::quickType(line);
            type && !TranscriptLines::isConversationType(*type))
            continue;
        const std::optional<QJsonObject> object = parseLenient(line);
        if (!object)
            continue;
        const QJsonValue type = object->value(QLatin1String("type"));
        // Checked again on the parsed object, because a line whose type quickType could not tell
        // also gets this far.
        if (!type.isString() || !TranscriptLines::isConversationType(type.toString()))
            continue;
        // A conversation line without a usable timestamp does not end the search; the one before
        // it may answer.
        if (const OptionalDate at =
                TranscriptLines::timestamp(object->value(QLatin1String("timestamp"))))
            return at;
    }
    return std::nullopt;
}

} // namespace purrlot
