#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>

namespace purrlot {

// One case of an enumeration and its raw string, the text that settings and files store.
template <typename Enum> struct RawString {
    Enum value;
    QStringView text;
};

// The raw strings of an enumeration, one entry per case. An enumeration with raw strings
// specialises this next to its definition, in the order its cases are listed (menu order,
// tab order...):
//   template <> inline constexpr auto rawStrings<Presence> =
//       std::to_array<RawString<Presence>>({{Presence::window, u"window"}, ...});
template <typename Enum> inline constexpr std::array<RawString<Enum>, 0> rawStrings{};

template <typename Enum>
concept HasRawStrings = std::is_enum_v<Enum> &&(rawStrings<Enum>.size() > 0);

// Every case, in the order of the raw strings.
template <HasRawStrings Enum> constexpr auto casesOf()
{
    std::array<Enum, rawStrings<Enum>.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = rawStrings<Enum>[i].value;
    return cases;
}

// The raw string of a case; empty for a value that is no case.
template <HasRawStrings Enum> QString toString(Enum value)
{
    for (const RawString<Enum>& entry : rawStrings<Enum>) {
        if (entry.value == value) // the table is static: the string needs no copy
            return QString::fromRawData(reinterpret_cast<const QChar*>(entry.text.utf16()),
                                        entry.text.size());
    }
    return {};
}

// The case whose raw string equals the text exactly (case-sensitive), or nothing.
template <HasRawStrings Enum> std::optional<Enum> fromString(QStringView text)
{
    for (const RawString<Enum>& entry : rawStrings<Enum>) {
        if (entry.text == text)
            return entry.value;
    }
    return std::nullopt;
}

} // namespace purrlot
