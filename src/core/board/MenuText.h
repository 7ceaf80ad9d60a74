#pragma once

#include <QString>
#include <QStringView>

namespace purrlot::MenuText {

// A menu item's text made from the user's or a source's words (a session title, a folder):
// "&" shows as itself rather than marking a shortcut letter, and tabs and line breaks, which
// would split the item into columns or lines, are dropped.
QString fromUserText(QStringView text);

// An item's title with a second, dimmer part: the desktop's menus show what follows a tab in
// their right-hand column.
QString withSubtitle(QStringView title, QStringView subtitle);

} // namespace purrlot::MenuText
