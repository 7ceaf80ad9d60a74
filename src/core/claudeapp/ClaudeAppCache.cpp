/*
 * Finds the desktop app's stored web data, unpacks it and hands back what contains a given marker;
 * it also reads the app's version from its logs or property list. A search lists the blob files,
 * asks the Decompressed cache for each, and then adds the LevelDB folder as a single result. The
 * cache knows a file by size and modification time and remembers which markers it holds or lacks,
 * even after its bytes are dropped to stay within the budget. Its entries, running reads and
 * useful files share one lock, which is released while a file is read and unpacked.
 */
#include "core/claudeapp/ClaudeAppCache.h"

#include "core/base/ForeignFile.h"
#include "core/base/StoreFile.h"
#include "core/claudeapp/ClaudeCodeSessions.h"
#include "core/claudeapp/ClaudeConversations.h"
#include "core/claudeapp/CoworkCatalogue.h"
#include "core/claudeapp/LevelDBLog.h"
#include "core/claudeapp/LevelDBView.h"
#include "core/claudeapp/MarkerSearch.h"
#include "core/claudeapp/Snappy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdint>
#include <functional>

namespace purrlot {

namespace {

constexpr int probeOffsets = 9;

bool startsWithAt(QByteArrayView data, qsizetype at, const char (&marker)[4])
{
    // The marker array has four chars because of the literal's closing zero; three are compared.
    // The size test must come first, as sliced requires a range inside the data.
    return at + 3 <= data.size() && data.sliced(at, 3) == QByteArrayView(marker, 3);
}

// Snappy that must use exactly the given bytes.
std::optional<QByteArray> wholeSnappy(QByteArrayView block)
{
    qsizetype consumed = 0;
    auto result = Snappy::decompress(block, &consumed);
    // Bytes left over mean that the block did not fill its wrapper, so the result is refused even
    // though it decoded.
    if (!result.ok() || consumed != block.size()) {
        return std::nullopt;
    }
    return std::move(result).value();
}

// The values of one data block's entries, each unpacked as a stored value; deletions have
// none. Keys are shared with the entry before them, so each is rebuilt to read its type.
bool blockValues(QByteArrayView block, std::vector<QByteArray>& into, qint64& total)
{
    bool fits = true;
    LevelDBView::blockEntries(block, [&](QByteArrayView key, QByteArrayView value) {
        // An internal key ends with eight bytes of sequence and type; type 1 holds a value.
        if (key.size() < 8 || key[key.size() - 8] != 1) {
            return true;
        }
        QByteArray unpacked = ClaudeAppCache::unpackValue(value);
        // The total runs across all blocks of one table, so the limit applies to the table's
        // unpacked values together. Values taken before it was crossed stay in `into`.
        total += unpacked.size();
        if (total > ClaudeAppCache::maxFileSize) {
            fits = false;
            return false;
        }
        into.push_back(std::move(unpacked));
        return true;
    });
    return fits;
}

struct TableContents {
    QByteArray blocks;              // the data blocks as stored, one after another
    std::vector<QByteArray> values; // the entries' values, unpacked
};

// A table's data blocks, found through its index block; nothing when the footer or the index
// cannot be read.
std::optional<TableContents> tableContents(QByteArrayView file)
{
    const auto index = LevelDBView::tableIndex(file);
    if (!index) {
        return std::nullopt;
    }
    // Each index entry's value is the handle of a data block.
    TableContents out;
    qint64 valueBytes = 0;
    // Once the values pass the limit no further block is unpacked into values, while the blocks
    // themselves are still collected up to a limit of their own.
    bool valuesFit = true;
    const bool indexRead =
        LevelDBView::blockEntries(*index, [&](QByteArrayView, QByteArrayView handle) {
            // The handle is two varints in a row, offset and then size; pos carries the place from
            // one to the other. An unreadable handle skips its block and the walk goes on.
            qsizetype pos = 0;
            quint64 blockOffset, blockSize;
            if (!LevelDBLog::varint(handle, &pos, handle.size(), &blockOffset) ||
                !LevelDBLog::varint(handle, &pos, handle.size(), &blockSize)) {
                return true;
            }
            if (const auto block = LevelDBView::tableBlock(file, blockOffset, blockSize)) {
                if (qint64(out.blocks.size()) + block->size() > ClaudeAppCache::maxFileSize) {
                    return false;
                }
                out.blocks.append(*block);
                if (valuesFit) {
                    valuesFit = blockValues(*block, out.values, valueBytes);
                }
            }
            return true;
        });
    // Without a readable index the file is not taken for a table, and unpack goes on to its looser
    // tests.
    if (!indexRead) {
        return std::nullopt;
    }
    return out;
}

} // namespace

QList<QByteArray> ClaudeAppCache::markers()
{
    // This is the list the shared cache starts with; `holding` adds the markers it is asked for.
    return {ClaudeConversations::marker.toUtf8(), ClaudeConversations::transcriptMarker.toUtf8(),
            ClaudeCodeSessions::marker.toUtf8(), CoworkCatalogue::markers[0].toByteArray(),
            CoworkCatalogue::markers[1].toByteArray()};
}

ClaudeAppCache::Decompressed& ClaudeAppCache::decompressed()
{
    // Each file read is looked at for everything the readers look for, so that a file read for
    // one reader is not read again for the next.
    static Decompressed shared(cacheBudget, markers());
    return shared;
}

QString ClaudeAppCache::webHost()
{
    return QStringLiteral("claude.ai");
}

QString ClaudeAppCache::appFolder(const AppPaths& paths)
{
    return paths.configHome + QStringLiteral("/Claude");
}

QString ClaudeAppCache::indexedDBRoot(const AppPaths& paths)
{
    return appFolder(paths) + QStringLiteral("/IndexedDB");
}

QString ClaudeAppCache::localStorageRoot(const AppPaths& paths)
{
    return appFolder(paths) + QStringLiteral("/Local Storage/leveldb");
}

std::array<QString, 2> ClaudeAppCache::searchDirectories(const QString& root)
{
    const QString prefix = root + QStringLiteral("/https_") + webHost();
    // The order counts: allUnpackedStamped takes the first as the blob folder and the second as
    // the database.
    return {prefix + QStringLiteral("_0.indexeddb.blob"),
            prefix + QStringLiteral("_0.indexeddb.leveldb")};
}

FileStream::Reach ClaudeAppCache::watchReach(const QString& folder)
{
    // cleanPath resolves the dots in the text alone, so this also works while the folder does not
    // exist yet. For a folder inside IndexedDB the result is the app's own folder.
    return {QDir::cleanPath(folder + QStringLiteral("/../..")), maxFolderDepth};
}

QStringList ClaudeAppCache::candidates(const QString& folder)
{
    return walker().candidates(folder);
}

namespace {

// A Snappy block at the first of the first nine offsets that yields any bytes. An empty block
// (a single 0x00, common in V8 padding) says nothing about the data, so the probe goes on.
std::optional<QByteArray> probe(QByteArrayView data)
{
    // Unlike wholeSnappy this does not ask how many bytes were used, so it is a guess for data
    // whose header length is unknown. Empty data yields nothing, because the loop never starts.
    for (qsizetype offset = 0; offset < probeOffsets && offset < data.size(); ++offset) {
        auto result = Snappy::decompress(data.sliced(offset));
        if (result.ok() && !result.value().isEmpty()) {
            return std::move(result).value();
        }
    }
    return std::nullopt;
}

// The useful files that are still regular files and not among `newest`, newest first, at most
// as many as a folder has candidates.
QStringList usefulFiles(const QStringList& useful, const QStringList& newest)
{
    struct Found {
        QString path;
        QDateTime modified;
    };
    std::vector<Found> found;
    for (const QString& file : useful) {
        const QFileInfo info(file);
        // Leaving out what `newest` already lists keeps a file from being searched and returned
        // twice.
        if (newest.contains(file) || !info.isFile() || info.isSymLink() ||
            !info.lastModified().isValid()) {
            continue;
        }
        found.push_back({file, info.lastModified()});
    }
    // Equal times fall back to the path, so the order, and with it the cut at maxCandidates, does
    // not depend on how the cache lists its files.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.path < b.path;
    });
    QStringList result;
    for (std::size_t i = 0; i < found.size() && i < std::size_t(ClaudeAppCache::maxCandidates);
         ++i) {
        result.append(found[i].path);
    }
    return result;
}

} // namespace

