/*
 * Turns a key press into a command value and carries nothing out itself. The tests run from the
 * modifiers to the characters, and the first that fits decides, so their order is part of the
 * result.
 */
#include "core/search/SearchKeyCommand.h"

namespace purrlot {

SearchKeyCommand SearchKeyCommand::of(bool command, bool control, bool option, bool shift,
                                      QStringView key, bool isSpecialKey)
{
    if (!command || isSpecialKey)
        return plain(Kind::passThrough);
    // The panel owns every other command-key press, so that none reaches the menus behind it.
    if (control || option)
        return plain(Kind::swallow);
    // Letters compare in lower case, since a held shift or caps lock may deliver "C" for "c".
    const QString k = key.toString().toLower();
    if (shift) {
        if (k == u"c")
            return plain(Kind::copyCommand);
        if (k == u"z")
            return ofEdit(QStringLiteral("redo:"));
        if (k == u"." || k == u">")
            return plain(Kind::toggleHidden);
        return plain(Kind::swallow);
    }
    if (k == u"w" || k == u".")
        return plain(Kind::close);
    if (k == u"r")
        return plain(Kind::showInFinder);
    if (k == u"f")
        return plain(Kind::focusField);
    // Asked before the editing keys below: a filter whose shortcut were one of their letters would
    // take it from them.
    for (const SearchSourceFilter filter : SearchSourceFilters::allCases) {
        if (SearchSourceFilters::shortcut(filter) == k)
            return ofSource(filter);
    }
    if (k == u"a")
        return ofEdit(QStringLiteral("selectAll:"));
    if (k == u"c")
        return ofEdit(QStringLiteral("copy:"));
    if (k == u"v")
        return ofEdit(QStringLiteral("paste:"));
    if (k == u"x")
        return ofEdit(QStringLiteral("cut:"));
    if (k == u"z")
        return ofEdit(QStringLiteral("undo:"));
    return plain(Kind::swallow);
}

} // namespace purrlot
