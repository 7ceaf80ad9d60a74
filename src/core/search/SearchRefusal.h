#pragma once

#include "core/base/EnumStrings.h"

#include <QString>
#include <array>

namespace purrlot {

// Why the panel's primary action does nothing; the message goes in the panel's footer.
enum class SearchRefusal { folderGone, possiblyLive, noClaudeApp, noT3Code };

template <>
inline constexpr auto rawStrings<SearchRefusal> =
    std::to_array<RawString<SearchRefusal>>({{SearchRefusal::folderGone, u"folderGone"},
                                             {SearchRefusal::possiblyLive, u"possiblyLive"},
                                             {SearchRefusal::noClaudeApp, u"noClaudeApp"},
                                             {SearchRefusal::noT3Code, u"noT3Code"}});

namespace SearchRefusals {

inline constexpr auto allCases = casesOf<SearchRefusal>();

// The footer's sentence.
QString message(SearchRefusal refusal);

} // namespace SearchRefusals

} // namespace purrlot