QByteArray ClaudeAppCache::decompress(QByteArrayView data)
{
    if (auto block = probe(data)) {
        return *block;
    }
    // When no offset yields a block the bytes are returned as they are, so a caller cannot tell
    // unpacked data from plain data here.
    return data.toByteArray();
}

QByteArray ClaudeAppCache::unpackValue(QByteArrayView value)
{
    // Stored values may begin with a varint version before Blink's wrapper marker.
    qsizetype wrapperAt = -1;
    // The bare wrapper must be tested before the varint: FF 11 is itself a valid varint, 2303, and
    // reading it as a version would swallow two of the marker's three bytes.
    if (startsWithAt(value, 0, "\xFF\x11\x02") || startsWithAt(value, 0, "\xFF\x11\x01")) {
        wrapperAt = 0;
    } else {
        qsizetype at = 0;
        quint64 version;
        // A 64-bit varint takes at most ten bytes. For 05 FF 11 02 the version ends at 1, the
        // wrapper is found there, and the Snappy data begins at byte 4.
        if (LevelDBLog::varint(value, &at, std::min<qsizetype>(value.size(), 10), &version)) {
            wrapperAt = at;
        }
    }
    if (wrapperAt >= 0) {
        // This wrapper only refers to a blob kept elsewhere, so the value has no content of its
        // own and comes back empty.
        if (startsWithAt(value, wrapperAt, "\xFF\x11\x01")) {
            return {};
        }
        if (startsWithAt(value, wrapperAt, "\xFF\x11\x02")) {
            if (auto whole = wholeSnappy(value.sliced(wrapperAt + 3))) {
                return *whole;
            }
        }
    }
    // Values without a wrapper, and wrapped ones whose Snappy does not fill the rest exactly, are
    // probed from their very first byte.
    return decompress(value);
}

