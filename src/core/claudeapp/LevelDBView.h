#pragma once

#include "core/base/FolderEntries.h"
#include "core/base/ForeignFile.h"
#include "core/claudeapp/LevelDBLog.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace purrlot {

// A LevelDB folder read the way the database itself reads it: the records of its live logs
// and the entries of the tables its current MANIFEST names, of which the newest write of each
// key stands and a deletion takes the key away. A value written over, or a key deleted, while
// the app runs stays in the files until the app compacts them; this view never shows it.
// Read only: no file is opened for writing, the folder's LOCK is not taken and nothing is
// written, so the app may hold the database open meanwhile.
class LevelDBView {
public:
    enum class Kind : unsigned char { deletion = 0, value = 1 };

    // One write of a key, as a log or a table keeps it.
    struct Record {
        QByteArray key;
        quint64 sequence = 0;
        Kind kind = Kind::value;
        QByteArray value; // as stored; empty for a deletion
        bool operator==(const Record&) const = default;
    };

    // A key and the value it holds now.
    struct Entry {
        QByteArray key;
        QByteArray value;
        bool operator==(const Entry&) const = default;
    };

    // What the MANIFEST says of the database's files.
    struct Manifest {
        std::vector<quint64> tables; // the live tables' file numbers, ascending
        quint64 logNumber = 0;       // logs numbered below it are already in tables
        quint64 prevLogNumber = 0;
        bool operator==(const Manifest&) const = default;
    };

    // A table's block at `offset` by its compression type: 0 stored, 1 Snappy; any other, or a
    // block that runs past the file, gives nothing.
    static std::optional<QByteArray> tableBlock(QByteArrayView file, quint64 offset, quint64 size);
    // A table's index block, found through its footer; nothing when the footer or the index
    // cannot be read.
    static std::optional<QByteArray> tableIndex(QByteArrayView file);

    // Each entry of a block (keys share a prefix with the entry before them), until the restart
    // array or the first entry that does not fit, or until `visit` returns false where it
    // returns a bool. False when the block's end cannot be found.
    template <typename Visit> static bool blockEntries(QByteArrayView block, Visit&& visit)
    {
        if (block.size() < 4) {
            return false;
        }
        quint64 restarts = 0;
        for (int i = 0; i < 4; ++i)
            restarts |= quint64(static_cast<unsigned char>(block[block.size() - 4 + i])) << (8 * i);
        if (restarts > quint64(block.size() - 4) / 4) {
            return false;
        }
        const qsizetype end = block.size() - 4 - qsizetype(restarts) * 4;
        QByteArray key;
        qsizetype pos = 0;
        while (pos < end) {
            quint64 shared, unshared, valueLength;
            if (!LevelDBLog::varint(block, &pos, end, &shared) ||
                !LevelDBLog::varint(block, &pos, end, &unshared) ||
                !LevelDBLog::varint(block, &pos, end, &valueLength) ||
                shared > quint64(key.size()) || unshared > quint64(end - pos) ||
                valueLength > quint64(end - pos) - unshared) {
                break;
            }
            key.truncate(qsizetype(shared));
            key.append(block.sliced(pos, qsizetype(unshared)));
            pos += qsizetype(unshared);
            const QByteArrayView value = block.sliced(pos, qsizetype(valueLength));
            pos += qsizetype(valueLength);
            if constexpr (std::is_same_v<
                              std::invoke_result_t<Visit, QByteArrayView, QByteArrayView>, bool>) {
                if (!visit(QByteArrayView(key), value))
                    break;
            } else {
                visit(QByteArrayView(key), value);
            }
        }
        return true;
    }

    // Whether a folder entry is one of a database's own files: a numbered log or table, a
    // MANIFEST, or CURRENT.
    static bool isDatabaseFile(QByteArrayView name);

    // The database files of `folder` by name, each with its size and time, in name order;
    // nothing when it holds none. The database only appends to its logs and MANIFEST and
    // writes every table and MANIFEST under a new name, so each write adds a file, removes one
    // or changes a size: this changes with every write, even when the file times cannot tell
    // the writes apart (several land within one tick of the file system's clock).
    static std::optional<QString> version(const QString& folder);

    // The writes of a log, each batch's entries numbered from its sequence on. A damaged
    // batch keeps the entries before the damage.
    static std::vector<Record> logRecords(QByteArrayView log);
    // The entries of a table's data blocks; nothing when its footer or index cannot be read.
    static std::vector<Record> tableRecords(QByteArrayView table);
    // The version edits of a MANIFEST replayed; nothing when an edit cannot be read whole,
    // since a view from part of the edits could bring back files the database dropped.
    static std::optional<Manifest> manifest(QByteArrayView bytes);
    // The newest write of each key, deletions taking their key away, in key byte order. Of
    // two writes with one sequence number (damage), the later in `records` stands.
    static std::vector<Entry> current(const std::vector<Record>& records);
    // The same as indexes into `records`: the write of each key that stands, in key byte order.
    static std::vector<std::size_t> standing(const std::vector<Record>& records);

    // One folder's view and the version of the files it was read from.
    struct Snapshot {
        QString stamp; // the folder, then each file's "path|size|seconds", joined
        std::vector<Entry> entries;
    };

    // Reads folders' views. A file is parsed once per version (tables never change; logs
    // grow), its values passed through `unpack` once, and a folder whose files are unchanged
    // gives the same snapshot again. Files larger than `maxFileSize` give nothing.
    class Reader {
    public:
        using Unpack = std::function<QByteArray(QByteArrayView)>;
        explicit Reader(Unpack unpack = {}, qint64 maxFileSize = 128 * 1024 * 1024);

        // The view of `folder`; an empty snapshot when it holds no database files.
        std::shared_ptr<const Snapshot> read(const QString& folder);
        // The files the view of `folder` is made of: the live tables, then the live logs.
        // Lacking a readable CURRENT and MANIFEST, every log and table of the folder.
        QStringList files(const QString& folder);
        // How many files were parsed (not served from memory); for tests and tools.
        int parses() const;

    private:
        struct Parsed {
            ForeignFile::Stamp stamp;
            std::vector<Record> records;
            std::optional<Manifest> manifest;
        };
        struct Live {
            QString path;
            ForeignFile::Stamp stamp;
        };
        const Parsed* parsed(const QString& file, const ForeignFile::Stamp& stamp);
        // The view's files, as the folder lists them; `manifestFile` receives the MANIFEST's
        // path when one was read.
        std::vector<Live> live(const QString& folder, QString* manifestFile);

        mutable std::mutex m_lock; // held for a whole read: reads of one folder never overlap
        Unpack m_unpack;
        qint64 m_maxFileSize;
        QHash<QString, Parsed> m_files;
        QHash<QString, FolderEntries::Remembered> m_listings; // the database files by folder
        QHash<QString, std::shared_ptr<const Snapshot>> m_views;
        int m_parses = 0;
    };
};

} // namespace purrlot
