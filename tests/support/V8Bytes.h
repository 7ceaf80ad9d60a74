/*
 * Turns a V8Value tree into bytes in one recursive walk. v8Document puts down the header, then
 * v8Write appends a tag and payload for the value, calling itself for members and elements. The
 * writers append to one buffer, so the order of calls is the order of the bytes. The v8, v8Object
 * and v8Array helpers build the trees to feed in.
 */
#pragma once

#include "core/claudeapp/V8Value.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <initializer_list>
#include <utility>

// Writes value trees in V8's serialisation format, as the Claude app stores them, so that the
// readers' tests can state their documents as trees. Only what V8Value can hold is written.
namespace purrlot::test {

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
inline void v8Varint(QByteArray& out, quint64 n)
{
    while (n >= 0x80) {
        out.append(char(0x80 | (n & 0x7F)));
        n >>= 7;
    }
    out.append(char(n));
}

inline void v8Double(QByteArray& out, char tag, double value)
{
    out.append(tag);
    char raw[8];
    // Copies the double in the host's own byte order.
    std::memcpy(raw, &value, 8);
    out.append(raw, 8);
}

inline void v8String(QByteArray& out, const QString& text)
{
    bool latin1 = true;
    for (QChar c : text)
        latin1 = latin1 && c.unicode() <= 0xFF;
    if (latin1) {
        out.append('"');
        v8Varint(out, quint64(text.size()));
        out.append(text.toLatin1());
        return;
    }
    // The two-byte form counts bytes, not characters, and puts the low byte first: three
    // characters give a length of 6.
    out.append('c');
    v8Varint(out, quint64(text.size()) * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
}

inline void v8Write(QByteArray& out, const V8Value& value)
{
    switch (value.kind()) {
    case V8Value::Kind::string:
        v8String(out, *value.text());
        return;
    case V8Value::Kind::number:
        v8Double(out, 'N', *value.numberValue());
        return;
    case V8Value::Kind::integer: {
        const std::int64_t n = *value.integerValue();
        out.append('I');
        // Zigzag keeps small negative numbers short: 3 becomes 6 and -3 becomes 5.
        v8Varint(out, quint64((n << 1) ^ (n >> 63)));
        return;
    }
    case V8Value::Kind::boolean:
        out.append(value.isTrue() ? 'T' : 'F');
        return;
    case V8Value::Kind::date:
        // Seconds become the milliseconds that a JavaScript date counts in.
        v8Double(out, 'D', value.dateValue()->toUnix() * 1000.0);
        return;
    case V8Value::Kind::object:
        out.append('o');
        for (const V8Value::Member& m : *value.fields()) {
            v8String(out, m.key);
            v8Write(out, m.value);
        }
        // The member count follows the members, unlike an array's length, which also stands in
        // front.
        out.append('{');
        v8Varint(out, value.fields()->size());
        return;
    case V8Value::Kind::array:
        out.append('A');
        v8Varint(out, value.elements()->size());
        for (const V8Value& element : *value.elements())
            v8Write(out, element);
        out.append('$');
        // No named properties besides the elements, then the length again.
        v8Varint(out, 0);
        v8Varint(out, value.elements()->size());
        return;
    case V8Value::Kind::null:
        out.append('0');
        return;
    default:
        out.append('_');
        return;
    }
}

// A stored value: V8's version header, then the value.
inline QByteArray v8Document(const V8Value& value)
{
    QByteArray out("\xFF\x0F", 2);
    v8Write(out, value);
    return out;
}

// Shorthands for writing trees.
inline V8Value v8(const char* text)
{
    // Without this overload a literal would pick the bool one, as pointer to bool beats a
    // conversion to QString.
    return V8Value::string(QString::fromUtf8(text));
}
inline V8Value v8(const QString& text)
{
    return V8Value::string(text);
}
inline V8Value v8(bool flag)
{
    return V8Value::boolean(flag);
}
inline V8Value v8Object(std::initializer_list<std::pair<const char*, V8Value>> members)
{
    V8Value::Object object;
    for (const auto& [key, value] : members)
        object.push_back({QString::fromUtf8(key), value});
    return V8Value::object(std::move(object));
}
inline V8Value v8Array(std::initializer_list<V8Value> elements)
{
    return V8Value::array(V8Value::Array(elements));
}

} // namespace purrlot::test