ClaudeAppCache::Unpacked ClaudeAppCache::unpack(const QString& file, const QByteArray& bytes)
{
    // The tests run from the most definite form to the loosest: wrapper bytes, log by file name,
    // table by its footer and index, then any Snappy block near the start. Probing sooner could
    // take a chance block for the whole file. The stamp stays empty here and is set by
    // readAndUnpack.
    if (startsWithAt(bytes, 0, "\xFF\x11\x02")) {
        if (auto whole = wholeSnappy(QByteArrayView(bytes).sliced(3))) {
            return {*whole, {}, Format::snappyBlob};
        }
        return {bytes, {}, Format::raw}; // a blob cut short or damaged
    }
    if (startsWithAt(bytes, 0, "\xFF\x11\x01")) {
        return {{}, {}, Format::blobReference};
    }
    if (file.endsWith(QStringLiteral(".log"))) {
        std::vector<QByteArray> values = logValues(QByteArrayView(bytes));
        // The log's bytes are held twice, joined in `data` and one by one in `values`; heldBytes
        // counts both.
        QByteArray out;
        for (const QByteArray& value : values) {
            out.append(value);
        }
        return {out, {}, Format::log, std::move(values)};
    }
    if (auto table = tableContents(bytes)) {
        return {std::move(table->blocks), {}, Format::table, std::move(table->values)};
    }
    if (auto block = probe(bytes)) {
        return {*block, {}, Format::snappy};
    }
    return {bytes, {}, Format::raw};
}

std::vector<QByteArrayView> ClaudeAppCache::Unpacked::each() const
{
    // The views point into this object, which must outlive them unchanged. There is at least one
    // view, since a file without separate values is handed out whole, even when empty.
    if (values.empty()) {
        return {QByteArrayView(data)};
    }
    return {values.begin(), values.end()};
}

bool ClaudeAppCache::Unpacked::contains(QByteArrayView marker) const
{
    // Both are searched because a table's blocks can contain values that are still packed, whose
    // text shows up only in `values`, while a database result has values and no data.
    return data.contains(marker) ||
           std::any_of(values.begin(), values.end(),
                       [&](const QByteArray& value) { return value.contains(marker); });
}

qint64 ClaudeAppCache::Unpacked::heldBytes() const
{
    qint64 total = data.size();
    for (const QByteArray& value : values) {
        total += value.size();
    }
    return total;
}

std::optional<QByteArray> ClaudeAppCache::readFile(const QString& file)
{
    return StoreFile::read(file, maxFileSize);
}

// An empty `read` stands for readFile; passing another one replaces the access to the disk.
ClaudeAppCache::Decompressed::Decompressed(qint64 budget, QList<QByteArray> markers, Read read)
    : m_read(read ? std::move(read) : Read(&ClaudeAppCache::readFile)),
      m_markers(std::move(markers)), m_budget(budget)
{
}

std::optional<ClaudeAppCache::Decompressed::Version>
ClaudeAppCache::Decompressed::versionOf(const QString& file)
{
    const QFileInfo info(file);
    if (!info.exists()) {
        return std::nullopt;
    }
    const QDateTime modified = info.lastModified();
    if (!modified.isValid()) {
        return std::nullopt;
    }
    const qint64 size = info.size();
    const qint64 millis = modified.toMSecsSinceEpoch();
    // Size and modification time in milliseconds together identify a version; cached data are used
    // only while both match.
    return Version{
        size, millis,
        ForeignFile::Stamp{std::uint64_t(size), double(millis) / 1000.0}.text(info.filePath())};
}

