/*
 * Rebuilds the current key-value pairs of a LevelDB folder from its files' bytes, without opening
 * the database. Reader::read() has live() pick the tables and logs that count, by way of CURRENT
 * and the manifest, has parsed() turn each into records, and lets current() reduce them to the
 * newest value of each key. Parsed files are cached by their stamps and snapshots by the joined
 * stamps. The reader's lock guards both caches: read(), files() and parses() take it, while live()
 * and parsed() expect it to be held.
 */
#include "core/claudeapp/LevelDBView.h"

#include "core/base/FolderEntries.h"
#include "core/base/StoreFile.h"
#include "core/claudeapp/LevelDBLog.h"
#include "core/claudeapp/Snappy.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <numeric>
#include <set>

namespace purrlot {

namespace {

constexpr qsizetype batchHeader = 12; // sequence number and entry count
constexpr qsizetype tableFooterSize = 48;
constexpr qsizetype blockTrailerSize = 5; // compression type and checksum
// Seven bytes of sequence number and one of kind, packed into one 64-bit number.
constexpr qsizetype internalKeyTrailer = 8;
constexpr quint64 tableMagic = 0xdb4775248b80fb57ull;
// CURRENT names one file; anything longer is not LevelDB's.
constexpr qint64 maxCurrentSize = 4096;

// Little-endian, for at most eight bytes: 01 02 gives 513. Nothing is checked here, so the caller
// must know that `at + bytes` lies within the data.
quint64 fixed(QByteArrayView data, qsizetype at, int bytes)
{
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= quint64(static_cast<unsigned char>(data[at + i])) << (8 * i);
    }
    return value;
}

// A varint length and that many bytes, which must end by `end`.
bool lengthPrefixed(QByteArrayView data, qsizetype* at, qsizetype end, QByteArrayView* out)
{
    quint64 length;
    // The length is compared with the bytes left rather than added to `*at`, so a huge one cannot
    // overflow. On failure `*at` may already be past the length.
    if (!LevelDBLog::varint(data, at, end, &length) || length > quint64(end - *at)) {
        return false;
    }
    *out = data.sliced(*at, qsizetype(length));
    *at += qsizetype(length);
    return true;
}

// The header holds the sequence number of the first entry and each later one counts up by one: a
// batch at 100 with three entries gives 100, 101 and 102. A broken entry ends the batch, and the
// entries before it stay.
void batchRecords(QByteArrayView batch, std::vector<LevelDBView::Record>& into)
{
    const qsizetype end = batch.size();
    if (end < batchHeader) {
        return;
    }
    quint64 sequence = fixed(batch, 0, 8);
    qsizetype at = batchHeader;
    while (at < end) {
        const auto tag = static_cast<unsigned char>(batch[at++]);
        if (tag != 0 && tag != 1) {
            return;
        }
        QByteArrayView key, value;
        // A deletion stores no value, so reading one would swallow the next entry's tag.
        if (!lengthPrefixed(batch, &at, end, &key) ||
            (tag == 1 && !lengthPrefixed(batch, &at, end, &value))) {
            return;
        }
        into.push_back({key.toByteArray(), sequence++,
                        tag == 1 ? LevelDBView::Kind::value : LevelDBView::Kind::deletion,
                        value.toByteArray()});
    }
}

} // namespace

