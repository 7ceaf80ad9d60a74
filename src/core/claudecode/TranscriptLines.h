#pragma once

#include "core/base/Date.h"
#include "core/base/DisplayText.h"
#include "core/claudecode/TranscriptLine.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>
#include <optional>
#include <utility>

// Taking fields out of Claude Code transcript lines (one JSON object per line), and cleaning
// the tag blocks Claude Code wraps around a prompt. Stateless; safe on any thread.
namespace purrlot::TranscriptLines {

// Bytes that mark a turn a scheduled task started, for a line too cut to parse.
inline constexpr QByteArrayView scheduledMarker = "\"subkind\":\"scheduled-trigger\"";

// A prompt keeps at most this many user-perceived characters, the cap of every shown text.
inline constexpr int promptLimit = DisplayText::maxGraphemes;

// The value of the top-level "type" member in its compact form ("type":"...), found by one
// pass over the bytes without parsing; nothing when it is not written that way.
std::optional<QString> quickType(QByteArrayView line);

// What quickType says, from the first `limit` bytes when they settle it: `settled` is false
// when the answer lies further on. `type` is the value's bytes, as quickType takes them.
struct QuickType {
    bool settled = false;
    std::optional<QByteArrayView> type;
};
QuickType quickTypeWithin(QByteArrayView line, qsizetype limit);

// The line types that are turns of the conversation: "user", "assistant" and "system".
inline bool isConversationType(QStringView type)
{
    return type == u"user" || type == u"assistant" || type == u"system";
}

// The line's top-level JSON object.
std::optional<QJsonObject> parse(QByteArrayView line);

// Adds the line's "cwd" to the folders when new; sets branch and entry point while absent.
void note(const QJsonObject& line, QStringList& folders, std::optional<QString>& branch,
          std::optional<QString>& entrypoint);
void note(const TranscriptLine& line, QStringList& folders, std::optional<QString>& branch,
          std::optional<QString>& entrypoint);

// A timestamp string as a date; any other value gives nothing.
OptionalDate timestamp(const QJsonValue& value);

struct StringValue {
    QStringView value;
    qsizetype end = 0; // just after the closing quote, or the end of the text
};
// The string value after the earliest occurrence of any pattern (each ending with the value's
// opening quote) from `from` on; a value without its closing quote runs to the end.
std::optional<StringValue> firstStringValue(const QStringList& patterns, QStringView text,
                                            qsizetype from);

// Where `needle` first lies in `bytes` from `from` on, or -1, found by a look at many places at
// once, which passes over a long line many times faster than a general search.
qsizetype find(QByteArrayView bytes, QByteArrayView needle, qsizetype from = 0);

// The same over UTF-8 bytes: a line's raw text, read without decoding all of it. Patterns
// are ASCII, so they and the value's quotes lie where they would in the decoded text.
struct ByteStringValue {
    QByteArrayView value;
    qsizetype end = 0;
};
std::optional<ByteStringValue> firstStringValue(std::initializer_list<QByteArrayView> patterns,
                                                QByteArrayView text, qsizetype from);

// Where the value of the earliest pattern starts (as firstStringValue finds it), and the
// position just after that value: after its closing quote, or the end of the text.
std::optional<qsizetype> firstValueStart(std::initializer_list<QByteArrayView> patterns,
                                         QByteArrayView text, qsizetype from);
qsizetype afterValue(QByteArrayView text, qsizetype start);

// The unescaped string value of `"key":"` in a text; an empty value counts as none.
std::optional<QString> value(QStringView key, QStringView text);
std::optional<QString> value(QByteArrayView key, QByteArrayView text);

// Decodes JSON backslash sequences leniently: what cannot be decoded ends the text.
QString unescape(QStringView slice);

// The cleaned prompt of a user line's "message" member.
std::optional<QString> prompt(const QJsonValue& message);
// The same from a line's "message" member; a message whose content is plain text is read
// without building the message.
std::optional<QString> prompt(const TranscriptLine& line);

// The cleaned prompt of the string value whose bytes begin `rest` and run to its closing
// quote or the end of `rest`: what cleanPrompt(unescape(QString::fromUtf8(value))) gives, with
// only as much of the value decoded as the prompt needs.
std::optional<QString> promptOfValue(QByteArrayView rest);

// What the user typed, without the tag blocks in front of it, cleaned for display with its
// lines kept; nothing when only tags remain or the text is a block the tool added itself.
std::optional<QString> cleanPrompt(QStringView text);

bool isScheduledTrigger(const QJsonObject& line);
bool isScheduledTrigger(const TranscriptLine& line);

// True for a user-perceived character that counts as a letter or a number.
bool isLetterOrNumber(QStringView grapheme);

} // namespace purrlot::TranscriptLines
