#pragma once

// JSON trees as the stored values the Claude app writes, so that a fuzz target can reach a
// reader's own paths from JSON seeds and not only the value decoder's.
#include "core/claudeapp/V8Value.h"
#include "support/V8Bytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <optional>

namespace purrlot::fuzz {

// The JSON tree as the app's stored value; numbers that are whole stay integers.
inline V8Value fromJson(const QJsonValue& json, int depth)
{
    if (depth > 32)
        return V8Value::null();
    switch (json.type()) {
    case QJsonValue::Bool:
        return V8Value::boolean(json.toBool());
    case QJsonValue::Double: {
        const double number = json.toDouble();
        if (std::abs(number) < 9e15 && number == std::trunc(number))
            return V8Value::integer(qint64(number));
        return V8Value::number(number);
    }
    case QJsonValue::String:
        return V8Value::string(json.toString());
    case QJsonValue::Array: {
        V8Value::Array elements;
        for (const QJsonValue& element : json.toArray())
            elements.push_back(fromJson(element, depth + 1));
        return V8Value::array(std::move(elements));
    }
    case QJsonValue::Object: {
        V8Value::Object members;
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            members.push_back({it.key(), fromJson(it.value(), depth + 1)});
        return V8Value::object(std::move(members));
    }
    default:
        return V8Value::null();
    }
}

// The bytes' JSON object or array as a stored value; nothing when they are not JSON.
inline std::optional<QByteArray> storedFromJson(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return std::nullopt;
    const QJsonValue root =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    return test::v8Document(fromJson(root, 0));
}

} // namespace purrlot::fuzz