std::optional<ClaudeAppCache::Unpacked> ClaudeAppCache::Decompressed::stamped(const QString& file)
{
    // The version is taken before the bytes are read. If the file changes in between, the entry
    // carries the older version, so the next look-up misses and reads again.
    const auto version = versionOf(file);
    if (!version) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(m_lock);
        const auto found = m_entries.find(file);
        // An entry may outlive its bytes, keeping only what is known of its markers, so `kept`
        // must be tested before its data are used.
        if (found != m_entries.end() && found->size == version->size &&
            found->modifiedMillis == version->modifiedMillis && found->kept) {
            found->lastUse = ++m_clock;
            return Unpacked{found->data, version->stamp, found->format, found->values};
        }
    }
    // The lock's scope has to end before this call: load takes the same mutex, which cannot be
    // locked twice by one thread.
    if (std::optional<Loaded> loaded = load(file, *version, {}))
        return std::move(loaded->unpacked);
    return std::nullopt;
}

std::optional<ClaudeAppCache::Unpacked>
ClaudeAppCache::Decompressed::holding(const QString& file,
                                      const std::vector<QByteArrayView>& markers)
{
    const auto version = versionOf(file);
    if (!version) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(m_lock);
        // Every marker asked for is looked for in the files read from now on.
        constexpr qsizetype mostMarkers = 16;
        // After sixteen the list stops growing. A marker left out is still looked for in the read
        // it is asked of, because load adds the asked ones to its own copy.
        for (const QByteArrayView marker : markers) {
            if (m_markers.size() < mostMarkers && !m_markers.contains(marker)) {
                m_markers.append(marker.toByteArray());
            }
        }
        const auto found = m_entries.find(file);
        if (found != m_entries.end() && found->size == version->size &&
            found->modifiedMillis == version->modifiedMillis) {
            // One marker held is enough for a match. A refusal without reading needs a known "no"
            // for each of them; a single unknown one leads on to load.
            bool holds = false, unknown = false;
            for (const QByteArrayView marker : markers) {
                const std::optional<bool> known = knownHolds(*found, marker);
                holds = holds || known.value_or(false);
                unknown = unknown || !known;
            }
            if (!holds && !unknown) {
                return std::nullopt;
            }
            // A match whose bytes were dropped falls through and is read again.
            if (holds && found->kept) {
                found->lastUse = ++m_clock;
                m_useful.insert(file);
                return Unpacked{found->data, version->stamp, found->format, found->values};
            }
        }
    }
    std::optional<Loaded> loaded = load(file, *version, markers);
    // load may return empty contents when all markers are known to be lacking; this test turns
    // that into no result. An empty marker list also ends here with nothing.
    if (!loaded || std::none_of(markers.begin(), markers.end(), [&](QByteArrayView marker) {
            return loaded->holds.contains(marker);
        })) {
        return std::nullopt;
    }
    std::lock_guard lock(m_lock);
    m_useful.insert(file);
    return std::move(loaded->unpacked);
}

std::optional<bool> ClaudeAppCache::Decompressed::knownHolds(Entry& entry, QByteArrayView marker)
{
    // The caller holds the lock, since the answer found below is written into the entry. It stays
    // there after the bytes are dropped and then spares a read.
    if (entry.holds.contains(marker)) {
        return true;
    }
    if (entry.lacks.contains(marker)) {
        return false;
    }
    if (!entry.kept) {
        return std::nullopt;
    }
    const bool holds = Unpacked{entry.data, {}, entry.format, entry.values}.contains(marker);
    (holds ? entry.holds : entry.lacks).append(marker.toByteArray());
    return holds;
}

