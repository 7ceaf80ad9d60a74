/*
 * Maps each refusal to its sentence in SearchCopy, where the wording is kept; a value outside the
 * enum falls past the switch and gives an empty string.
 */
#include "core/search/SearchRefusal.h"

#include "core/search/SearchCopy.h"

namespace purrlot::SearchRefusals {

QString message(SearchRefusal refusal)
{
    switch (refusal) {
    case SearchRefusal::folderGone:
        return SearchCopy::folderGone();
    case SearchRefusal::possiblyLive:
        return SearchCopy::possiblyLive();
    case SearchRefusal::noClaudeApp:
        return SearchCopy::noClaudeApp();
    case SearchRefusal::noT3Code:
        return SearchCopy::noT3Code();
    }
    return {};
}

} // namespace purrlot::SearchRefusals
