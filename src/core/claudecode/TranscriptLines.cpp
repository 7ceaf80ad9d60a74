#include "core/claudecode/TranscriptLines.h"

#include "core/base/DisplayText.h"
#include "core/base/IsoTimestamp.h"
#include "core/base/VectorWidth.h"
#include "core/claudecode/StringBodyScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTextBoundaryFinder>
#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace purrlot::TranscriptLines {

namespace {

bool isSpace(QChar c)
{
    return c.isSpace();
}

QStringView trimmed(QStringView text)
{
    return text.trimmed();
}

// Where the grapheme that starts at `from` ends.
qsizetype nextGrapheme(QTextBoundaryFinder& finder, qsizetype from)
{
    finder.setPosition(from);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? from : next;
}

bool isAsciiNameChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'-';
}

// The run of tag-name characters (letters, numbers, "_", "-") from `from`.
qsizetype tagNameEnd(QStringView text, qsizetype from)
{
    // A grapheme boundary always precedes an ASCII character that cannot be in a name (only
    // a non-letter prepend mark could join it), so the run never crosses one: look only up
    // to it instead of segmenting the whole text.
    qsizetype cut = from;
    while (cut < text.size() &&
           (text[cut].unicode() >= 0x80 || isAsciiNameChar(text[cut].unicode())))
        ++cut;
    const QStringView candidate = text.first(cut);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, candidate.data(), candidate.size());
    qsizetype end = from;
    while (end < candidate.size()) {
        const qsizetype next = nextGrapheme(finder, end);
        if (next <= end)
            break;
        const QStringView grapheme = candidate.sliced(end, next - end);
        const bool nameChar = grapheme == u"_" || grapheme == u"-" || isLetterOrNumber(grapheme);
        if (!nameChar)
            break;
        end = next;
    }
    return end;
}

constexpr QStringView rejectingPrefixes[] = {
    u"system-reminder",         u"ide_", u"command-", u"local-command-",
    u"user-prompt-submit-hook", u"bash-"};

// A string member; nothing when absent or of another type.
std::optional<QString> stringOf(const QJsonObject& line, QLatin1StringView key)
{
    const QJsonValue value = line.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The same, decoded straight from the line's bytes.
std::optional<QString> stringOf(const TranscriptLine& line, QLatin1StringView key)
{
    return line.string(key);
}

template <typename Line> void noteFolder(const Line& line, QStringList& folders)
{
    if (const std::optional<QString> folder = stringOf(line, QLatin1StringView("cwd"))) {
        if (!trimmed(*folder).isEmpty() && !folders.contains(*folder))
            folders.append(*folder);
    }
}

template <typename Line>
void noteOnce(const Line& line, std::optional<QString>& branch, std::optional<QString>& entrypoint)
{
    const auto setOnce = [&line](const char* key, std::optional<QString>& target, bool shown) {
        if (target)
            return;
        const std::optional<QString> value = stringOf(line, QLatin1StringView(key));
        if (!value)
            return;
        const QString text = shown ? DisplayText::clean(*value) : *value;
        if (!trimmed(text).isEmpty())
            target = text;
    };
    setOnce("gitBranch", branch, true);
    setOnce("entrypoint", entrypoint, false);
}

template <typename Line>
void noteFrom(const Line& line, QStringList& folders, std::optional<QString>& branch,
              std::optional<QString>& entrypoint)
{
    noteFolder(line, folders);
    noteOnce(line, branch, entrypoint);
}

template <typename Line> bool scheduledFrom(const Line& line)
{
    const QJsonValue origin = line.value(QLatin1String("origin"));
    return origin.isObject() && origin.toObject().value(QLatin1String("subkind")) ==
                                    QJsonValue(QStringLiteral("scheduled-trigger"));
}

} // namespace

void note(const QJsonObject& line, QStringList& folders, std::optional<QString>& branch,
          std::optional<QString>& entrypoint)
{
    noteFrom(line, folders, branch, entrypoint);
}