std::optional<ClaudeAppCache::Decompressed::Loaded>
ClaudeAppCache::Decompressed::load(const QString& file, const Version& version,
                                   const std::vector<QByteArrayView>& asked)
{
    // A unique_lock, because it is released for the read itself and handed to awaitRead, which
    // sleeps on it.
    std::unique_lock lock(m_lock);
    // Readers woken by the same change come at once: a large file read by each would cost its
    // size again for every one of them, in time and in memory held at the same moment.
    if (const auto running = m_loading.constFind(file);
        running != m_loading.constEnd() && (*running)->size == version.size &&
        (*running)->modifiedMillis == version.modifiedMillis) {
        return awaitRead(lock, file, *running, asked);
    }
    // Nor is one needed when a read of this version ended since the caller looked.
    if (const auto found = m_entries.find(file); found != m_entries.end() &&
                                                 found->size == version.size &&
                                                 found->modifiedMillis == version.modifiedMillis) {
        const auto lacks = [&](QByteArrayView marker) { return found->lacks.contains(marker); };
        const auto known = [&](QByteArrayView marker) {
            return found->holds.contains(marker) || lacks(marker);
        };
        // With nothing asked, as from `stamped`, all_of is true and kept bytes are enough.
        if (found->kept && std::all_of(asked.begin(), asked.end(), known)) {
            found->lastUse = ++m_clock;
            return Loaded{Unpacked{found->data, version.stamp, found->format, found->values},
                          found->holds, found->lacks};
        }
        // all_of is true for an empty list as well, so this must be excluded: `stamped` asks for
        // no marker but needs the contents. Otherwise no bytes are needed to say no, and the
        // contents stay empty.
        if (!asked.empty() && std::all_of(asked.begin(), asked.end(), lacks)) {
            return Loaded{{}, found->holds, found->lacks};
        }
    }
    const auto loading = std::make_shared<Loading>();
    loading->size = version.size;
    loading->modifiedMillis = version.modifiedMillis;
    // Entered before the lock is released, so that anyone asking for this version from here on
    // waits instead of reading. It replaces a running read of another version, which notices this
    // when it ends.
    m_loading.insert(file, loading);
    // A copy, because other threads may add to m_markers while this read runs without the lock.
    QList<QByteArray> markers = m_markers;
    for (const QByteArrayView marker : asked) {
        if (!markers.contains(marker)) {
            markers.append(marker.toByteArray());
        }
    }
    lock.unlock();

    // Whatever befalls the read, those waiting for it are let go.
    struct Finish {
        // The destructor runs on each way out, exceptions included. It takes the lock itself, so
        // the lock must be free by then: `guard` further down is declared later and therefore
        // released first.
        Decompressed& cache;
        const QString& file;
        const std::shared_ptr<Loading>& loading;
        ~Finish()
        {
            {
                std::lock_guard lock(cache.m_lock);
                // Set under the lock, so that a waiter cannot test it and fall asleep between the
                // change and the wake-up.
                loading->done = true;
                // Another version's read may have taken this place in the meantime and must stay
                // registered.
                if (cache.m_loading.value(file) == loading) {
                    cache.m_loading.remove(file);
                }
            }
            // One condition serves all files, so all waiters wake and each checks its own read.
            cache.m_readDone.notify_all();
        }
    } finish{*this, file, loading};
    std::optional<Loaded> loaded = readAndUnpack(file, version, markers);
    if (!loaded) {
        // The shared record stays without a result, so those waiting get nothing either, and no
        // entry is written for the failed read.
        return std::nullopt;
    }

    Entry entry;
    entry.size = version.size;
    entry.modifiedMillis = version.modifiedMillis;
    entry.format = loaded->unpacked.format;
    entry.holds = loaded->holds;
    entry.lacks = loaded->lacks;
    const qint64 held = loaded->unpacked.heldBytes();
    std::lock_guard guard(m_lock);
    // Published before the check below, so that waiters get what they waited for even when the
    // result is no longer cached.
    loading->loaded = loaded;
    // A read of a newer version begun since then has the last word.
    if (m_loading.value(file) != loading) {
        return loaded;
    }
    if (const auto old = m_entries.find(file); old != m_entries.end()) {
        // Dropping before erasing takes the old bytes out of m_held; erasing alone would leave
        // them counted for good.
        drop(*old);
        m_entries.erase(old);
    }
    entry.lastUse = ++m_clock;
    if (makeRoom(file, held, isUseful(entry))) {
        entry.kept = true;
        entry.data = loaded->unpacked.data;
        entry.values = loaded->unpacked.values;
        entry.held = held;
        m_held += held;
    }
    // Stored even when there was no room for the bytes, for the marker lists alone can later
    // answer `holding` without a read.
    m_entries.insert(file, std::move(entry));
    return loaded;
}

std::optional<ClaudeAppCache::Decompressed::Loaded>
ClaudeAppCache::Decompressed::readAndUnpack(const QString& file, const Version& version,
                                            const QList<QByteArray>& markers)
{
    const auto bytes = m_read(file);
    if (!bytes) {
        return std::nullopt;
    }
    ++m_reads;
    Loaded loaded{unpack(file, *bytes), {}, {}};
    loaded.unpacked.stamp = version.stamp;
    MarkerSearch search(markers);
    const Unpacked& unpacked = loaded.unpacked;
    // Findings add up over the calls, so found(i) speaks for the data and the values together.
    search.lookThrough(unpacked.data);
    // A log's data are its values one after another: what no value holds, they do not hold.
    if (unpacked.format != Format::log) {
        for (auto value = unpacked.values.begin();
             value != unpacked.values.end() && !search.allFound(); ++value) {
            search.lookThrough(*value);
        }
    }
    // Each marker searched for ends up in exactly one of the two lists; one in neither list counts
    // as unknown to later callers.
    for (qsizetype i = 0; i < markers.size(); ++i) {
        (search.found(i) ? loaded.holds : loaded.lacks).append(markers[i]);
    }
    return loaded;
}

