#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

namespace purrlot::SearchMatcher {

// Case, accents and character width folded away, the same for every user language: "Café",
// "CAFE" and "ＣＡＦＥ" all give "cafe"; "ß" gives "ss".
QString fold(QStringView text);

// ASCII letters and digits, and above ASCII every Alphabetic or numeric scalar: letters and
// digits of every script. Punctuation, symbols, spaces, the underscore and emoji are not.
bool isWordCharacter(char32_t scalar);

// A stretch of a display text, in UTF-16 units: [start, end).
struct Range {
    qsizetype start = 0;
    qsizetype end = 0;
    bool operator==(const Range&) const = default;
};

// The stretches of a display text that the folded terms match at a word start, in text
// order; where several terms match at one start, the one reaching furthest wins. Ranges
// may overlap.
std::vector<Range> highlights(QStringView text, const QStringList& terms);

// A quoted excerpt ("“…text…”") of the text around the first word start the folded term
// matches, about `width` characters long; nothing when the term matches nowhere.
std::optional<QString> snippet(QStringView text, QStringView term, int width);

// Whether the folded term matches the display text at some word start.
bool matchesDisplay(QStringView text, QStringView term);

} // namespace purrlot::SearchMatcher
