#pragma once

#include <QString>
#include <QStringView>

namespace purrlot::MenuText {

// A menu item's text made from the user's or a source's words (a session title, a folder):
// "&" shows as itself rather than marking a shortcut letter, and tabs and line breaks, which
// would split the item into columns or lines, are dropped.
QString fromUserText(QStringView text);

// The most of a title a menu row shows: a longer one ends in "…", so that the menu keeps a
// width one can read across.
inline constexpr qsizetype maxTitleLength = 60;

// A row that reads as one line: the title, three spaces and its details. (A tab would put the
// details in the shortcut column, far to the right.)
QString withSubtitle(QStringView title, QStringView subtitle);

} // namespace purrlot::MenuText