std::optional<ClaudeAppCache::Decompressed::Loaded>
ClaudeAppCache::Decompressed::awaitRead(std::unique_lock<std::mutex>& lock, const QString& file,
                                        std::shared_ptr<Loading> loading,
                                        const std::vector<QByteArrayView>& asked)
{
    ++m_waits;
    // The wait gives up the lock while it sleeps. `loading` is held by value, so the record lives
    // on after the reader has removed it from m_loading, and the hash may change meanwhile.
    m_readDone.wait(lock, [&] { return loading->done; });
    if (!loading->loaded) {
        return std::nullopt;
    }
    Loaded loaded = *loading->loaded;
    // Markers asked for after that read began were not looked for by it.
    QList<QByteArray> unknown;
    for (const QByteArrayView marker : asked) {
        if (!loaded.holds.contains(marker) && !loaded.lacks.contains(marker) &&
            !unknown.contains(marker)) {
            unknown.append(marker.toByteArray());
        }
    }
    if (unknown.isEmpty()) {
        return loaded;
    }
    // Searching a large file under the lock would hold up all users of the cache; `loaded` is this
    // caller's own copy, so it can be searched freely.
    lock.unlock();
    MarkerSearch search(unknown);
    search.lookThrough(loaded.unpacked.data);
    for (auto value = loaded.unpacked.values.begin();
         value != loaded.unpacked.values.end() && !search.allFound(); ++value) {
        search.lookThrough(*value);
    }
    lock.lock();
    // Looked up afresh, because the entry may have been replaced or removed while the lock was
    // released. The answers are stored only for the same version, and not again when another
    // waiter has added them.
    const auto entry = m_entries.find(file);
    const bool same = entry != m_entries.end() && entry->size == loading->size &&
                      entry->modifiedMillis == loading->modifiedMillis;
    for (qsizetype i = 0; i < unknown.size(); ++i) {
        (search.found(i) ? loaded.holds : loaded.lacks).append(unknown[i]);
        if (same && !entry->holds.contains(unknown[i]) && !entry->lacks.contains(unknown[i])) {
            (search.found(i) ? entry->holds : entry->lacks).append(unknown[i]);
        }
    }
    return loaded;
}

void ClaudeAppCache::Decompressed::drop(Entry& entry)
{
    // Only the bytes go; the entry keeps its version and marker lists. A second call changes
    // nothing, so m_held is not reduced twice. The caller holds the lock.
    if (!entry.kept) {
        return;
    }
    m_held -= entry.held;
    entry.kept = false;
    entry.data = QByteArray();
    entry.values = {};
    entry.held = 0;
}

bool ClaudeAppCache::Decompressed::makeRoom(const QString& file, qint64 bytes, bool useful)
{
    // Files that are not useful share a sixteenth of the budget: of 160 MiB they may hold 10
    // together. A file too large for its own allowance is turned down before anything is dropped
    // for it.
    const qint64 othersBudget = m_budget / 16;
    if (bytes > (useful ? m_budget : othersBudget)) {
        return false;
    }
    const auto othersHeld = [&] {
        qint64 total = 0;
        for (const Entry& entry : std::as_const(m_entries)) {
            total += isUseful(entry) ? 0 : entry.held;
        }
        return total;
    };
    // Both sums are taken again after each victim. Each round drops one kept entry, so the loop
    // ends either with enough room or without a victim left.
    while (m_held + bytes > m_budget || (!useful && othersHeld() + bytes > othersBudget)) {
        auto victim = m_entries.end();
        bool victimUseful = true;
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            const bool itUseful = isUseful(*it);
            // A file that is not useful never pushes out a useful one; a useful file may push out
            // either kind.
            if (!it->kept || it.key() == file || (itUseful && !useful)) {
                continue;
            }
            // Files that are not useful go first whatever their age; within the same kind the
            // least recently used goes.
            if (victim == m_entries.end() || (victimUseful && !itUseful) ||
                (victimUseful == itUseful && it->lastUse < victim->lastUse)) {
                victim = it;
                victimUseful = itUseful;
            }
        }
        if (victim == m_entries.end()) {
            return false;
        }
        // The entry itself stays in the hash, so its marker lists survive.
        drop(*victim);
    }
    return true;
}

