#pragma once

#include "core/base/Date.h"
#include "core/base/Result.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// A past Claude Code session (its folder and id) turned into a command the user can paste and
// into a small script a terminal runs to resume it. Every function is safe from any thread.
namespace purrlot::ResumeCommand {

// The variables a running Claude Code session sets for what it starts; the script clears them
// so that the resumed session is a fresh one and not a child of whichever started us.
const QStringList& sessionMarkers();

// Scripts older than this (seconds) are deleted by the next write.
inline constexpr double keepFor = 86400;

// The text as one single-quoted shell word: it's becomes 'it'\''s.
QString quote(QStringView text);

// "cd '<folder>' && claude --resume '<id>'", or the resume alone without a folder; none when
// the id is not a lower-case UUID.
std::optional<QString> copyable(const std::optional<QString>& folder, const QString& sessionID);

// The script's text; none when the id is not a lower-case UUID or the folder is not an
// absolute path.
std::optional<QString> script(const QString& folder, const QString& sessionID);

// "<folder name, at most 40 characters> <first 8 of the id>.command".
QString scriptName(const QString& folder, const QString& sessionID);

// The private folder of the scripts: "Purrlot/Resume" in the per-user runtime folder when
// there is one (an absolute path), else in the user's cache folder.
QString directory(const QString& runtimeFolder, const QString& cacheFolder);

// Writes the session's script (owner-only, executable) into `directory` after tidying it, and
// returns the script's path. Refuses, writing nothing, when the id or folder is not
// acceptable, or when the scripts folder or its "Purrlot" parent is not a folder of ours
// that nobody else may enter (a link, another owner, group or other permission bits).
Result<QString, QString> write(const QString& folder, const QString& sessionID,
                               const QString& directory, Date now);

// Deletes the regular ".command" files in the folder last modified more than keepFor before
// `now`. Links, folders and anything unreadable are left alone; failures are ignored.
void tidy(const QString& directory, Date now);

} // namespace purrlot::ResumeCommand