// The size a block handle gives leaves out the five-byte trailer, which must fit as well. In a
// file of 100 bytes a block at 60 may have 35 bytes; with 36 only four are left and it is refused.
// Subtracting in this order keeps the unsigned numbers from wrapping.
std::optional<QByteArray> LevelDBView::tableBlock(QByteArrayView file, quint64 offset, quint64 size)
{
    const auto fileSize = quint64(file.size());
    if (offset > fileSize || size > fileSize - offset ||
        quint64(blockTrailerSize) > fileSize - offset - size) {
        return std::nullopt;
    }
    const QByteArrayView contents = file.sliced(qsizetype(offset), qsizetype(size));
    // The trailer's first byte tells how the contents are stored: 0 as they are, 1 with Snappy.
    // The checksum after it is not looked at.
    switch (file[qsizetype(offset + size)]) {
    case 0:
        return contents.toByteArray();
    case 1: {
        qsizetype consumed = 0;
        auto result = Snappy::decompress(contents, &consumed);
        // Bytes left over after unpacking mean that the block is not what its handle says, so it
        // is refused whole.
        if (!result.ok() || consumed != contents.size()) {
            return std::nullopt;
        }
        return std::move(result).value();
    }
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> LevelDBView::tableIndex(QByteArrayView file)
{
    if (file.size() < tableFooterSize || fixed(file, file.size() - 8, 8) != tableMagic) {
        return std::nullopt;
    }
    // The footer starts with two handles, each an offset and a size. The first is read only to get
    // to the second, the index block's. Stopping before the last eight bytes keeps a damaged
    // number from running into the magic.
    qsizetype at = file.size() - tableFooterSize;
    const qsizetype footerEnd = file.size() - 8;
    quint64 metaOffset, metaSize, indexOffset, indexSize;
    if (!LevelDBLog::varint(file, &at, footerEnd, &metaOffset) ||
        !LevelDBLog::varint(file, &at, footerEnd, &metaSize) ||
        !LevelDBLog::varint(file, &at, footerEnd, &indexOffset) ||
        !LevelDBLog::varint(file, &at, footerEnd, &indexSize)) {
        return std::nullopt;
    }
    return tableBlock(file, indexOffset, indexSize);
}

namespace {

// The number in a name such as 000123.log, here 123. An empty suffix means that the whole name
// must be digits. Nineteen digits always fit 64 bits, while twenty may not.
std::optional<quint64> fileNumber(QStringView name, QStringView suffix)
{
    if (!name.endsWith(suffix) || name.size() == suffix.size()) {
        return std::nullopt;
    }
    const QStringView digits = name.first(name.size() - suffix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }) ||
        digits.size() > 19) {
        return std::nullopt;
    }
    return digits.toULongLong();
}

// Padded to six digits as LevelDB names its files: 7 gives 000007.ldb. A longer number is not cut.
QString tableName(quint64 number, QStringView suffix)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')) + suffix.toString();
}

bool isLog(QStringView name)
{
    return fileNumber(name, u".log").has_value();
}

} // namespace

// LevelDB's LOCK and LOG do not match, so a change in them alone alters neither the version nor
// what is read.
bool LevelDBView::isDatabaseFile(QByteArrayView name)
{
    // At least one character must stand between prefix and suffix, because all_of would accept an
    // empty run of digits.
    const auto numbered = [&](QByteArrayView prefix, QByteArrayView suffix) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix) ||
            name.size() <= prefix.size() + suffix.size()) {
            return false;
        }
        const QByteArrayView digits =
            name.sliced(prefix.size(), name.size() - prefix.size() - suffix.size());
        return std::all_of(digits.begin(), digits.end(),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    return name == "CURRENT" || numbered("", ".log") || numbered("", ".ldb") ||
           numbered("", ".sst") || numbered("MANIFEST-", "");
}

// Built from the listing alone, by name, size and modification time; no file is opened. A folder
// without database files has no version.
std::optional<QString> LevelDBView::version(const QString& folder)
{
    std::vector<QString> files;
    FolderEntries::forEach(
        folder, [](QByteArrayView name) { return isDatabaseFile(name); },
        [&](const FolderEntries::Item& item) {
            if (item.kind == FolderEntries::Kind::file) {
                files.push_back(
                    ForeignFile::Stamp{item.size, double(item.modifiedMillis) / 1000.0}.text(
                        QString::fromUtf8(item.name)));
            }
        });
    if (files.empty()) {
        return std::nullopt;
    }
    // The listing's order is the file system's, which may differ from one listing to the next.
    std::sort(files.begin(), files.end());
    QString out = folder;
    for (const QString& file : files) {
        out += u'\n' + file;
    }
    return out;
}

// Records keep the order of the log, which standing() falls back on when two sequence numbers are
// equal.
std::vector<LevelDBView::Record> LevelDBView::logRecords(QByteArrayView log)
{
    std::vector<Record> records;
    for (const QByteArray& batch : LevelDBLog::records(log)) {
        batchRecords(batch, records);
    }
    return records;
}