void note(const TranscriptLine& line, QStringList& folders, std::optional<QString>& branch,
          std::optional<QString>& entrypoint)
{
    // Nearly every line names the folder the last one did: matched by its bytes, it is not
    // decoded again.
    const std::optional<QByteArrayView> raw = line.plainString(QLatin1StringView("cwd"));
    const bool known = raw && std::any_of(folders.cbegin(), folders.cend(), [&](const QString& f) {
                           return QAnyStringView::equal(QUtf8StringView(*raw), f);
                       });
    if (!known)
        noteFolder(line, folders);
    noteOnce(line, branch, entrypoint);
}

bool isLetterOrNumber(QStringView grapheme)
{
    if (grapheme.isEmpty())
        return false;
    const char32_t first = grapheme.toUcs4().value(0);
    return QChar::isLetter(first) || QChar::isNumber(first);
}

std::optional<QString> quickType(QByteArrayView line)
{
    const std::optional<QByteArrayView> type = quickTypeWithin(line, line.size()).type;
    if (!type)
        return std::nullopt;
    return QString::fromUtf8(*type);
}

QuickType quickTypeWithin(QByteArrayView line, qsizetype limit)
{
    static constexpr QByteArrayView key = "\"type\":\"";
    int depth = 0;
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (i >= limit)
            return {};
        const char c = line[i];
        switch (c) {
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            --depth;
            break;
        case '"':
            if (depth == 1 && line.sliced(i).startsWith(key)) {
                const qsizetype start = i + key.size();
                const qsizetype end = line.indexOf('"', start);
                if (end < 0)
                    return {true, std::nullopt};
                return {true, line.sliced(start, end - start)};
            }
            // The string's body: a backslash escapes the next byte, a quote ends it. Only the
            // bytes within the limit are looked at: a string that runs past it leaves the
            // answer open.
            i = StringBodyScan::closingQuote(line.first(std::min(size, limit)), i + 1);
            break;
        default:
            break;
        }
    }
    return {true, std::nullopt};
}

std::optional<QJsonObject> parse(QByteArrayView line)
{
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

OptionalDate timestamp(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return IsoTimestamp::parse(value.toString());
}

namespace {

qsizetype findPlain(QByteArrayView bytes, QByteArrayView needle, qsizetype from)
{
    const void* found = ::memmem(bytes.data() + from, std::size_t(bytes.size() - from),
                                 needle.data(), std::size_t(needle.size()));
    return found ? qsizetype(static_cast<const char*>(found) - bytes.data()) : -1;
}

#if defined(__x86_64__)
// 32 places at a time: only where the needle's first and last bytes both lie is the rest
// compared. The needles sought are JSON members and markers, whose two ends seldom meet at
// their distance in prose, so the pass seldom stops; the C library's search stops at every
// place its shorter look matches.
__attribute__((target("avx2"))) qsizetype findWide(QByteArrayView bytes, QByteArrayView needle,
                                                   qsizetype from)
{
    const char* data = bytes.data();
    const qsizetype last = needle.size() - 1;
    const __m256i first = _mm256_set1_epi8(needle.front());
    const __m256i end = _mm256_set1_epi8(needle.back());
    qsizetype at = from;
    for (; at + last + 32 <= bytes.size(); at += 32) {
        const __m256i starts =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at)), first);
        const __m256i ends = _mm256_cmpeq_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + last)), end);
        for (auto both = std::uint32_t(_mm256_movemask_epi8(_mm256_and_si256(starts, ends)));
             both != 0; both &= both - 1) {
            const qsizetype place = at + std::countr_zero(both);
            if (std::memcmp(data + place + 1, needle.data() + 1, std::size_t(last - 1)) == 0)
                return place;
        }
    }
    return findPlain(bytes, needle, at);
}
#endif

} // namespace

qsizetype find(QByteArrayView bytes, QByteArrayView needle, qsizetype from)
{
    if (from < 0 || from > bytes.size())
        return -1;
#if defined(__x86_64__)
    if (needle.size() >= 2 && VectorWidths::current() >= VectorWidth::avx2)
        return findWide(bytes, needle, from);
#endif
    return findPlain(bytes, needle, from);
}

