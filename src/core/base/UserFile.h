#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Writing a file the user chose (a save dialog's answer, an export's path). Unlike our own
// stores, the place is the user's to pick: the links on the way are followed, any folder the
// user may write in will do. A new file gets the mode the user's umask gives; a file replaced
// keeps its own mode (and its owner and group, as far as the user may keep them), so a report
// saved over a private file stays private.
namespace purrlot::UserFile {

// Replaces the file at `path` in one step: the bytes go to a fresh temporary file beside the
// file (made with O_EXCL, so nothing planted there is written through), reach the disk and are
// renamed over it. When `path` is a link to a file, the linked file is replaced, as editors do;
// missing folders on the way are made. Only a target that is not a regular file (a folder, a
// FIFO, a device, a socket) is refused, and without opening it. Nothing on success; otherwise
// the reason for the user, and any old file is left as it was.
std::optional<QString> write(const QString& path, const QByteArray& bytes);

} // namespace purrlot::UserFile