void ClaudeAppCache::Decompressed::retain(const QStringList& files)
{
    std::lock_guard lock(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (files.contains(it.key())) {
            ++it;
        } else {
            // Here the marker lists are forgotten as well, so a file that comes back later has to
            // be read again.
            drop(*it);
            it = m_entries.erase(it);
        }
    }
    for (auto it = m_useful.begin(); it != m_useful.end();) {
        it = files.contains(*it) ? std::next(it) : m_useful.erase(it);
    }
}

QStringList ClaudeAppCache::Decompressed::useful(const QString& folder)
{
    // The slash keeps a sibling folder whose name merely begins the same from matching.
    const QString prefix = folder + u'/';
    std::lock_guard lock(m_lock);
    QStringList files;
    for (const QString& file : std::as_const(m_useful)) {
        if (file.startsWith(prefix)) {
            files.append(file);
        }
    }
    return files;
}

qint64 ClaudeAppCache::Decompressed::heldBytes()
{
    std::lock_guard lock(m_lock);
    return m_held;
}

std::optional<QByteArray> ClaudeAppCache::decompressedContents(const QString& file)
{
    if (auto unpacked = decompressed().stamped(file)) {
        return unpacked->data;
    }
    return std::nullopt;
}

std::vector<ClaudeAppCache::Unpacked> ClaudeAppCache::allUnpackedStamped(const QString& marker,
                                                                         const QString& root)
{
    return allUnpackedStamped(marker, root, decompressed());
}

ClaudeAppCache::Unpacked ClaudeAppCache::database(const QString& folder)
{
    return database(folder, databases());
}

ClaudeAppCache::Unpacked ClaudeAppCache::database(const QString& folder,
                                                  LevelDBView::Reader& reader)
{
    const std::shared_ptr<const LevelDBView::Snapshot> view = reader.read(folder);
    // `data` stays empty and the text is in `values` alone, one for each entry of the view, so a
    // database without entries yields a single empty view from each().
    Unpacked out{{}, view->stamp, Format::database, {}};
    out.values.reserve(view->entries.size());
    for (const LevelDBView::Entry& entry : view->entries) {
        out.values.push_back(entry.value);
    }
    return out;
}

LevelDBView::Reader& ClaudeAppCache::databases()
{
    static LevelDBView::Reader shared(&ClaudeAppCache::unpackValue, maxFileSize);
    return shared;
}

std::vector<ClaudeAppCache::Unpacked>
ClaudeAppCache::allUnpackedStamped(const QString& marker, const QString& root, Decompressed& cache)
{
    // The blob folder's files are values by themselves; the LevelDB folder's files are a
    // database's history, of which only what it holds now counts.
    const auto [blobs, leveldb] = searchDirectories(root);
    // The order matters: useful files must join the list before `retain` runs, which forgets all
    // files not on it, their useful marks included.
    QStringList files = candidates(blobs);
    // Files that held what a search looked for keep their place after the newest ones,
    // so a crowd of newer files cannot push the app's data out of sight.
    files += usefulFiles(cache.useful(blobs), files);
    cache.retain(files);
    const QByteArray needle = marker.toUtf8();
    std::vector<Unpacked> results;
    for (const QString& file : files) {
        // Returning here also spares reading the database when the blobs alone fill the result.
        if (results.size() >= std::size_t(maxResults)) {
            return results;
        }
        if (auto unpacked = cache.holding(file, {QByteArrayView(needle)})) {
            results.push_back(std::move(*unpacked));
        }
    }
    if (results.size() < std::size_t(maxResults)) {
        // The whole database counts as one result and comes last, after the blobs.
        Unpacked view = database(leveldb);
        if (view.contains(needle)) {
            results.push_back(std::move(view));
        }
    }
    return results;
}

std::optional<QString> ClaudeAppCache::appVersion()
{
    return appVersion(QStringLiteral("/Applications/Claude.app/Contents/Info.plist"));
}

