#include "core/claudecode/TranscriptLine.h"

#include "core/claudecode/StringBodyScan.h"
#include "core/claudecode/TranscriptLines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cstring>
#include <optional>

namespace purrlot {

namespace {

// Nesting past this is left to the parser, which has its own, larger limit.
constexpr int deepest = 200;
// Longer numbers, and any with an exponent, are left to the parser: it alone knows where
// its double conversion gives up.
constexpr qsizetype longestNumber = 15;

using Byte = StringBodyScan::Byte;

class Pass {
public:
    Pass(const char* begin, const char* end)
        : p(reinterpret_cast<const Byte*>(begin)), end(reinterpret_cast<const Byte*>(end))
    {
    }

    const Byte* p;
    const Byte* const end;

    void skipSpace()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    }

    // From just after an opening quote to just after the closing one.
    bool string(bool& escaped)
    {
        for (;;) {
            skipPlain(escaped);
            if (p >= end)
                return false;
            const Byte c = *p;
            if (c == '"') {
                ++p;
                return true;
            }
            if (c == '\\') {
                escaped = true;
                if (!escape())
                    return false;
                continue;
            }
            if (c < 0x20)
                return false;
            if (!utf8())
                return false;
        }
    }

    bool value(int depth)
    {
        if (p >= end)
            return false;
        switch (*p) {
        case '"': {
            ++p;
            bool escaped = false;
            return string(escaped);
        }
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    bool object(int depth)
    {
        if (depth > deepest)
            return false;
        ++p; // the brace
        skipSpace();
        if (p < end && *p == '}') {
            ++p;
            return true;
        }
        for (;;) {
            if (p >= end || *p != '"')
                return false;
            ++p;
            bool escaped = false;
            if (!string(escaped))
                return false;
            skipSpace();
            if (p >= end || *p != ':')
                return false;
            ++p;
            skipSpace();
            if (!value(depth))
                return false;
            if (const std::optional<bool> closed = afterItem('}'))
                return *closed;
        }
    }

    bool array(int depth)
    {
        if (depth > deepest)
            return false;
        ++p; // the bracket
        skipSpace();
        if (p < end && *p == ']') {
            ++p;
            return true;
        }
        for (;;) {
            if (!value(depth))
                return false;
            if (const std::optional<bool> closed = afterItem(']'))
                return *closed;
        }
    }

private:
    // After a member or an element: true at the closer, which ends the container well; false
    // at anything but a comma; nothing at a comma, where the next item follows.
    std::optional<bool> afterItem(Byte closer)
    {
        skipSpace();
        if (p >= end)
            return false;
        if (*p == closer) {
            ++p;
            return true;
        }
        if (*p != ',')
            return false;
        ++p;
        skipSpace();
        return std::nullopt;
    }

    static bool isDigit(Byte c) { return c >= '0' && c <= '9'; }

    // Moves over bytes that need no look (see StringBodyScan::skipPlain), noting escapes in
    // `escaped`; stops where a closer look is due.
    void skipPlain(bool& escaped) { p = StringBodyScan::skipPlain(p, end, escaped); }

    bool escape()
    {
        if (end - p < 2)
            return false;
        switch (p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            p += 2;
            return true;
        case 'u': {
            if (end - p < 6)
                return false;
            unsigned code = 0;
            for (int i = 2; i < 6; ++i) {
                const Byte c = p[i];
                unsigned digit = 0;
                if (isDigit(c))
                    digit = c - '0';
                else if (c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else
                    return false;
                code = code * 16 + digit;
            }
            // Surrogates, paired or not, are left to the parser.
            if (code >= 0xD800 && code <= 0xDFFF)
                return false;
            p += 6;
            return true;
        }
        default:
            return false;
        }
    }

    // One well-formed UTF-8 character of two to four bytes that is not a noncharacter.
    bool utf8()
    {
        const int length = StringBodyScan::utf8Length(p, end);
        p += length;
        return length != 0;
    }

    bool literal(const char* word)
    {
        const std::size_t length = std::strlen(word);
        if (std::size_t(end - p) < length || std::memcmp(p, word, length) != 0)
            return false;
        p += length;
        return true;
    }

    bool number()
    {
        const Byte* start = p;
        if (p < end && *p == '-')
            ++p;
        if (p >= end || !isDigit(*p))
            return false;
        if (*p == '0') {
            ++p;
        } else {
            while (p < end && isDigit(*p))
                ++p;
        }
        if (p < end && *p == '.') {
            ++p;
            if (p >= end || !isDigit(*p))
                return false;
            while (p < end && isDigit(*p))
                ++p;
        }
        if (p < end && (*p == 'e' || *p == 'E'))
            return false;
        return p - start <= longestNumber;
    }
};

void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

bool TranscriptLine::read(QByteArrayView line)
{
    m_parsed.reset();
    if (scan(line))
        return true;
    m_members.clear();
    m_keptRead = false;
    std::optional<QJsonObject> object = TranscriptLines::parse(line);
    if (!object)
        return false;
    m_parsed = std::move(object);
    return true;
}

bool TranscriptLine::scan(QByteArrayView line)
{
    m_members.clear();
    m_kept.clear();
    m_keptRead = false;
    Pass pass(line.data(), line.data() + line.size());
    pass.skipSpace();
    if (pass.p >= pass.end || *pass.p != '{')
        return false;
    const auto at = [&line](const Byte* from) {
        return qsizetype(reinterpret_cast<const char*>(from) - line.data());
    };
    const QByteArrayView keep = m_keep ? QByteArrayView(m_keep) : QByteArrayView();
    // Which of two equal names the parser keeps is its own business.
    const auto distinct = [](const auto& members) {
        for (qsizetype i = 0; i < members.size(); ++i) {
            for (qsizetype k = i + 1; k < members.size(); ++k) {
                if (members[i].key == members[k].key)
                    return false;
            }
        }
        return true;
    };
    // The members of the object whose brace the pass is at, checked as Pass::object checks
    // them, into `out`; the pass ends just past its closing brace. `plainNames` turns false
    // at a name that holds an escape. The top level's kept object is noted the same way.
    const auto members = [&](const auto& self, auto& out, int depth, bool& plainNames) -> bool {
        ++pass.p; // the brace
        pass.skipSpace();
        if (pass.p < pass.end && *pass.p == '}') {
            ++pass.p;
            return true;
        }
        for (;;) {
            if (pass.p >= pass.end || *pass.p != '"')
                return false;
            ++pass.p;
            const Byte* keyStart = pass.p;
            bool keyEscaped = false;
            if (!pass.string(keyEscaped))
                return false;
            if (keyEscaped) {
                // An escaped name at the top level leaves the whole line to the parser.
                if (depth == 1)
                    return false;
                plainNames = false;
            }
            Member member;
            member.key = line.sliced(at(keyStart), at(pass.p) - at(keyStart) - 1);
            pass.skipSpace();
            if (pass.p >= pass.end || *pass.p != ':')
                return false;
            ++pass.p;
            pass.skipSpace();
            if (pass.p >= pass.end)
                return false;
            const Byte* valueStart = pass.p;
            switch (*pass.p) {
            case '"':
                member.kind = Kind::string;
                ++pass.p;
                if (!pass.string(member.escaped))
                    return false;
                member.value = line.sliced(at(valueStart) + 1, at(pass.p) - at(valueStart) - 2);
                break;
            case '{':
                member.kind = Kind::object;
                break;
            case '[':
                member.kind = Kind::array;
                break;
            case 't':
                member.kind = Kind::trueValue;
                break;
            case 'f':
                member.kind = Kind::falseValue;
                break;
            case 'n':
                member.kind = Kind::null;
                break;
            default:
                member.kind = Kind::number;
                break;
            }
            if (member.kind == Kind::object && depth == 1 && !keep.isNull() && member.key == keep) {
                bool plain = true;
                if (!self(self, m_kept, depth + 1, plain))
                    return false;
                member.value = line.sliced(at(valueStart), at(pass.p) - at(valueStart));
                m_keptRead = plain && distinct(m_kept);
            } else if (member.kind != Kind::string) {
                if (!pass.value(depth))
                    return false;
                member.value = line.sliced(at(valueStart), at(pass.p) - at(valueStart));
            }
            out.push_back(member);
            pass.skipSpace();
            if (pass.p >= pass.end)
                return false;
            if (*pass.p == '}') {
                ++pass.p;
                return true;
            }
            if (*pass.p != ',')
                return false;
            ++pass.p;
            pass.skipSpace();
        }
    };
    bool plainNames = true;
    if (!members(members, m_members, 1, plainNames))
        return false;
    pass.skipSpace();
    if (pass.p != pass.end)
        return false;
    return distinct(m_members);
}

bool TranscriptLine::readObject(QLatin1StringView key, TranscriptLine& into) const
{
    const std::optional<QByteArrayView> bytes = objectBytes(key);
    if (!bytes)
        return false;
    // A line whose pass noted the kept object has no repeated names, so this is the one
    // member of that name, and the bytes the noted members view are its own.
    if (m_keptRead && m_keep && QLatin1StringView(m_keep) == key) {
        into.m_parsed.reset();
        into.m_members.clear();
        into.m_members.append(m_kept.constData(), m_kept.size());
        into.m_kept.clear();
        into.m_keptRead = false;
        return true;
    }
    return into.read(*bytes);
}

const TranscriptLine::Member* TranscriptLine::find(QLatin1StringView key) const
{
    const QByteArrayView wanted(key.data(), key.size());
    for (const Member& member : m_members) {
        if (member.key == wanted)
            return &member;
    }
    return nullptr;
}

QString TranscriptLine::decode(const Member& member)
{
    if (!member.escaped)
        return QString::fromUtf8(member.value);
    // The pass let through only the simple escapes and \u outside the surrogates.
    QByteArray bytes;
    bytes.reserve(member.value.size());
    const QByteArrayView text = member.value;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The text between escapes is copied a run at a time.
        qsizetype next = text.indexOf('\\', i);
        if (next < 0)
            next = text.size();
        bytes.append(text.sliced(i, next - i));
        i = next;
        if (i >= text.size())
            break;
        const char e = text[++i];
        switch (e) {
        case 'b':
            bytes.append('\b');
            break;
        case 'f':
            bytes.append('\f');
            break;
        case 'n':
            bytes.append('\n');
            break;
        case 'r':
            bytes.append('\r');
            break;
        case 't':
            bytes.append('\t');
            break;
        case 'u':
            appendUtf8(bytes, char32_t(text.sliced(i + 1, 4).toUInt(nullptr, 16)));
            i += 4;
            break;
        default:
            bytes.append(e);
            break;
        }
    }
    return QString::fromUtf8(bytes);
}

bool TranscriptLine::contains(QLatin1StringView key) const
{
    if (m_parsed)
        return m_parsed->contains(key);
    return find(key) != nullptr;
}

QJsonValue TranscriptLine::value(QLatin1StringView key) const
{
    if (m_parsed)
        return m_parsed->value(key);
    const Member* member = find(key);
    if (!member)
        return QJsonValue(QJsonValue::Undefined);
    switch (member->kind) {
    case Kind::string:
        return QJsonValue(decode(*member));
    case Kind::trueValue:
        return QJsonValue(true);
    case Kind::falseValue:
        return QJsonValue(false);
    case Kind::null:
        return QJsonValue(QJsonValue::Null);
    case Kind::object:
        return QJsonDocument::fromJson(member->value.toByteArray()).object();
    case Kind::array:
        return QJsonDocument::fromJson(member->value.toByteArray()).array();
    case Kind::number:
        break;
    }
    // A number takes the parser's own conversion.
    const QByteArray wrapped = '[' + member->value.toByteArray() + ']';
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

std::optional<QString> TranscriptLine::string(QLatin1StringView key) const
{
    if (m_parsed) {
        const QJsonValue value = m_parsed->value(key);
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    }
    const Member* member = find(key);
    if (!member || member->kind != Kind::string)
        return std::nullopt;
    return decode(*member);
}

std::optional<TranscriptLine::Start> TranscriptLine::stringStart(QLatin1StringView key,
                                                                 qsizetype bytes) const
{
    if (m_parsed) {
        std::optional<QString> text = string(key);
        if (!text)
            return std::nullopt;
        return Start{*std::move(text), true};
    }
    const Member* member = find(key);
    if (!member || member->kind != Kind::string)
        return std::nullopt;
    const QByteArrayView body = member->value;
    if (body.size() <= bytes)
        return Start{decode(*member), true};
    qsizetype cut = std::max<qsizetype>(bytes, 0);
    // Not inside a character's bytes (the pass vouched for the UTF-8)...
    while (cut > 0 && (static_cast<std::uint8_t>(body[cut]) & 0xC0) == 0x80)
        --cut;
    // ...nor inside an escape, which the pass vouched for whole.
    if (member->escaped) {
        for (qsizetype i = 0; i < cut; ++i) {
            if (body[i] != '\\')
                continue;
            const qsizetype length = body[i + 1] == 'u' ? 6 : 2;
            if (i + length > cut) {
                cut = i;
                break;
            }
            i += length - 1;
        }
    }
    Member start = *member;
    start.value = body.first(cut);
    return Start{decode(start), false};
}

std::optional<QByteArrayView> TranscriptLine::plainString(QLatin1StringView key) const
{
    if (m_parsed)
        return std::nullopt;
    const Member* member = find(key);
    if (!member || member->kind != Kind::string || member->escaped)
        return std::nullopt;
    return member->value;
}

std::optional<QByteArrayView> TranscriptLine::objectBytes(QLatin1StringView key) const
{
    if (m_parsed)
        return std::nullopt;
    const Member* member = find(key);
    if (!member || member->kind != Kind::object)
        return std::nullopt;
    return member->value;
}

bool TranscriptLine::isTrue(QLatin1StringView key) const
{
    if (m_parsed) {
        const QJsonValue value = m_parsed->value(key);
        return value.isBool() && value.toBool();
    }
    const Member* member = find(key);
    return member && member->kind == Kind::trueValue;
}

std::optional<QByteArrayView> TranscriptLine::compactType() const
{
    if (m_parsed)
        return std::nullopt;
    const Member* member = find(QLatin1StringView("type"));
    // The pass took no escaped names and no repeated ones, so this member is the only place
    // a look for `"type":"` at the top level can stop: the value follows the name's closing
    // quote, a colon and its own opening quote, with nothing between.
    if (!member || member->kind != Kind::string ||
        member->value.data() != member->key.data() + member->key.size() + 3)
        return std::nullopt;
    const qsizetype quote = member->value.indexOf('"');
    return quote < 0 ? member->value : member->value.first(quote);
}

qsizetype TranscriptLine::size() const
{
    return m_parsed ? m_parsed->size() : qsizetype(m_members.size());
}

} // namespace purrlot
