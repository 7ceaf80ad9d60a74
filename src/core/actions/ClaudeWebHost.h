#pragma once

#include <QString>

namespace purrlot {

// The host of the Claude app's web links: "claude://" + host + "/" + path. The same web
// origin names the Claude app's local database folders.
inline QString claudeWebHost()
{
    return QStringLiteral("claude.ai");
}

} // namespace purrlot
