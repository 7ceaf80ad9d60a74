#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace purrlot {

// The entries of a folder another tool owns, read in one pass of the directory. Hidden names
// (a leading dot) are left out and links are never followed: a link is neither a folder nor a
// file here. Modification times come straight from the file system in UTC, so listing many
// files costs no time-zone work.
class FolderEntries {
public:
    enum class Kind { folder, file, other }; // file: a regular file

    struct Entry {
        QString name;
        Kind kind = Kind::other;
        std::uint64_t size = 0;          // files only
        std::int64_t modifiedMillis = 0; // files only: milliseconds since 1970, truncated
    };

    // The entries in directory order; only names `wanted` accepts (all without it) are
    // looked at further. It sees each name's bytes as the file system holds them, so a name
    // left out costs neither decoding nor a stat. Nothing when the folder cannot be listed.
    // An entry whose kind cannot be read is left out.
    static std::optional<std::vector<Entry>>
    list(const QString& path, const std::function<bool(QByteArrayView name)>& wanted = {});
};

} // namespace purrlot
