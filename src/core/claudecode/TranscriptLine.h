#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QVarLengthArray>
#include <cstdint>
#include <optional>

namespace purrlot {

// One transcript line (a JSON object) read for a few of its top-level members. A single pass
// over the bytes checks the whole line and notes where each top-level member lies, skipping
// string bodies and nested values without building them; only what is asked for is decoded.
// The pass vouches only for lines in the plain form Claude Code writes: anything it cannot
// judge exactly as the JSON parser would (duplicate or escaped member names, exponents, raw
// control characters, unusual UTF-8, escaped surrogates, deep nesting) is handed to the full
// parser instead, so every answer is the parser's answer. Reuse one object for many lines:
// its member list keeps its storage.
class TranscriptLine {
public:
    TranscriptLine() = default;
    // A reader that also notes the members of the top-level object member `keptObject` (a
    // name that lives as long as the reader) as its pass checks them, for readObject.
    explicit TranscriptLine(const char* keptObject) : m_keep(keptObject) {}

    // Takes a line; false when it is not a JSON object. Views into `line`, which must outlive
    // the answers taken before the next read.
    bool read(QByteArrayView line);

    // Reads the object member `key` into `into` as into.read(its bytes) would; false when
    // absent, of another type or not read, and for a line the parser judged. For the reader's kept
    // object, the members its pass noted are taken without a second look over the bytes it already
    // checked.
    bool readObject(QLatin1StringView key, TranscriptLine& into) const;

    // The line was judged by the byte pass alone (no full parse was made).
    bool scanned() const { return !m_parsed; }

    bool contains(QLatin1StringView key) const;
    // The member as the parser gives it; undefined when absent.
    QJsonValue value(QLatin1StringView key) const;
    // A string member, decoded; nothing when absent or of another type.
    std::optional<QString> string(QLatin1StringView key) const;
    // The start of a string member: at most `bytes` of its body decoded, cut where a
    // character or an escape begins; `whole` when that is all of it. Nothing when absent or
    // of another type.
    struct Start {
        QString text;
        bool whole = true;
    };
    std::optional<Start> stringStart(QLatin1StringView key, qsizetype bytes) const;
    // A string member the byte pass took with no escapes in it: its raw bytes, which are its
    // UTF-8 text. Nothing for a line the parser judged, or for any other member.
    std::optional<QByteArrayView> plainString(QLatin1StringView key) const;
    // An object member's bytes, braces included, as the byte pass found them; nothing for a
    // line the parser judged, or for any other member. A read of them cannot fail.
    std::optional<QByteArrayView> objectBytes(QLatin1StringView key) const;
    // The member is the boolean true.
    bool isTrue(QLatin1StringView key) const;
    // How many top-level members the line has (duplicates counted once, as the parser keeps).
    qsizetype size() const;

    // For a line the byte pass took: the bytes TranscriptLines::quickType would give, read
    // from the members instead of a second pass; nothing when "type" is absent or not written
    // as "type":"..." with no space. Always nothing for a line the parser judged.
    std::optional<QByteArrayView> compactType() const;

private:
    enum class Kind : std::uint8_t { string, number, trueValue, falseValue, null, object, array };
    struct Member {
        QByteArrayView key;
        QByteArrayView value; // a string's body without its quotes; else the value's own bytes
        Kind kind = Kind::null;
        bool escaped = false; // the string body holds backslash sequences
    };

    bool scan(QByteArrayView line);
    const Member* find(QLatin1StringView key) const;
    static QString decode(const Member& member);

    // Claude Code writes some twenty members a line: room for them in the object itself spares
    // every reader an allocation.
    QVarLengthArray<Member, 32> m_members;
    std::optional<QJsonObject> m_parsed;
    // The kept object's name, and its members as the last pass noted them: `m_keptRead` when
    // they are what a read of the object's bytes alone would take.
    const char* m_keep = nullptr;
    QVarLengthArray<Member, 8> m_kept;
    bool m_keptRead = false;
};

} // namespace purrlot
