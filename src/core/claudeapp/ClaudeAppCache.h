#pragma once

#include "core/base/AppPaths.h"
#include "core/base/EnumStrings.h"
#include "core/base/FolderEntries.h"
#include "core/claudeapp/LevelDBView.h"
#include "core/claudeapp/ParseMemo.h"
#include "core/system/FileStream.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace purrlot {

// The shared layer under the Claude desktop app readers: finds the newest files of the app's
// IndexedDB folders, unpacks each by its format, keeps the result for as long as the file's
// size and modification date stay the same, and says which files contain a marker text.
// Nothing here writes to the app's files, logs, or fails: a file that cannot be used simply
// gives no data.
class ClaudeAppCache {
public:
    // How a file's bytes were turned into usable data.
    enum class Format {
        snappyBlob,    // FF 11 02 and one Snappy block that is the rest of the file
        blobReference, // FF 11 01: the value lives in a blob file; no data here
        log,           // a LevelDB log: the unpacked values of its puts, one after another
        table,         // a LevelDB table: its data blocks, each unpacked by its own type
        snappy,        // a Snappy block found by probing the first offsets
        raw,           // none of the above: the bytes as they are
        database,      // a LevelDB folder's current values, each unpacked
    };

    struct Unpacked {
        QByteArray data;
        QString stamp; // path|size|seconds since 1970: the file version readers memoise by
        Format format = Format::raw;
        // The stored values one by one, each unpacked, where the file keeps several (a log's
        // puts, a table's entries); empty when the whole file is one value, `data`.
        std::vector<QByteArray> values;
        bool operator==(const Unpacked&) const = default;

        // Each value of the file: `values`, or `data` alone.
        std::vector<QByteArrayView> each() const;
        // Whether the marker's bytes stand in `data` or in one of the values.
        bool contains(QByteArrayView marker) const;
        // The bytes held for this file.
        qint64 heldBytes() const;
    };

    template <typename T> using ParseMemo = purrlot::ParseMemo<T>;

    static constexpr int maxCandidates = 8;
    static constexpr int maxResults = 6;
    // Larger files are not read: a Snappy block cannot declare more than 64 MiB.
    static constexpr qint64 maxFileSize = 128 * 1024 * 1024;
    // The unpacked bytes the shared cache holds at most, whatever the app's folders hold.
    static constexpr qint64 cacheBudget = 128 * 1024 * 1024;

    // The cache of unpacked files. One shared instance serves the program; tests make their own.
    // It holds at most `budget` unpacked bytes. Files that held what a marker search looked for
    // are useful: they stay in the searches while they exist, even when newer files crowd them
    // out of the newest few, and the cache gives up other files' bytes before theirs. Other
    // files' bytes are kept only while they are small (a sixteenth of the budget in all).
    // Apart from the bytes, the cache remembers for each version of a file (its size and
    // modification time) which of the markers it knows the file held, so that a file that has
    // not changed is never read again to tell, however large it is and whatever it unpacked to.
    //
    // A file that changed is read once, however many callers want its bytes at the same time:
    // those that come while it is being read wait for that read and share its bytes.
    class Decompressed {
    public:
        // How a file's bytes are read: `readFile` unless told otherwise.
        using Read = std::function<std::optional<QByteArray>(const QString& file)>;

        // `markers`: looked for in every file read, besides those asked for.
        explicit Decompressed(qint64 budget = cacheBudget, QList<QByteArray> markers = {},
                              Read read = {});

        std::optional<Unpacked> stamped(const QString& file);
        // The file's bytes when they contain one of `markers` (none empty), which makes the
        // file useful; nothing when they contain none of them or the file cannot be read.
        std::optional<Unpacked> holding(const QString& file,
                                        const std::vector<QByteArrayView>& markers);
        // Drops every entry whose file is not in `files`, and forgets that the others were
        // useful.
        void retain(const QStringList& files);
        // The useful files below `folder`.
        QStringList useful(const QString& folder);
        // How many times a file's bytes were read (not served from the cache).
        int reads() const { return m_reads.load(); }
        // How many times a caller waited for a read of the same file that another had begun.
        int waits() const { return m_waits.load(); }
        // The unpacked bytes held now.
        qint64 heldBytes();

