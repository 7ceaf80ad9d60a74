/*
 * Picks task notifications out of raw storage bytes by searching for the fixed opening of their
 * JSON, finding the matching closing brace and decoding the text between. The search runs once for
 * one-byte and once for two-byte characters, and the hits are then merged by byte position. A
 * record that is cut off, malformed or of unknown status is dropped without stopping the scan. For
 * a whole file, the bytes to search are first chosen by its kind.
 */
#include "core/claudeapp/CoworkEvent.h"

#include "core/base/IsoTimestamp.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/LevelDBLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <algorithm>

namespace purrlot {

namespace {

// How the characters of a record are stored: one byte each, or two (little-endian UTF-16).
enum class Width { one = 1, two = 2 };

QByteArray markerIn(Width width)
{
    if (width == Width::one)
        return CoworkEvent::marker.toByteArray();
    // The marker is plain ASCII, so its UTF-16LE form is each character followed by a zero byte:
    // "{" becomes 7B 00.
    QByteArray out;
    for (char c : CoworkEvent::marker) {
        out.append(c);
        out.append('\0');
    }
    return out;
}

char16_t unitAt(QByteArrayView data, qsizetype at, Width width)
{
    // The casts to uchar keep bytes from 0x80 up from being sign-extended into wrong characters.
    // In the two-byte form the caller must make sure that at + 1 is inside the data.
    if (width == Width::one)
        return char16_t(uchar(data[at]));
    return char16_t(uchar(data[at]) | (uchar(data[at + 1]) << 8));
}

// The byte position of the brace that closes the object opening at `start`, counting braces
// outside strings; nothing when it does not close within the limit or the data ends first.
std::optional<qsizetype> endOfObject(QByteArrayView data, qsizetype start, Width width)
{
    const qsizetype step = qsizetype(width);
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // The limit counts characters, not bytes, so a two-byte record may span twice as many bytes.
    // It also bounds the work spent on an opening that never closes.
    for (qsizetype offset = 0; offset <= CoworkEvent::maxObjectOffset; ++offset) {
        const qsizetype at = start + offset * step;
        if (at + step > data.size())
            return std::nullopt;
        const char16_t c = unitAt(data, at, width);
        // The character after a backslash is skipped, so an escaped quote does not end the string.
        // In {"a":"}"} the first closing brace is inside a string and ignored; the second brings
        // the depth from 1 to 0.
        if (escaped) {
            escaped = false;
        } else if (inString) {
            if (c == u'"')
                inString = false;
            else if (c == u'\\')
                escaped = true;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            if (--depth == 0)
                return at;
        }
    }
    return std::nullopt;
}

// The object's text as UTF-8 for the JSON parser. Single bytes are UTF-8 when they read as
// such, else Latin-1, which Local Storage uses for values it can keep in one byte a character.
QByteArray jsonText(QByteArrayView object, Width width)
{
    if (width == Width::two) {
        // Built unit by unit: the record may start at an odd byte.
        QString text(object.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(unitAt(object, i * 2, Width::two));
        return text.toUtf8();
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder reports errors only for what it has already decoded, so this must come before
    // hasError(). A lone E9 byte before a quote, for instance, is no valid UTF-8 and sends the
    // object to the Latin-1 reading.
    const QString decoded = utf8.decode(object);
    if (!utf8.hasError())
        return object.toByteArray();
    return QString::fromLatin1(object).toUtf8();
}

std::optional<CoworkEvent> decode(QByteArrayView object, Width width)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(jsonText(object, width), &error);
    // All four members, a readable time and a known status are required; an event is never built
    // from part of them.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject wire = document.object();
    const QJsonValue stamp = wire.value(QStringLiteral("eventTimestamp"));
    const QJsonValue properties = wire.value(QStringLiteral("properties"));
    if (!stamp.isString() || !properties.isObject())
        return std::nullopt;
    const QJsonValue sessionID = properties.toObject().value(QStringLiteral("session_id"));
    const QJsonValue rawStatus = properties.toObject().value(QStringLiteral("raw_status"));
    if (!sessionID.isString() || !rawStatus.isString())
        return std::nullopt;
    const OptionalDate at = IsoTimestamp::parse(stamp.toString());
    if (!at)
        return std::nullopt;
    const std::optional<SessionStatus> status = CoworkEvent::statusFor(rawStatus.toString());
    if (!status)
        return std::nullopt;
    return CoworkEvent{sessionID.toString(), *status, *at, rawStatus.toString()};
}

struct Found {
    qsizetype at;
    CoworkEvent event;
};

void scanForm(QByteArrayView data, Width width, std::vector<Found>& found)
{
    const QByteArray needle = markerIn(width);
    qsizetype from = 0;
    while (true) {
        const qsizetype match = data.indexOf(needle, from);
        if (match < 0)
            return;
        // After a failed record the search resumes just behind its marker, so an intact record
        // that starts within the broken one's reach is still found. After a good one it skips the
        // whole object.
        from = match + needle.size();
        const std::optional<qsizetype> close = endOfObject(data, match, width);
        if (!close)
            continue;
        // The closing position is the first byte of the brace, so the character width is added.
        // With a match at 10 and the brace at 110, the length is 101 in one-byte form and 102 in
        // two-byte form.
        const qsizetype length = *close + qsizetype(width) - match;
        if (std::optional<CoworkEvent> event = decode(data.sliced(match, length), width)) {
            found.push_back({match, std::move(*event)});
            from = match + length;
        }
    }
}

} // namespace

std::vector<CoworkEvent> CoworkEvent::scan(QByteArrayView data)
{
    std::vector<Found> found;
    scanForm(data, Width::one, found);
    scanForm(data, Width::two, found);
    // The two passes each ran over the whole data, so their hits are put back into stored order
    // here.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.at < b.at; });
    std::vector<CoworkEvent> events;
    events.reserve(found.size());
    for (Found& f : found)
        events.push_back(std::move(f.event));
    return events;
}

std::vector<CoworkEvent> CoworkEvent::scanFile(const QString& fileName, const QByteArray& bytes)
{
    if (fileName.endsWith(QStringLiteral(".log"))) {
        // Values are joined without a separator. A two-byte record may then begin at an odd
        // position, which the scan allows for by reading byte by byte.
        QByteArray values;
        for (const QByteArray& value : LevelDBLog::values(bytes))
            values.append(value);
        return scan(values);
    }
    const ClaudeAppCache::Unpacked unpacked = ClaudeAppCache::unpack(fileName, bytes);
    return scan(unpacked.format == ClaudeAppCache::Format::table ? unpacked.data : bytes);
}

std::optional<SessionStatus> CoworkEvent::statusFor(const QString& rawStatus)
{
    if (rawStatus == u"requires_action" || rawStatus == u"idle" || rawStatus == u"completed")
        return SessionStatus::idle;
    if (rawStatus == u"running")
        return SessionStatus::busy;
    // An unknown word yields nothing, and so drops its event, unlike the catalogue's status(),
    // which falls back to idle.
    return std::nullopt;
}

} // namespace purrlot
