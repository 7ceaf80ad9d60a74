#pragma once

#include <QStringView>
#include <optional>

namespace purrlot {

// Enumerations with raw strings: `toString(value)` gives the raw string, and
// `fromString<Enum>(text)` the case whose raw string equals the text exactly (case-sensitive),
// or nothing. Each enumeration specialises it next to its own definition.
template <typename Enum> std::optional<Enum> fromString(QStringView text);

} // namespace purrlot
