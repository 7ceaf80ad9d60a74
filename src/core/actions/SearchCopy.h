#pragma once

#include "core/base/KeyNames.h"

#include <QString>

// Texts of the search panel that the session actions show as a button's refusal.
namespace purrlot::SearchCopy {

inline QString folderGone()
{
    return QStringLiteral("Its folder has gone, so we can't resume it here.");
}
inline QString noT3Code()
{
    return KeyNames::forDesktop(u"T3 Code isn't on this Mac, so we can't open this one.");
}

} // namespace purrlot::SearchCopy
