#pragma once

#include <QString>

// The program's debug log: lines of "<time of day>  <message>" appended to /tmp/purrlot.log
// while, and only while, the marker file /tmp/purrlot.debug exists. Safe from any thread;
// each line is appended with one write, so concurrent lines never split each other. Controls
// and line separators in a message are written as visible escapes ("\n", "\u{1b}"): one
// call is one line, whatever text it carries. A log that would grow past `maxSize` is moved to
// /tmp/purrlot.log.1 (replacing the one before) and begun afresh.
namespace purrlot::PurrlotLog {

inline constexpr const char* path = "/tmp/purrlot.log";
inline constexpr const char* markerPath = "/tmp/purrlot.debug";
inline constexpr const char* previousPath = "/tmp/purrlot.log.1";
inline constexpr qint64 maxSize = 8 * 1024 * 1024;

void note(const QString& message);

namespace testing {
// Moves the marker and the log into another folder (an empty string restores /tmp). Tests
// only: the program always uses the paths above.
void setFolder(const QString& folder);
// Another size cap (0 restores maxSize). Tests only.
void setMaxSize(qint64 bytes);
} // namespace testing

} // namespace purrlot::PurrlotLog
