#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The one rule for text that other tools' files give us to show (titles, prompts, branch and
// folder names, waiting reasons), applied where each reader takes the text out of the file.
namespace purrlot::DisplayText {

// At most this many user-perceived characters are kept. A tile shows a few dozen, the search
// list and its snippets about a hundred, the board's details one line: 300 is more than any
// of them could ever show, and the bound that keeps a 100,000-character title from being
// stored, compared and laid out at every paint. Prompts were already cut to the same length.
inline constexpr int maxGraphemes = 300;

// A user-perceived character keeps its first few combining marks: the most any script
// stacks on one letter (Vietnamese two, Indic conjuncts and Tibetan stacks about six), well
// short of the thousands that draw far above and below a tile.
inline constexpr int maxMarksPerGrapheme = 8;

// ...and at most this many UTF-16 units in all: the longest emoji sequences (a kiss with two
// skin tones, a subdivision flag) take 15, while a chain of joiners or jamo could otherwise
// make one "character" of any length.
inline constexpr int maxUnitsPerGrapheme = 32;

// What becomes of a line break (LF, VT, FF, CR, NEL, LS, PS; CR LF counts as one) and a tab:
// in a text shown on one line each is a space; a prompt keeps its layout, each break written
// as LF and its tabs as they are.
enum class Breaks { toSpace, toLineFeed };

// The text without the controls that could spoof or garble what is drawn: C0 and C1
// controls, DEL, and the bidirectional marks, embeddings, overrides and isolates (U+200E,
// U+200F, U+202A-U+202E, U+2066-U+2069, U+061C), which could make "abc\u202Etxt.exe" read as
// "abcexe.txt". Then cut to maxGraphemes, each bounded as above.
QString clean(QStringView text, Breaks breaks = Breaks::toSpace);

// The same from a start of a longer text, when the start is enough to tell: its first
// maxGraphemes characters end, and the character after them ends too, before the start's end.
// Nothing when the start is too short to tell.
std::optional<QString> cleanStart(QStringView start, Breaks breaks = Breaks::toSpace);

namespace testing {
// The same, reading the whole text however long it is: what `clean` must always give.
QString cleanWhole(QStringView text, Breaks breaks);
} // namespace testing

} // namespace purrlot::DisplayText
