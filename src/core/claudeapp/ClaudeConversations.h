#pragma once

#include <QString>
#include <QStringView>

namespace purrlot::ClaudeConversations {

// The first non-empty line of a prompt, trimmed of spaces and tabs, cut to 59 characters
// and "…" when it is longer than 60: a short title for a session named by nothing else.
QString shortOpening(QStringView text);

} // namespace purrlot::ClaudeConversations