namespace {

qsizetype indexIn(QStringView text, const QString& pattern, qsizetype from)
{
    return text.indexOf(pattern, from);
}

qsizetype indexIn(QByteArrayView bytes, QByteArrayView pattern, qsizetype from)
{
    return find(bytes, pattern, from);
}

// Where the earliest pattern's value starts. The text is looked through a stretch at a
// time, so that a pattern it lacks is not sought through all of it when another lies near
// the start; within a stretch a pattern later in the list counts only when it starts before
// the best found so far (an earlier one wins a tie).
template <typename View, typename Patterns>
std::optional<qsizetype> valueStartAt(const Patterns& patterns, View text, qsizetype from)
{
    constexpr qsizetype stretch = 4096;
    for (qsizetype low = from; low < text.size(); low += stretch) {
        qsizetype best = -1;
        qsizetype bestLength = 0;
        for (const auto& pattern : patterns) {
            // Only an occurrence that starts before `limit` counts.
            const qsizetype limit = best < 0 ? std::min(text.size(), low + stretch) : best;
            const View within = text.first(std::min(text.size(), limit + pattern.size() - 1));
            const qsizetype at = indexIn(within, pattern, low);
            if (at >= 0 && at < limit) {
                best = at;
                bestLength = pattern.size();
            }
        }
        if (best >= 0)
            return best + bestLength;
    }
    return std::nullopt;
}

// Where the value starting at `start` ends: its closing quote, or the end of the text. A
// backslash passes over the unit after it, which is the same in bytes as in UTF-16: an
// escaped character that is not ASCII is never a quote or a backslash in either.
qsizetype valueEnd(QStringView text, qsizetype start)
{
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == u'"')
            return i;
    }
    return text.size();
}

qsizetype valueEnd(QByteArrayView text, qsizetype start)
{
    return StringBodyScan::closingQuote(text, start);
}

// The earliest pattern's value: where it starts and where its closing quote lies (or the end).
template <typename View, typename Patterns>
std::optional<std::pair<qsizetype, qsizetype>> stringValueAt(const Patterns& patterns, View text,
                                                             qsizetype from)
{
    const std::optional<qsizetype> start = valueStartAt(patterns, text, from);
    if (!start)
        return std::nullopt;
    return std::pair{*start, valueEnd(text, *start)};
}

