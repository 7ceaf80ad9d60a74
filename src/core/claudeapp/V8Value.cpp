#include "V8Value.h"

#include <QDate>
#include <cmath>

namespace purrlot {

namespace {

bool digits(QStringView text, qsizetype at, qsizetype count, int* out)
{
    if (at + count > text.size()) {
        return false;
    }
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        value = value * 10 + (c - u'0');
    }
    *out = value;
    return true;
}

// The Claude app's timestamps: 2025-03-01T12:34:56Z, with an optional fraction of a second
// and a zone written Z or +hhmm.
OptionalDate parseTimestamp(QStringView text)
{
    int year, month, day, hour, minute, second;
    if (!digits(text, 0, 4, &year) || text.size() < 20 || text[4] != u'-' ||
        !digits(text, 5, 2, &month) || text[7] != u'-' || !digits(text, 8, 2, &day) ||
        text[10] != u'T' || !digits(text, 11, 2, &hour) || text[13] != u':' ||
        !digits(text, 14, 2, &minute) || text[16] != u':' || !digits(text, 17, 2, &second)) {
        return std::nullopt;
    }
    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    qsizetype at = 19;
    double fraction = 0;
    if (text[at] == u'.') {
        ++at;
        double scale = 0.1;
        const qsizetype first = at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            fraction += (text[at].unicode() - u'0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == first) {
            return std::nullopt;
        }
    }
    int zoneSeconds = 0;
    if (at < text.size() && text[at] == u'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        int zh, zm;
        if (!digits(text, at + 1, 2, &zh) || !digits(text, at + 3, 2, &zm) || zh > 23 || zm > 59) {
            return std::nullopt;
        }
        zoneSeconds = (zh * 3600 + zm * 60) * (text[at] == u'+' ? 1 : -1);
        at += 5;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    const qint64 days = QDate(year, month, day).toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    const double unix =
        double(days) * 86400.0 + hour * 3600 + minute * 60 + second - zoneSeconds + fraction;
    return Date::fromUnix(unix);
}

} // namespace

std::optional<QString> V8Value::text() const
{
    if (const QString* s = std::get_if<QString>(&m_value)) {
        return *s;
    }
    return std::nullopt;
}

QString V8Value::takeText() &&
{
    if (QString* s = std::get_if<QString>(&m_value)) {
        return std::move(*s);
    }
    return {};
}

OptionalDate V8Value::moment() const
{
    if (const QString* s = std::get_if<QString>(&m_value)) {
        return parseTimestamp(*s);
    }
    if (const double* millis = std::get_if<double>(&m_value)) {
        if (!std::isfinite(*millis)) {
            return std::nullopt;
        }
        return Date::fromUnixMillis(*millis);
    }
    if (const Date* date = std::get_if<Date>(&m_value)) {
        return *date;
    }
    return std::nullopt;
}

bool V8Value::isTrue() const
{
    const bool* value = std::get_if<bool>(&m_value);
    return value && *value;
}

const V8Value* V8Value::field(QStringView key) const
{
    if (const Object* members = fields()) {
        for (const Member& member : *members) {
            if (member.key == key) {
                return &member.value;
            }
        }
    }
    return nullptr;
}

std::optional<double> V8Value::numberValue() const
{
    if (const double* value = std::get_if<double>(&m_value)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<std::int64_t> V8Value::integerValue() const
{
    if (const std::int64_t* value = std::get_if<std::int64_t>(&m_value)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<Date> V8Value::dateValue() const
{
    if (const Date* value = std::get_if<Date>(&m_value)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<std::int64_t> V8Value::referenceID() const
{
    if (const Reference* value = std::get_if<Reference>(&m_value)) {
        return value->id;
    }
    return std::nullopt;
}

std::vector<const V8Value::Object*> V8Value::allObjects() const
{
    std::vector<const Object*> result;
    std::vector<const V8Value*> stack{this};
    while (!stack.empty()) {
        const V8Value* value = stack.back();
        stack.pop_back();
        if (const Array* elements = value->elements()) {
            for (const V8Value& element : *elements) {
                stack.push_back(&element);
            }
        } else if (const Object* members = value->fields()) {
            result.push_back(members);
            for (const Member& member : *members) {
                stack.push_back(&member.value);
            }
        }
    }
    return result;
}

bool V8Value::operator==(const V8Value& other) const
{
    return m_value == other.m_value;
}

} // namespace purrlot