    private:
        struct Version {
            qint64 size = 0;
            qint64 modifiedMillis = 0;
            QString stamp;
        };
        struct Entry {
            qint64 size = 0;
            qint64 modifiedMillis = 0;
            bool kept = false; // `data` and `values` are held
            QByteArray data;
            Format format = Format::raw;
            std::vector<QByteArray> values;
            qint64 held = 0; // the bytes of `data` and `values`
            quint64 lastUse = 0;
            QList<QByteArray> holds; // markers the file's bytes contain
            QList<QByteArray> lacks; // markers they do not
        };
        // A file's bytes as one read gave them, with the markers they were found to hold.
        struct Loaded {
            Unpacked unpacked;
            QList<QByteArray> holds;
            QList<QByteArray> lacks;
        };
        // A read under way, which callers wanting the same version of the file wait for.
        struct Loading {
            qint64 size = 0;
            qint64 modifiedMillis = 0;
            bool done = false;
            std::optional<Loaded> loaded; // nothing when the file could not be read
        };
        static std::optional<Version> versionOf(const QString& file);
        // Reads and unpacks the file, notes what it holds of the known markers and `asked`, and
        // keeps its bytes where the budget allows; or waits for the read of the same version
        // another caller has begun, and takes its bytes.
        std::optional<Loaded> load(const QString& file, const Version& version,
                                   const std::vector<QByteArrayView>& asked);
        // The read itself, by the caller that began it.
        std::optional<Loaded> readAndUnpack(const QString& file, const Version& version,
                                            const QList<QByteArray>& markers);
        // Another caller's read of the same version, once it is done, with `asked` looked for
        // in its bytes where that read did not look for them.
        std::optional<Loaded> awaitRead(std::unique_lock<std::mutex>& lock, const QString& file,
                                        std::shared_ptr<Loading> loading,
                                        const std::vector<QByteArrayView>& asked);
        // Whether the entry's file holds `marker`: true, false, or nothing when that is not
        // known. Called with the lock held.
        static std::optional<bool> knownHolds(Entry& entry, QByteArrayView marker);
        // Drops the bytes of entries, keeping what they held, until `bytes` more fit: other
        // files' before useful ones, each kind least recently used first; a file that is not
        // useful never makes a useful one give up its bytes, and fits only in the share other
        // files may hold. False when the room cannot be made. Called with the lock held.
        bool makeRoom(const QString& file, qint64 bytes, bool useful);
        void drop(Entry& entry);
        static bool isUseful(const Entry& entry) { return !entry.holds.isEmpty(); }

        std::mutex m_lock;
        std::condition_variable m_readDone; // a read under way ended
        QHash<QString, Entry> m_entries;
        QHash<QString, std::shared_ptr<Loading>> m_loading; // reads under way, by file
        Read m_read;
        QSet<QString> m_useful;
        QList<QByteArray> m_markers; // looked for in every file read
        qint64 m_budget;
        qint64 m_held = 0;
        qint64 m_heldOthers = 0; // of it, the bytes of files that are not useful
        quint64 m_clock = 0;
        std::atomic<int> m_reads{0};
        std::atomic<int> m_waits{0};
    };

    // The deepest the app writes below one of its IndexedDB folders: a blob folder's files
    // stand at <db>/<2 hex>/<n>, two folders down; deeper folders are not entered.
    static constexpr int maxFolderDepth = 2;
    // The entries one walk of a folder looks at, at most, however many it holds.
    static constexpr std::size_t maxWalkEntries = 250'000;

    // Walks of the app's IndexedDB folders for their newest files. Links are never followed
    // out of the app's folder (the one that holds IndexedDB), nothing deeper than the app
    // writes is read, and a walk looks at a bounded number of entries; what is passed over is
    // noted in the debug log once. A folder whose stamp has not changed since the last walk is
    // not listed again, however many entries it holds, and one the cap cut short stays as the
    // cut left it until it changes: a crowd that nobody touches costs nothing after the first
    // walk. The app writes each file below a folder's top once; the top's own files (a
    // database's, which grow in place) are looked at again by name.
    class Walker {
    public:
        explicit Walker(std::size_t maxEntries = maxWalkEntries) : m_maxEntries(maxEntries) {}

        // The newest files of `folder`, at most `maxCandidates`, newest first; files of equal
        // date in the order the walk met them.
        QStringList candidates(const QString& folder);

        struct Counts {
            std::uint64_t listed = 0; // folders whose entries were read
            std::uint64_t looked = 0; // entries looked at in them
        };
        Counts counts();

    private:
        struct File {
            QByteArray name;
            std::int64_t modifiedMillis = 0;
        };
        struct Folder {
            FolderEntries::FolderStamp stamp;
            bool remembered = false; // the files and folders below stand while the stamp does
            bool capped = false;     // the walk's cap left some of its entries out
            // The app's own first, then the others; of each folder only the files that can be
            // among a walk's newest are remembered.
            std::vector<File> files;
            std::vector<QByteArray> folders; // the same
            std::size_t ownFiles = 0;
            std::size_t ownFolders = 0;
            // The entries its listing took of the walk's cap: the app's own, then the others.
            std::size_t ownEntries = 0;
            std::size_t otherEntries = 0;
        };
        void noteOnce(const QString& folder, const QString& what);

