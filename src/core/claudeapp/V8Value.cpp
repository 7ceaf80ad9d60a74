/*
 * Reads a decoded value back out of its variant. The accessors ask for a stored type and give
 * nothing, null, false or an empty string when the value holds another one. field() and
 * allObjects() hand out pointers into the tree, so the tree must outlive them and stay unchanged
 * while they are used.
 */
#include "core/claudeapp/V8Value.h"

#include "core/base/IsoTimestamp.h"

#include <cmath>

namespace purrlot {

std::optional<QString> V8Value::text() const
{
    if (const QString* s = std::get_if<QString>(&m_value)) {
        return *s;
    }
    return std::nullopt;
}

QString V8Value::takeText() &&
{
    // Takes over the string's buffer, which is why the method can be called just on an expiring
    // value, as readKey() does with std::move.
    if (QString* s = std::get_if<QString>(&m_value)) {
        return std::move(*s);
    }
    return {};
}

// An integer value has no moment: milliseconds are taken from the double alternative alone.
OptionalDate V8Value::moment() const
{
    if (const QString* s = std::get_if<QString>(&m_value)) {
        return IsoTimestamp::parse(*s);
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
        // Objects built by V8Reader hold each key once, so the first match is the sole one.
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
    // An explicit stack replaces recursion. For {a: {}, b: [{}]} the result is the outer object,
    // the one under a, then the one inside b's array.
    std::vector<const V8Value*> stack{this};
    while (!stack.empty()) {
        const V8Value* value = stack.back();
        stack.pop_back();
        // Pushed last to first, so that siblings come out in document order: readers take
        // "the first" message or id of a document to mean the first one written.
        if (const Array* elements = value->elements()) {
            for (auto it = elements->rbegin(); it != elements->rend(); ++it) {
                stack.push_back(&*it);
            }
        } else if (const Object* members = value->fields()) {
            result.push_back(members);
            for (auto it = members->rbegin(); it != members->rend(); ++it) {
                stack.push_back(&it->value);
            }
        }
    }
    return result;
}

bool V8Value::operator==(const V8Value& other) const
{
    // Variants compare the held type first, so integer 1 and number 1.0 differ. A NaN number is
    // not equal even to itself.
    return m_value == other.m_value;
}

} // namespace purrlot
