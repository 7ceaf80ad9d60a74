#include "core/session/SessionLabel.h"

#include "core/base/DisplayText.h"
#include "core/base/LineText.h"
#include "core/base/PathText.h"
#include "core/session/TrackedSession.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <unicode/uchar.h>

namespace purrlot {

namespace {

// Titles arrive from many tools; each pattern is compiled once and shared by every call.
// Whole matches are anchored with \A and \z. The name parts stand in for "." but stop at
// every line terminator (LF, VT, FF, CR, NEL, LS, PS), as "." did in the regex engine these
// patterns were first written for; PCRE2's "." would still match most of them.
namespace LabelPattern {

QRegularExpression compiled(const QString& pattern, QRegularExpression::PatternOptions options = {})
{
    QRegularExpression re(pattern, options);
    re.optimize();
    return re;
}

// A branch-like slug that ends in a two-character suffix: "my-task-k9".
const QRegularExpression& disambiguator()
{
    static const QRegularExpression re =
        compiled(QStringLiteral(R"(\A([^\n\x{0B}\f\r\x{85}\x{2028}\x{2029}]+)-([a-z0-9]{2})\z)"));
    return re;
}

// An issue-numbered name: "#123 add tests", "42_fix_the-thing". \d takes every Unicode
// decimal digit, not only ASCII ones, hence Unicode properties.
const QRegularExpression& issue()
{
    static const QRegularExpression re =
        compiled(QStringLiteral(R"(\A#?(\d{1,6})[-_ ]+([^\n\x{0B}\f\r\x{85}\x{2028}\x{2029}]*)\z)"),
                 QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& separators()
{
    static const QRegularExpression re = compiled(QStringLiteral("[-_]+"));
    return re;
}

} // namespace LabelPattern

bool isLetterOrNumber(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Leading punctuation, symbols and spaces say nothing; a leading "#" may start an issue number.
QString dropLeadingNoise(const QString& name)
{
    qsizetype i = 0;
    while (i < name.size()) {
        char32_t c = name[i].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            width = 2;
        }
        if (c == U'#' || isLetterOrNumber(c))
            break;
        i += width;
    }
    return trimmedOfSpacesAndTabs(QStringView(name).mid(i)).toString();
}

QStringList words(const QString& name)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == u'-' || name[i] == u'_' || name[i] == u' ') {
            if (i > start)
                pieces.append(name.mid(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

} // namespace

SessionLabel Session::label() const
{
    const QString trimmed = trimmedOfSpacesAndTabs(title.value_or(QString())).toString();
    QString name = trimmed;

    QString tag = QStringLiteral("0");
    if (processID)
        tag = QString::number(*processID).right(3);

    if (const QRegularExpressionMatch m = LabelPattern::disambiguator().match(trimmed);
        m.hasMatch()) {
        name = m.captured(1);
        tag = m.captured(2);
    }

    if (name.isEmpty())
        name = workingDirectory ? DisplayText::clean(lastPathComponent(*workingDirectory)) : id;

    if (QString cleaned = dropLeadingNoise(name); !cleaned.isEmpty())
        name = cleaned;

    if (const QRegularExpressionMatch m = LabelPattern::issue().match(name); m.hasMatch()) {
        QString rest = m.captured(2);
        rest.replace(LabelPattern::separators(), QStringLiteral(" "));
        return SessionLabel{u'#' + m.captured(1), rest, tag};
    }

    QStringList pieces = words(name);
    if (pieces.isEmpty())
        return SessionLabel{QStringLiteral("?"), QString(), tag};
    const QString headline = pieces.takeFirst().toUpper();
    return SessionLabel{headline, pieces.join(u' '), tag};
}

QString Session::hostBadge() const
{
    if (providerID == u"claude-cowork")
        return QStringLiteral("WORK");
    if (providerID == u"claude-design")
        return QStringLiteral("DES");
    if (providerID == u"claude-chat")
        return QStringLiteral("CHAT");
    if (providerID == u"claude-code-remote")
        return QStringLiteral("CODE");
    switch (host) {
    case SessionHost::vsCode:
        return QStringLiteral("VS");
    case SessionHost::desktop:
        return QStringLiteral("APP");
    case SessionHost::terminal:
        return QStringLiteral("TERM");
    case SessionHost::t3Code:
        return QStringLiteral("T3");
    case SessionHost::other:
        break;
    }
    return QStringLiteral("\u2014");
}

namespace {

// What shortDuration shows: a whole count of a unit, or nothing (no unit).
struct ShownDuration {
    std::int64_t count = 0;
    char16_t unit = 0;
    bool operator==(const ShownDuration&) const = default;
};

ShownDuration shownDuration(double seconds)
{
    if (!(seconds >= 0) || std::isinf(seconds))
        return {};
    if (seconds < 60)
        return {static_cast<std::int64_t>(seconds), u's'};
    if (seconds < 3600)
        return {static_cast<std::int64_t>(seconds / 60), u'm'};
    if (seconds < 86400)
        return {static_cast<std::int64_t>(seconds / 3600), u'h'};
    // No real age comes near 2^63 days, but converting a larger double would be undefined;
    // the count stops at the largest one that fits.
    const double days = seconds / 86400;
    constexpr double firstOutOfRange = 9223372036854775808.0; // 2^63
    return {days < firstOutOfRange ? static_cast<std::int64_t>(days) : INT64_MAX, u'd'};
}

} // namespace

QString shortDuration(double seconds)
{
    const ShownDuration shown = shownDuration(seconds);
    if (!shown.unit)
        return QString();
    return QString::number(shown.count) + QChar(shown.unit);
}

bool readTheSame(const TrackedSession& a, const TrackedSession& b)
{
    if (a.age == b.age)
        return a == b;
    // Every session's age moves on at every settle: what it reads is compared as the count
    // and unit it shows, without writing them out.
    if (shownDuration(a.age) != shownDuration(b.age))
        return false;
    TrackedSession aged = b;
    aged.age = a.age;
    return a == aged;
}

QString shortReason(const std::optional<QString>& reason)
{
    if (!reason)
        return QStringLiteral("needs you");
    static const struct {
        const char16_t* reason;
        const char16_t* shortText;
    } table[] = {
        {u"permission prompt", u"approve?"}, {u"input needed", u"input?"},
        {u"dialog open", u"dialog"},         {u"sandbox request", u"sandbox?"},
        {u"worker request", u"worker?"},     {u"goal proposal", u"goal?"},
    };
    for (const auto& row : table) {
        if (*reason == QStringView(row.reason))
            return QString::fromUtf16(row.shortText);
    }
    return *reason;
}

} // namespace purrlot