        std::mutex m_lock; // held for a whole walk: walks of one folder never overlap
        std::size_t m_maxEntries;
        QHash<QString, Folder> m_folders; // subfolders, by path
        QSet<QString> m_noted;
        Counts m_counts;
    };
    static Walker& walker();

    // Table footers end with this number.
    static constexpr quint64 tableMagic = 0xdb4775248b80fb57ull;

    static Decompressed& decompressed();
    // What the program's cache looks for in every file it reads: each reader's markers.
    static QList<QByteArray> markers();

    // The host of the Claude web origin, which names the IndexedDB folders.
    static QString webHost();
    // The Claude app's data folder: $XDG_CONFIG_HOME/Claude.
    static QString appFolder(const AppPaths& paths);
    // The Claude app's IndexedDB folder: $XDG_CONFIG_HOME/Claude/IndexedDB.
    static QString indexedDBRoot(const AppPaths& paths);
    // The LevelDB folder of the Claude app's Local Storage.
    static QString localStorageRoot(const AppPaths& paths);
    // The blob folder, then the LevelDB folder, of the web origin below `root`.
    static std::array<QString, 2> searchDirectories(const QString& root);
    // How far a watch on one of those folders reaches: as far as a walk of it does.
    static FileStream::Reach watchReach(const QString& folder);
    // The 8 newest regular files below `folder` (subfolders the app writes included), newest
    // first, through the shared walker.
    static QStringList candidates(const QString& folder);

    // A Snappy block at the first of offsets 0 to 8 that yields any bytes, else the input.
    static QByteArray decompress(QByteArrayView data);
    // One stored value: the blob wrappers by their marker, else `decompress`.
    static QByteArray unpackValue(QByteArrayView value);
    // A whole file's bytes, by the file's format.
    static Unpacked unpack(const QString& file, const QByteArray& bytes);

    static std::optional<QByteArray> decompressedContents(const QString& file);

    // The views of the app's LevelDB folders, each value unpacked. One shared instance serves
    // the program.
    static LevelDBView::Reader& databases();
    // The current values of the LevelDB folder, as the database reads them (a value written
    // over or deleted is gone), as one file of many values whose stamp is the view's version.
    static Unpacked database(const QString& folder);
    static Unpacked database(const QString& folder, LevelDBView::Reader& reader);

    // The unpacked candidates of the blob folder, then the LevelDB folder's current values,
    // whose data contain the marker's UTF-8 bytes; at most 6, in candidate order. Prunes the
    // cache to the candidates.
    static std::vector<Unpacked> allUnpackedStamped(const QString& marker, const QString& root);
    static std::vector<Unpacked> allUnpackedStamped(const QString& marker, const QString& root,
                                                    Decompressed& cache);

    // The app's version from its Info.plist (macOS only; there is none on Linux).
    static std::optional<QString> appVersion();
    static std::optional<QString> appVersion(const QString& infoPlist);

    // What this system shows of the Claude app: whether its data folder holds anything, and
    // its version as the app's own log last wrote it at start ("Starting app { appVersion:
    // '0.12.16', ... }" in logs/main.log, else the rotated logs/main.old.log).
    struct Install {
        bool present = false;
        std::optional<QString> version;
        bool operator==(const Install&) const = default;
    };
    static Install install(const AppPaths& paths);
    // The version the last start of the app wrote into the log text, if any.
    static std::optional<QString> versionInLog(QByteArrayView log);
    // How reports name the app: its version, "version unknown" or "not found".
    static QString describe(const Install& install);

    // The unpacked values of every put in a LevelDB log, read from its file or given whole.
    static std::vector<QByteArray> logValues(const QString& file);
    static std::vector<QByteArray> logValues(QByteArrayView log);

    // The file's bytes in a buffer of our own (never mapped: a file cut short while mapped
    // would end the process), or nothing when it is no regular file, too large or unreadable.
    static std::optional<QByteArray> readFile(const QString& file);
};

template <>
inline constexpr auto
    rawStrings<ClaudeAppCache::Format> = std::to_array<RawString<ClaudeAppCache::Format>>(
        {{ClaudeAppCache::Format::snappyBlob, u"snappyBlob"},
         {ClaudeAppCache::Format::blobReference, u"blobReference"},
         {ClaudeAppCache::Format::log, u"log"},
         {ClaudeAppCache::Format::table, u"table"},
         {ClaudeAppCache::Format::snappy, u"snappy"},
         {ClaudeAppCache::Format::raw, u"raw"},
         {ClaudeAppCache::Format::database, u"database"}});

} // namespace purrlot