std::vector<LevelDBView::Record> LevelDBView::tableRecords(QByteArrayView file)
{
    std::vector<Record> records;
    const auto index = tableIndex(file);
    if (!index) {
        return records;
    }
    // Each value in the index block is the handle of one data block. A handle or block that cannot
    // be read costs its own records only, and the others are still read.
    LevelDBView::blockEntries(*index, [&](QByteArrayView, QByteArrayView handle) {
        qsizetype pos = 0;
        quint64 blockOffset, blockSize;
        if (!LevelDBLog::varint(handle, &pos, handle.size(), &blockOffset) ||
            !LevelDBLog::varint(handle, &pos, handle.size(), &blockSize)) {
            return;
        }
        const auto block = tableBlock(file, blockOffset, blockSize);
        if (!block) {
            return;
        }
        LevelDBView::blockEntries(*block, [&](QByteArrayView key, QByteArrayView value) {
            // An internal key ends with eight bytes: the sequence number and the kind.
            if (key.size() < internalKeyTrailer) {
                return;
            }
            // The kind is the low byte and the sequence number the rest: 1281 is 5 << 8 | 1, a
            // value with sequence number 5.
            const quint64 trailer = fixed(key, key.size() - internalKeyTrailer, 8);
            const auto kind = static_cast<unsigned char>(trailer & 0xFF);
            if (kind > 1) {
                return;
            }
            // Deletions are kept as records, since they must hide older values of the key that
            // stand in other files.
            records.push_back({key.first(key.size() - internalKeyTrailer).toByteArray(),
                               trailer >> 8, kind == 1 ? Kind::value : Kind::deletion,
                               kind == 1 ? value.toByteArray() : QByteArray()});
        });
    });
    return records;
}

// Replays the edits from the first to the last to find the tables still in use. Any field that
// cannot be read gives up the whole manifest, because half a replay could list dropped tables or
// miss new ones; live() then takes every table and log.
std::optional<LevelDBView::Manifest> LevelDBView::manifest(QByteArrayView bytes)
{
    enum Tag : quint64 {
        comparator = 1,
        logNumber = 2,
        nextFileNumber = 3,
        lastSequence = 4,
        compactPointer = 5,
        deletedFile = 6,
        newFile = 7,
        prevLogNumber = 9,
    };
    const std::vector<QByteArray> edits = LevelDBLog::records(bytes);
    if (edits.empty()) {
        return std::nullopt;
    }
    Manifest out;
    // Keyed by level as well, so a table moved from level 1 to 2 goes out as {1, 7} and in as {2,
    // 7}, and 7 stays listed whichever comes first.
    std::set<std::pair<quint64, quint64>> live; // level, file number
    for (const QByteArray& edit : edits) {
        const qsizetype end = edit.size();
        qsizetype at = 0;
        while (at < end) {
            quint64 tag, a, b;
            QByteArrayView text;
            if (!LevelDBLog::varint(edit, &at, end, &tag)) {
                return std::nullopt;
            }
            bool ok = true;
            switch (tag) {
            case comparator:
                ok = lengthPrefixed(edit, &at, end, &text);
                break;
            // Later edits overwrite earlier ones, so the last log number stands.
            case logNumber:
                ok = LevelDBLog::varint(edit, &at, end, &out.logNumber);
                break;
            // Not needed, but it must be read to reach the next tag.
            case nextFileNumber:
            case lastSequence:
                ok = LevelDBLog::varint(edit, &at, end, &a);
                break;
            case prevLogNumber:
                ok = LevelDBLog::varint(edit, &at, end, &out.prevLogNumber);
                break;
            case compactPointer:
                ok =
                    LevelDBLog::varint(edit, &at, end, &a) && lengthPrefixed(edit, &at, end, &text);
                break;
            case deletedFile:
                ok = LevelDBLog::varint(edit, &at, end, &a) &&
                     LevelDBLog::varint(edit, &at, end, &b);
                live.erase({a, b});
                break;
            // The size and the smallest and largest keys are only stepped over; level and number
            // are enough to find the file.
            case newFile: {
                quint64 size;
                ok = LevelDBLog::varint(edit, &at, end, &a) &&
                     LevelDBLog::varint(edit, &at, end, &b) &&
                     LevelDBLog::varint(edit, &at, end, &size) &&
                     lengthPrefixed(edit, &at, end, &text) && lengthPrefixed(edit, &at, end, &text);
                if (ok) {
                    live.insert({a, b});
                }
                break;
            }
            // The length of an unknown field cannot be told, so nothing after it could be read in
            // step.
            default:
                ok = false;
            }
            if (!ok) {
                return std::nullopt;
            }
        }
    }
    for (const auto& [level, number] : live) {
        out.tables.push_back(number);
    }
    // The set is ordered by level first, so the numbers need sorting again before unique() can
    // drop one listed at two levels.
    std::sort(out.tables.begin(), out.tables.end());
    out.tables.erase(std::unique(out.tables.begin(), out.tables.end()), out.tables.end());
    return out;
}

