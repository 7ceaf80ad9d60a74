#pragma once

#include "core/base/Date.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace purrlot {

// One value decoded from V8's serialisation format, reduced to what the Claude app readers
// need: maps, sets and sparse arrays become arrays, wrapper objects their inner value, and
// buffers, big integers and regular expressions an opaque value.
class V8Value {
public:
    enum class Kind {
        string,
        number,
        integer,
        boolean,
        date,
        object,
        array,
        reference,
        null,
        undefined,
        opaque,
    };

    struct Member;
    // Members in the order they were stored; a repeated key keeps its first value.
    using Object = std::vector<Member>;
    using Array = std::vector<V8Value>;

    V8Value();

    static V8Value string(QString text);
    static V8Value number(double value);
    static V8Value integer(std::int64_t value);
    static V8Value boolean(bool value);
    static V8Value date(Date value);
    static V8Value object(Object members);
    static V8Value array(Array elements);
    static V8Value reference(std::int64_t id);
    static V8Value null();
    static V8Value undefined();
    static V8Value opaque();

    Kind kind() const { return Kind(m_value.index()); }

    // The string of a string value.
    std::optional<QString> text() const;
    // The string of a string value, moved out (the value is left empty).
    QString takeText() &&;
    // A string as a Claude app timestamp, a number as milliseconds since 1970, or a date.
    OptionalDate moment() const;
    // The value of a boolean; false for everything else.
    bool isTrue() const;
    // The members of an object, or the elements of an array; null for other kinds.
    const Object* fields() const;
    const Array* elements() const;
    // The value of an object's member, or null when it has none by that key.
    const V8Value* field(QStringView key) const;

    // Payloads of the scalar kinds, for tools and tests; nullopt for other kinds.
    std::optional<double> numberValue() const;
    std::optional<std::int64_t> integerValue() const;
    std::optional<Date> dateValue() const;
    std::optional<std::int64_t> referenceID() const;

    // Every object in the tree, this value included when it is one, in document order: an
    // object before the objects inside it, siblings as they were written. References are
    // not followed.
    std::vector<const Object*> allObjects() const;

    bool operator==(const V8Value& other) const;

private:
    struct Reference {
        std::int64_t id;
        bool operator==(const Reference&) const = default;
    };
    struct Null {
        bool operator==(const Null&) const = default;
    };
    struct Undefined {
        bool operator==(const Undefined&) const = default;
    };
    struct Opaque {
        bool operator==(const Opaque&) const = default;
    };
    // In the order of Kind.
    using Storage = std::variant<QString, double, std::int64_t, bool, Date, Object, Array,
                                 Reference, Null, Undefined, Opaque>;

    explicit V8Value(Storage value);

    Storage m_value;
};

struct V8Value::Member {
    QString key;
    V8Value value;
    bool operator==(const Member&) const = default;
};

inline V8Value::V8Value(Storage value) : m_value(std::move(value)) {}
inline V8Value::V8Value() : m_value(std::in_place_type<Undefined>) {}
inline V8Value V8Value::string(QString text)
{
    return V8Value(Storage(std::in_place_type<QString>, std::move(text)));
}
inline V8Value V8Value::number(double value)
{
    return V8Value(Storage(std::in_place_type<double>, value));
}
inline V8Value V8Value::integer(std::int64_t value)
{
    return V8Value(Storage(std::in_place_type<std::int64_t>, value));
}
inline V8Value V8Value::boolean(bool value)
{
    return V8Value(Storage(std::in_place_type<bool>, value));
}
inline V8Value V8Value::date(Date value)
{
    return V8Value(Storage(std::in_place_type<Date>, value));
}
inline V8Value V8Value::object(Object members)
{
    return V8Value(Storage(std::in_place_type<Object>, std::move(members)));
}
inline V8Value V8Value::array(Array elements)
{
    return V8Value(Storage(std::in_place_type<Array>, std::move(elements)));
}
inline V8Value V8Value::reference(std::int64_t id)
{
    return V8Value(Storage(std::in_place_type<Reference>, Reference{id}));
}
inline V8Value V8Value::null()
{
    return V8Value(Storage(std::in_place_type<Null>));
}
inline V8Value V8Value::undefined()
{
    return V8Value();
}
inline V8Value V8Value::opaque()
{
    return V8Value(Storage(std::in_place_type<Opaque>));
}
inline const V8Value::Object* V8Value::fields() const
{
    return std::get_if<Object>(&m_value);
}
inline const V8Value::Array* V8Value::elements() const
{
    return std::get_if<Array>(&m_value);
}

} // namespace purrlot