std::optional<QString> nonEmpty(QString text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<StringValue> firstStringValue(const QStringList& patterns, QStringView text,
                                            qsizetype from)
{
    const auto found = stringValueAt(patterns, text, from);
    if (!found)
        return std::nullopt;
    const auto [start, end] = *found;
    return StringValue{text.sliced(start, end - start), std::min(end + 1, text.size())};
}

std::optional<qsizetype> firstValueStart(std::initializer_list<QByteArrayView> patterns,
                                         QByteArrayView text, qsizetype from)
{
    return valueStartAt(patterns, text, from);
}

qsizetype afterValue(QByteArrayView text, qsizetype start)
{
    return std::min(valueEnd(text, start) + 1, text.size());
}

std::optional<ByteStringValue> firstStringValue(std::initializer_list<QByteArrayView> patterns,
                                                QByteArrayView text, qsizetype from)
{
    const auto found = stringValueAt(patterns, text, from);
    if (!found)
        return std::nullopt;
    const auto [start, end] = *found;
    return ByteStringValue{text.sliced(start, end - start), std::min(end + 1, text.size())};
}

std::optional<QString> value(QStringView key, QStringView text)
{
    const QString pattern = u'"' + key.toString() + QStringLiteral("\":\"");
    const std::optional<StringValue> found = firstStringValue({pattern}, text, 0);
    if (!found)
        return std::nullopt;
    return nonEmpty(unescape(found->value));
}

std::optional<QString> value(QByteArrayView key, QByteArrayView text)
{
    // The keys asked for are short names: their pattern is put together on the stack.
    QVarLengthArray<char, 32> pattern;
    pattern.append('"');
    pattern.append(key.data(), key.size());
    pattern.append("\":\"", 3);
    const std::optional<ByteStringValue> found =
        firstStringValue({QByteArrayView(pattern.data(), pattern.size())}, text, 0);
    if (!found)
        return std::nullopt;
    return nonEmpty(unescape(QString::fromUtf8(found->value)));
}

QString unescape(QStringView slice)
{
    // Never longer than the slice: written straight into its room, and cut to what was
    // written wherever the reading stops.
    QString out(slice.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* to = begin;
    const auto written = [&out, begin, &to] {
        out.truncate(to - begin);
        return std::move(out);
    };
    for (qsizetype i = 0; i < slice.size(); ++i) {
        const char16_t c = slice[i].unicode();
        if (c != u'\\') {
            *to++ = c;
            continue;
        }
        if (++i >= slice.size())
            break; // a backslash at the very end
        const char16_t e = slice[i].unicode();
        switch (e) {
        case u'n':
            *to++ = u'\n';
            break;
        case u't':
            *to++ = u'\t';
            break;
        case u'r':
            *to++ = u'\r';
            break;
        case u'b':
        case u'f':
            *to++ = u' ';
            break;
        case u'u': {
            if (slice.size() - (i + 1) < 4)
                return written();
            bool ok = false;
            const uint code = slice.sliced(i + 1, 4).toUInt(&ok, 16);
            // toUInt accepts signs and spaces; four hex digits are required here.
            for (qsizetype k = i + 1; k < i + 5 && ok; ++k)
                ok = QStringView(u"0123456789abcdefABCDEF").contains(slice[k]);
            if (!ok)
                return written();
            if (code < 0xD800 || code > 0xDFFF)
                *to++ = char16_t(code);
            i += 4;
            break;
        }
        default:
            *to++ = e;
            break;
        }
    }
    return written();
}

namespace {

// The prompt of a text or, when `whole` is false, of a start of it; not `sure` when the start
// does not tell (a tag block that may close past it, or too few characters kept).
struct PromptAnswer {
    bool sure = true;
    std::optional<QString> prompt;
};

PromptAnswer promptOf(QStringView input, bool whole)
{
    const PromptAnswer unsure{false, std::nullopt};
    QString owned; // holds the text once a scheduled-task block has been unwrapped
    QStringView text = input;
    for (;;) {
        qsizetype start = 0;
        while (start < text.size() && isSpace(text[start]))
            ++start;
        text = text.sliced(start);
        if (text.isEmpty() && !whole)
            return unsure;
        if (text.isEmpty() || text[0] != u'<')
            break;
        const qsizetype nameEnd = tagNameEnd(text, 1);
        if (nameEnd >= text.size() && !whole)
            return unsure;
        if (nameEnd == 1 || nameEnd >= text.size())
            break;
        const QStringView name = text.sliced(1, nameEnd - 1);
        const QString closing = QStringLiteral("</") + name.toString() + u'>';
        const qsizetype close = text.indexOf(closing);
        if (close < 0 && !whole)
            return unsure;

        if (name == u"scheduled-task") {
            const qsizetype open = text.indexOf(u'>', nameEnd);
            if (open >= 0) {
                QString next;
                if (close < 0) {
                    next = text.sliced(open + 1).toString();
                } else {
                    // An opening tag without its own ">" borrows the closing tag's; the
                    // block then holds nothing.
                    if (close > open)
                        next = text.sliced(open + 1, close - open - 1).toString();
                    next += text.sliced(close + closing.size());
                }
                owned = std::move(next);
                text = owned;
                continue;
            }
        }
        if (close >= 0) {
            text = text.sliced(close + closing.size());
            continue;
        }
        for (QStringView prefix : rejectingPrefixes) {
            if (name.startsWith(prefix))
                return {};
        }
        break;
    }
    // The text starts with no space here. A start is not trimmed at its end: the spaces it
    // keeps past the whole text's last character are trimmed from the kept text below.
    std::optional<QString> shown =
        whole ? DisplayText::clean(trimmed(text), DisplayText::Breaks::toLineFeed)
              : DisplayText::cleanStart(text, DisplayText::Breaks::toLineFeed);
    if (!shown)
        return unsure;
    QStringView result = trimmed(*shown);
    if (result.isEmpty())
        return {};
    return {true, result.toString()};
}

// Prompts run to many KB, of which DisplayText::maxGraphemes characters are kept: a prompt
// is decoded from a start this long, then from one eight times as long, and so on, until a
// start tells or the whole is read.
constexpr qsizetype firstPromptStart = 512;

// The prompt of a text read through starts of growing length: `first` holds at most
// firstPromptStart bytes of it, `startOf(bytes)` any longer start.
template <typename StartOf>
std::optional<QString> promptFromStarts(TranscriptLine::Start first, StartOf startOf)
{
    TranscriptLine::Start start = std::move(first);
    for (qsizetype bytes = firstPromptStart;;) {
        // A whole text always tells.
        if (PromptAnswer answer = promptOf(start.text, start.whole); answer.sure)
            return std::move(answer.prompt);
        bytes *= 8;
        start = startOf(bytes);
    }
}

// Where a start of a value's bytes may end, at or before `cut`, so that the text it gives is
// a start of the whole value's: not before a character's continuation byte, as the decoder
// turns a character cut short into replacement characters. (An escape cut short only ends
// the unescaped text early, which leaves it a start of the whole value's text.) 0 when there
// is no such place.
qsizetype valueCut(QByteArrayView bytes, qsizetype cut)
{
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// At most `bytes` of the value whose bytes begin `rest`, decoded as the whole value is.
TranscriptLine::Start valueStart(QByteArrayView rest, qsizetype bytes)
{
    const QByteArrayView look = rest.first(std::min(rest.size(), bytes));
    const qsizetype quote = StringBodyScan::closingQuote(look, 0);
    if (quote < look.size() || look.size() == rest.size())
        return {unescape(QString::fromUtf8(look.first(quote))), true};
    // The value runs on past the look: `rest` holds the byte after it.
    return {unescape(QString::fromUtf8(look.first(valueCut(rest, look.size())))), false};
}

} // namespace

std::optional<QString> promptOfValue(QByteArrayView rest)
{
    return promptFromStarts(valueStart(rest, firstPromptStart),
                            [rest](qsizetype bytes) { return valueStart(rest, bytes); });
}

std::optional<QString> prompt(const TranscriptLine& line)
{
    if (line.objectBytes(QLatin1StringView("message"))) {
        TranscriptLine message;
        if (line.readObject(QLatin1StringView("message"), message)) {
            const QLatin1StringView content("content");
            if (std::optional<TranscriptLine::Start> start =
                    message.stringStart(content, firstPromptStart)) {
                return promptFromStarts(*std::move(start), [&](qsizetype bytes) {
                    return *message.stringStart(content, bytes);
                });
            }
        }
    }
    return prompt(line.value(QLatin1StringView("message")));
}

std::optional<QString> prompt(const QJsonValue& message)
{
    QJsonValue content = message;
    if (message.isObject() && message.toObject().contains(QLatin1String("content")))
        content = message.toObject().value(QLatin1String("content"));
    if (content.isString())
        return cleanPrompt(content.toString());
    if (!content.isArray())
        return std::nullopt;
    for (const QJsonValue& part : content.toArray()) {
        if (!part.isObject())
            continue;
        const QJsonObject object = part.toObject();
        const QJsonValue text = object.value(QLatin1String("text"));
        if (object.value(QLatin1String("type")) != QJsonValue(QStringLiteral("text")) ||
            !text.isString())
            continue;
        if (std::optional<QString> cleaned = cleanPrompt(text.toString()))
            return cleaned;
    }
    return std::nullopt;
}

std::optional<QString> cleanPrompt(QStringView input)
{
    return promptOf(input, true).prompt;
}

bool isScheduledTrigger(const QJsonObject& line)
{
    return scheduledFrom(line);
}

bool isScheduledTrigger(const TranscriptLine& line)
{
    return scheduledFrom(line);
}

} // namespace purrlot::TranscriptLines
