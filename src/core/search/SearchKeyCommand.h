#pragma once

#include "core/search/SearchSourceFilter.h"

#include <QString>
#include <QStringView>

namespace purrlot {

// What a key press with the command key does in the search panel; the panel's controller
// carries it out.
struct SearchKeyCommand {
    enum class Kind {
        source,       // switch the source filter to `source`
        edit,         // send the standard editing action `edit` to the focused view
        passThrough,  // not the panel's key: the window handles it
        swallow,      // a command-key press the panel takes and ignores
        close,        // close the panel
        showInFinder, // reveal the selected session's folder
        focusField,   // put the focus back into the query field
        copyCommand,  // copy the selected session's resume command
        toggleHidden, // switch hidden sessions on or off
    };

    Kind kind = Kind::passThrough;
    SearchSourceFilter source = SearchSourceFilter::all; // for `source`
    QString edit;                                        // for `edit`: "copy:", "undo:"...

    bool operator==(const SearchKeyCommand&) const = default;

    static SearchKeyCommand plain(Kind kind) { return {kind, SearchSourceFilter::all, {}}; }
    static SearchKeyCommand ofSource(SearchSourceFilter filter)
    {
        return {Kind::source, filter, {}};
    }
    static SearchKeyCommand ofEdit(QString action)
    {
        return {Kind::edit, SearchSourceFilter::all, std::move(action)};
    }

    // The command for a key press: which modifiers are held, the key's characters and whether
    // it is a key without characters (an arrow, a function key).
    static SearchKeyCommand of(bool command, bool control, bool option, bool shift, QStringView key,
                               bool isSpecialKey);
};

} // namespace purrlot