// Gives the indices of the records that still hold: the newest of each key, unless that is a
// deletion. If a key has a value at 5 and a deletion at 9, the deletion sorts first and yields
// nothing, and the value at 5 is then passed over as older.
std::vector<std::size_t> LevelDBView::standing(const std::vector<Record>& records)
{
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Record& x = records[a];
        const Record& y = records[b];
        if (const int c = x.key.compare(y.key); c != 0) {
            return c < 0;
        }
        // On equal sequence numbers the later record wins. read() appends tables before logs, so
        // that is the log's copy.
        return x.sequence != y.sequence ? x.sequence > y.sequence : a > b;
    });
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Record& newest = records[order[i]];
        // The first record of a run of equal keys is the newest, so any record whose key equals
        // the one before it is outdated.
        if (i > 0 && records[order[i - 1]].key == newest.key) {
            continue;
        }
        if (newest.kind == Kind::value) {
            out.push_back(order[i]);
        }
    }
    return out;
}

// The entries come out sorted by key, byte by byte, as standing() orders them.
std::vector<LevelDBView::Entry> LevelDBView::current(const std::vector<Record>& records)
{
    std::vector<Entry> entries;
    for (const std::size_t i : standing(records)) {
        entries.push_back({records[i].key, records[i].value});
    }
    return entries;
}

LevelDBView::Reader::Reader(Unpack unpack, qint64 maxFileSize)
    : m_unpack(std::move(unpack)), m_maxFileSize(maxFileSize)
{
}

int LevelDBView::Reader::parses() const
{
    std::lock_guard lock(m_lock);
    return m_parses;
}

// Gives the cached parse while the stamp is the same, and otherwise reads the file anew. The
// pointer leads into m_files, where the next insert or removal may invalidate it, so use it before
// calling again. A file that was not read gives nullptr and is not counted.
const LevelDBView::Reader::Parsed* LevelDBView::Reader::parsed(const QString& file,
                                                               const ForeignFile::Stamp& stamp)
{
    if (const auto found = m_files.constFind(file);
        found != m_files.constEnd() && found->stamp == stamp) {
        return &*found;
    }
    // Dropped before the read, so that a failed read leaves no outdated parse behind.
    m_files.remove(file);
    const StoreFile::Bytes bytes =
        StoreFile::readBytes(file, m_maxFileSize, StoreFile::Links::refuse);
    if (bytes.kind != StoreFile::Bytes::Kind::read) {
        return nullptr;
    }
    ++m_parses;
    Parsed parsed{stamp, {}, {}};
    const QString name = file.section(u'/', -1);
    if (name.startsWith(QStringLiteral("MANIFEST-"))) {
        parsed.manifest = manifest(bytes.bytes);
    } else {
        // live() passes only manifests, logs and tables, so what is neither of the first two is a
        // table.
        parsed.records = isLog(name) ? logRecords(bytes.bytes) : tableRecords(bytes.bytes);
        // Values are unpacked once, on the way into the cache; later reads of the unchanged file
        // get them unpacked.
        if (m_unpack) {
            for (Record& record : parsed.records) {
                if (record.kind == Kind::value) {
                    record.value = m_unpack(record.value);
                }
            }
        }
    }
    return &*m_files.insert(file, std::move(parsed));
}

QStringList LevelDBView::Reader::files(const QString& folder)
{
    std::lock_guard lock(m_lock);
    QStringList out;
    for (const Live& file : live(folder, nullptr)) {
        out.append(file.path);
    }
    return out;
}

