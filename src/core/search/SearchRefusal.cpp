#include "core/search/SearchRefusal.h"

#include "core/actions/SearchCopy.h"
#include "core/base/KeyNames.h"

namespace purrlot::SearchRefusals {

QString message(SearchRefusal refusal)
{
    switch (refusal) {
    case SearchRefusal::folderGone:
        return SearchCopy::folderGone();
    case SearchRefusal::possiblyLive:
        return QStringLiteral("It was busy a moment ago, so we won't start a second copy yet.");
    case SearchRefusal::noClaudeApp:
        return KeyNames::forDesktop(
            u"We couldn't open this one. The Claude app isn't on this Mac.");
    case SearchRefusal::noT3Code:
        return SearchCopy::noT3Code();
    }
    return {};
}

} // namespace purrlot::SearchRefusals