std::optional<QString> ClaudeAppCache::appVersion(const QString& infoPlist)
{
    const auto bytes = StoreFile::read(infoPlist, 1024 * 1024);
    if (!bytes) {
        return std::nullopt;
    }
    // An XML property list whose top level is a dictionary; binary lists give nothing.
    QXmlStreamReader xml(*bytes);
    if (!xml.readNextStartElement() || xml.name() != u"plist" || !xml.readNextStartElement() ||
        xml.name() != u"dict") {
        return std::nullopt;
    }
    // In a property list a value follows its key as a sibling element, so this flag carries the
    // match from one round of the loop to the next.
    bool wanted = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"key") {
            wanted = xml.readElementText() == u"CFBundleShortVersionString";
            continue;
        }
        if (wanted) {
            if (xml.name() != u"string") {
                return std::nullopt;
            }
            const QString text = xml.readElementText();
            if (xml.hasError()) {
                return std::nullopt;
            }
            return text;
        }
        // Skipping the whole value keeps keys inside nested dictionaries from being taken for
        // top-level ones.
        xml.skipCurrentElement();
    }
    return std::nullopt;
}

std::optional<QString> ClaudeAppCache::versionInLog(QByteArrayView log)
{
    static constexpr QByteArrayView key("appVersion");
    // Searches backwards, so the last well-formed mention wins. `from` moves to each match and the
    // next search starts one byte before it, so the loop always advances and ends at 0.
    for (qsizetype from = log.size(); from > 0;) {
        const qsizetype at = log.lastIndexOf(key, from - 1);
        if (at < 0) {
            return std::nullopt;
        }
        from = at;
        // appVersion: '0.12.16' as the app logs an object, or "appVersion":"0.12.16" in JSON.
        qsizetype pos = at + key.size();
        // Steps over the closing quote of a JSON key; the opening one lies before the match and is
        // not checked.
        if (pos < log.size() && log[pos] == '"') {
            ++pos;
        }
        while (pos < log.size() && log[pos] == ' ') {
            ++pos;
        }
        if (pos >= log.size() || log[pos] != ':') {
            continue;
        }
        ++pos;
        while (pos < log.size() && log[pos] == ' ') {
            ++pos;
        }
        if (pos >= log.size() || (log[pos] != '\'' && log[pos] != '"')) {
            continue;
        }
        const char quote = log[pos++];
        const qsizetype end = log.indexOf(quote, pos);
        constexpr qsizetype longest = 64;
        // The first test covers both an empty text, where end equals pos, and a missing closing
        // quote, where end is -1. Either way the search goes on to an earlier mention.
        if (end <= pos || end - pos > longest) {
            continue;
        }
        const QByteArrayView text = log.sliced(pos, end - pos);
        const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                   c == '.' || c == '-' || c == '+' || c == '_';
        });
        if (plain) {
            return QString::fromLatin1(text);
        }
    }
    return std::nullopt;
}

ClaudeAppCache::Install ClaudeAppCache::install(const AppPaths& paths)
{
    Install found;
    const QString folder = appFolder(paths);
    // An empty folder counts as not installed, while a single hidden file is enough to count as
    // present.
    found.present =
        QFileInfo(folder).isDir() && !QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
    if (!found.present) {
        return found;
    }
    // The log grows while the app runs: its end holds the latest start, and a few MiB of it
    // are plenty (the app rotates the log at about one).
    constexpr std::uint64_t tail = 4 * 1024 * 1024;
    // The current log comes first, so the rotated one is consulted only when no version was found
    // there.
    for (const char* name : {"/logs/main.log", "/logs/main.old.log"}) {
        ForeignFile file(folder + QLatin1StringView(name));
        if (!file.isOpen()) {
            continue;
        }
        // For a log of 5 MiB reading starts at 1 MiB. The comparison guards the unsigned
        // subtraction, which would wrap around for a shorter file.
        const std::uint64_t from = file.size() > tail ? file.size() - tail : 0;
        if (const auto bytes = file.readAt(from, tail)) {
            // The assignment is intended: a failed search leaves the version empty and the loop
            // moves on.
            if ((found.version = versionInLog(*bytes))) {
                return found;
            }
        }
    }
    return found;
}

QString ClaudeAppCache::describe(const Install& install)
{
    if (install.version) {
        return *install.version;
    }
    return install.present ? QStringLiteral("version unknown") : QStringLiteral("not found");
}

std::vector<QByteArray> ClaudeAppCache::logValues(const QString& file)
{
    const auto bytes = readFile(file);
    if (!bytes) {
        // An unreadable file gives the same empty list as a log without values.
        return {};
    }
    return logValues(QByteArrayView(*bytes));
}

std::vector<QByteArray> ClaudeAppCache::logValues(QByteArrayView log)
{
    std::vector<QByteArray> result;
    for (const QByteArray& value : LevelDBLog::values(log)) {
        // References to blobs unpack to empty arrays and are kept, so the results match the log's
        // values one to one and in order.
        result.push_back(unpackValue(value));
    }
    return result;
}

} // namespace purrlot
