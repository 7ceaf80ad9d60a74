#pragma once

#include "core/claudeapp/V8Value.h"

#include <QSet>
#include <QString>
#include <QStringView>

// What the diagnostic report may show of the user's data: only texts that look like names of
// keys, fields, states, plain folders or versions pass; everything else becomes a placeholder,
// and stored values are shown by their kind alone. No function here keeps state.
namespace purrlot::Scrub {

// The lower-case words that may be shown as they are.
const QSet<QString>& vocabulary();

// Whether the text looks like the name of something in a stored schema rather than something
// the user wrote: 1 to `maxLength` ASCII letters, digits, "_" and "-", a letter first, no
// identifier or API-token prefix, few digits and, when long without separators, few capitals.
bool looksLikeSchema(QStringView text, int maxLength);

// The word, or "<text>" / "<word>".
QString word(QStringView text);
// A folder or file name, or "<name>".
QString folder(QStringView name);
// A version, or "<version>".
QString version(QStringView text);
// The system's release when it reads as nothing but one (BoardDetails::isPlainRelease); or
// "<version>".
QString release(QStringView text);
// A key or query name, or "<key>".
QString key(QStringView text);
// The kind of a value: "text", "number", "bool", "date", "object", "array", ...
QString type(const V8Value& value);

} // namespace purrlot::Scrub