// Lists the files that make up the database now, tables before logs. `manifestFile`, when given,
// receives the manifest's path so that read() can keep its parse.
std::vector<LevelDBView::Reader::Live> LevelDBView::Reader::live(const QString& folder,
                                                                 QString* manifestFile)
{
    QHash<QString, ForeignFile::Stamp> stamps;
    std::vector<QString> logs, tables;
    // Only the database's own files are looked at, so that no crowd of other files beside
    // them costs more than their names.
    FolderEntries::forEach(
        folder, [](QByteArrayView name) { return isDatabaseFile(name); },
        [&](const FolderEntries::Item& item) {
            if (item.kind != FolderEntries::Kind::file) {
                return;
            }
            const QString name = QString::fromUtf8(item.name);
            stamps.insert(name, {item.size, double(item.modifiedMillis) / 1000.0});
            if (isLog(name)) {
                logs.push_back(name);
            } else if (fileNumber(name, u".ldb") || fileNumber(name, u".sst")) {
                tables.push_back(name);
            }
        },
        m_listings[folder]);
    // Compared as numbers, because as text 1000000.ldb would come before 999999.ldb. The name
    // settles equal numbers, such as one table under both suffixes.
    const auto byNumber = [](const QString& a, const QString& b) {
        const quint64 x = a.section(u'.', 0, 0).toULongLong();
        const quint64 y = b.section(u'.', 0, 0).toULongLong();
        return x != y ? x < y : a < b;
    };
    std::sort(logs.begin(), logs.end(), byNumber);
    std::sort(tables.begin(), tables.end(), byNumber);

    std::optional<Manifest> manifest;
    // CURRENT holds the manifest's name and a newline; without the newline the name may be cut
    // short and is not used.
    if (const auto current = StoreFile::readBytes(folder + QStringLiteral("/CURRENT"),
                                                  maxCurrentSize, StoreFile::Links::refuse);
        current.kind == StoreFile::Bytes::Kind::read && current.bytes.endsWith('\n')) {
        const QString name = QString::fromUtf8(current.bytes.chopped(1));
        // Nine is the length of the prefix, and digits alone may follow, so the name cannot lead
        // out of the folder. The manifest must also be in this listing, which supplies its stamp.
        if (name.startsWith(u"MANIFEST-") && fileNumber(QStringView(name).sliced(9), u"") &&
            stamps.contains(name)) {
            const QString path = folder + u'/' + name;
            if (const Parsed* found = parsed(path, stamps.value(name))) {
                // May still be empty if the manifest did not decode. Its path is reported all the
                // same, so that the parse is kept and not repeated at each read.
                manifest = found->manifest;
                if (manifestFile) {
                    *manifestFile = path;
                }
            }
        }
    }

    std::vector<Live> out;
    const auto add = [&](const QString& name) {
        out.push_back({folder + u'/' + name, stamps.value(name)});
    };
    // Without a manifest everything in the folder counts, leftovers included, and the sequence
    // numbers alone decide which record is newest.
    if (!manifest) {
        std::for_each(tables.begin(), tables.end(), add);
        std::for_each(logs.begin(), logs.end(), add);
        return out;
    }
    for (const quint64 number : manifest->tables) {
        // The manifest gives only the number, so both suffixes are tried and .ldb wins. A listed
        // table that is not in the folder is passed over.
        for (const QStringView suffix : {u".ldb", u".sst"}) {
            const QString name = tableName(number, suffix);
            if (stamps.contains(name)) {
                add(name);
                break;
            }
        }
    }
    for (const QString& name : logs) {
        const quint64 number = *fileNumber(name, u".log");
        // Logs below the log number are already in the tables: with 12, 000011.log is left out and
        // 000012.log is read. The previous log counts too while the manifest names it.
        if (number >= manifest->logNumber || number == manifest->prevLogNumber) {
            add(name);
        }
    }
    return out;
}

std::shared_ptr<const LevelDBView::Snapshot> LevelDBView::Reader::read(const QString& folder)
{
    std::lock_guard lock(m_lock);
    QString manifestFile;
    const std::vector<Live> files = live(folder, &manifestFile);
    QString stamp = folder;
    std::vector<Record> records;
    // The manifest is not among the live files, so without this entry the clean-up below would
    // drop its parse.
    QSet<QString> kept{manifestFile};
    for (const Live& file : files) {
        const Parsed* found = parsed(file.path, file.stamp);
        // A file that could not be read is missing from the stamp as well as from the records, so
        // the view is rebuilt once it can be read.
        if (!found) {
            continue;
        }
        kept.insert(file.path);
        stamp += u'\n' + file.stamp.text(file.path);
        records.insert(records.end(), found->records.begin(), found->records.end());
    }
    // Only the files of this read stay parsed, of this folder.
    const QString prefix = folder + u'/';
    // erase() returns the next position, so the loop steps on only past what it keeps. The slash
    // in the prefix spares a neighbour folder whose name merely begins the same.
    for (auto it = m_files.begin(); it != m_files.end();) {
        it = it.key().startsWith(prefix) && !kept.contains(it.key()) ? m_files.erase(it)
                                                                     : std::next(it);
    }
    if (const auto old = m_views.constFind(folder);
        old != m_views.constEnd() && (*old)->stamp == stamp) {
        return *old;
    }
    // A changed folder gets a new snapshot instead of an altered one, so whoever still holds the
    // old one sees it unchanged.
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->stamp = stamp;
    snapshot->entries = current(records);
    m_views.insert(folder, snapshot);
    return snapshot;
}

} // namespace purrlot
