#include "core/report/Scrub.h"

#include "core/shell/BoardDetails.h"

#include <array>

namespace purrlot::Scrub {

namespace {

// Ids of the Claude tools' records: tags, never text, in the report.
constexpr std::array<QStringView, 4> identifierPrefixes = {u"cse_", u"cshk_", u"session_",
                                                           u"local_"};
// API keys that a careless paste could put into a stored value.
constexpr std::array<QStringView, 2> tokenPrefixes = {u"sk-ant-", u"ghp_"};

bool isAsciiLetter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

bool hasIdentifierPrefix(QStringView text)
{
    for (QStringView prefix : identifierPrefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

// The longest run of ASCII digits.
int longestDigitRun(QStringView text)
{
    int run = 0, longest = 0;
    for (QChar c : text) {
        run = isAsciiDigit(c.unicode()) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

const QSet<QString>& vocabulary()
{
    static const QSet<QString> words = {
        "idle",     "busy",      "waiting",      "running", "working",    "completed",   "failed",
        "done",     "blocked",   "recent",       "stale",   "derived",    "interactive", "headless",
        "bridge",   "connected", "disconnected", "pending", "success",    "error",       "loading",
        "fetching", "paused",    "day",          "week",    "everything", "chat",        "design",
        "code",     "cowork",    "true",         "false",   "user",       "custom",      "manual",
        "auto",     "generated"};
    return words;
}

bool looksLikeSchema(QStringView text, int maxLength)
{
    // Only ASCII passes, so code units count characters here.
    if (text.isEmpty() || text.size() > maxLength || !isAsciiLetter(text.front().unicode()))
        return false;
    int digits = 0, capitals = 0;
    bool separated = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (isAsciiDigit(u))
            ++digits;
        else if (u >= 'A' && u <= 'Z')
            ++capitals;
        else if (u == '_' || u == '-')
            separated = true;
        else if (!isAsciiLetter(u))
            return false;
    }
    if (hasIdentifierPrefix(text))
        return false;
    for (QStringView prefix : tokenPrefixes) {
        if (text.startsWith(prefix))
            return false;
    }
    if (digits > 4 || longestDigitRun(text) >= 4)
        return false;
    return text.size() < 17 || separated || capitals <= 4;
}

QString word(QStringView text)
{
    if (text.toString() != text.toString().toLower() || !looksLikeSchema(text, 32))
        return QStringLiteral("<text>");
    if (text.contains(u'_') || text.contains(u'-'))
        return text.toString();
    if (vocabulary().contains(text.toString()))
        return text.toString();
    return QStringLiteral("<word>");
}

QString folder(QStringView name)
{
    const QString refused = QStringLiteral("<name>");
    if (name.isEmpty() || name.size() > 48 || hasIdentifierPrefix(name) ||
        longestDigitRun(name) >= 5)
        return refused;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (!isAsciiLetter(u) && !isAsciiDigit(u) && u != ' ' && u != '_' && u != '-' && u != '.')
            return refused;
    }
    return name.toString();
}

QString version(QStringView text)
{
    const QString refused = QStringLiteral("<version>");
    if (text.size() > 40)
        return refused;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!isAsciiLetter(u) && !isAsciiDigit(u) && u != '.' && u != '(' && u != ')' && u != ' ')
            return refused;
    }
    return text.toString();
}

QString release(QStringView text)
{
    return BoardDetails::isPlainRelease(text) ? text.toString() : QStringLiteral("<version>");
}

QString key(QStringView text)
{
    // Surrogate pairs never pass the schema test, so a code unit tells lower case here.
    if (!text.isEmpty() && text.front().isLower() && looksLikeSchema(text, 48))
        return text.toString();
    return QStringLiteral("<key>");
}

QString type(const V8Value& value)
{
    switch (value.kind()) {
    case V8Value::Kind::string:
        return QStringLiteral("text");
    case V8Value::Kind::number:
    case V8Value::Kind::integer:
        return QStringLiteral("number");
    case V8Value::Kind::boolean:
        return QStringLiteral("bool");
    case V8Value::Kind::date:
        return QStringLiteral("date");
    case V8Value::Kind::object:
        return QStringLiteral("object");
    case V8Value::Kind::array:
        return QStringLiteral("array");
    case V8Value::Kind::reference:
        return QStringLiteral("reference");
    case V8Value::Kind::null:
        return QStringLiteral("null");
    case V8Value::Kind::undefined:
        return QStringLiteral("undefined");
    case V8Value::Kind::opaque:
        return QStringLiteral("opaque");
    }
    return QStringLiteral("opaque");
}

} // namespace purrlot::Scrub
