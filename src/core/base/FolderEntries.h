#pragma once

#include <QByteArray>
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

    // One entry as the pass meets it; the name's bytes last only for the call.
    struct Item {
        QByteArrayView name;
        Kind kind = Kind::other;
        std::uint64_t size = 0;
        std::int64_t modifiedMillis = 0;
    };

    // The same entries as `list`, each handed to `visit` as it is met, so a caller that keeps
    // only a few fields builds nothing in between. False when the folder cannot be listed.
    static bool forEach(const QString& path, const std::function<bool(QByteArrayView name)>& wanted,
                        const std::function<void(const Item& item)>& visit);

    // The names a folder held when last read, with the folder's own stamp at that moment.
    // Adding, removing or renaming an entry changes the stamp; a modification or change time
    // younger than the file system's clock tick could hide such a change, so a folder changed
    // that recently is not remembered.
    struct Remembered {
        bool valid = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t modifiedNanos = 0;
        std::int64_t changedNanos = 0;
        // How many names were wanted.
        qsizetype count = 0;
        // The wanted ones, one after another, each ended by a zero byte (which no name holds):
        // one block rather than a string each, as a folder may hold thousands of them. Empty
        // where the caller keeps them (`KeptNames`).
        QByteArray names;
    };

    // The named entries of a folder looked at afresh, each handed to `visit` as `forEach`
    // hands it; a name no longer there is left out. False when the folder cannot be opened.
    static bool lookAgain(const QString& path, const std::vector<QByteArray>& names,
                          const std::function<void(const Item& item)>& visit);

    // A folder's own stamp, which adding, removing or renaming an entry changes; `settled`
    // when it is old enough that no later change can leave it as it is. Nothing when `path`
    // is no folder (a link is followed only when `followLink`).
    struct FolderStamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t modifiedNanos = 0;
        std::int64_t changedNanos = 0;
        bool settled = false;
        bool operator==(const FolderStamp& other) const
        {
            return device == other.device && inode == other.inode &&
                   modifiedNanos == other.modifiedNanos && changedNanos == other.changedNanos;
        }
    };
    static std::optional<FolderStamp> folderStamp(const QString& path, bool followLink);
    // Whether a file's modification time (milliseconds since 1970) is old enough that a write
    // still under way would have moved it on.
    static bool isSettled(std::int64_t modifiedMillis);

    // `forEach`, but a folder whose stamp matches `memory` is not read again: each remembered
    // name is looked at afresh instead. `memory` is brought up to date.
    static bool forEach(const QString& path, const std::function<bool(QByteArrayView name)>& wanted,
                        const std::function<void(const Item& item)>& visit, Remembered& memory);

    // The wanted names a caller kept of the last read, in the order they were met, for a
    // caller that holds them anyway in a form of its own: `name(i, room)` writes the i-th into
    // `room`.
    struct KeptNames {
        qsizetype count = 0;
        std::function<void(qsizetype i, QByteArray& room)> name;
    };
    // The same, but the names are not remembered in `memory`: `kept` gives them back. A folder
    // whose stamp matches is read again all the same when the caller kept fewer names than were
    // wanted (some were no file it keeps, or could not be looked at).
    static bool forEach(const QString& path, const std::function<bool(QByteArrayView name)>& wanted,
                        const std::function<void(const Item& item)>& visit, Remembered& memory,
                        const KeptNames& kept);

private:
    static bool forEach(const QString& path, const std::function<bool(QByteArrayView name)>& wanted,
                        const std::function<void(const Item& item)>& visit, Remembered& memory,
                        const KeptNames* kept);
};

} // namespace purrlot
