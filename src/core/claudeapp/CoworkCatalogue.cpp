/*
 * Finds the one storage file that holds the Cowork task list, scans its V8 strings into one entry
 * per task, and keeps the last good result behind a file signature. A read goes from the cache to
 * the signature of the files, and only when that differs to a parse, which looks through the blob
 * files and the LevelDB folder for a marker. The first parse runs on the caller's thread; once
 * entries are held, later ones run on a background queue while the caller gets the old entries. An
 * empty parse never replaces what is held.
 */
#include "core/claudeapp/CoworkCatalogue.h"

#include "core/base/BackgroundQueue.h"
#include "core/base/ForeignFile.h"
#include "core/base/ProviderNews.h"
#include "core/claudeapp/LevelDBView.h"
#include "core/claudeapp/V8Strings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

namespace purrlot {

namespace {

bool holdsMarker(const ClaudeAppCache::Unpacked& file)
{
    return std::any_of(CoworkCatalogue::markers.begin(), CoworkCatalogue::markers.end(),
                       [&](QByteArrayView marker) { return file.contains(marker); });
}

// One entry per task: the latest activity wins, and on a tie the later record.
std::vector<CoworkCatalogue::Entry> newestPerTask(std::vector<CoworkCatalogue::Entry> found)
{
    // Entries keep the order in which their task first appeared. The map holds positions in this
    // vector, which stay right as it grows, where pointers would not.
    std::vector<CoworkCatalogue::Entry> kept;
    QHash<QString, std::size_t> at;
    for (CoworkCatalogue::Entry& entry : found) {
        const auto seen = at.constFind(entry.id);
        if (seen == at.constEnd()) {
            at.insert(entry.id, kept.size());
            kept.push_back(std::move(entry));
            continue;
        }
        // The winner replaces the whole entry; fields of two records are not mixed. With
        // activities 5, 3 and 5 for one task, the 3 is skipped and the last 5 replaces the first.
        // An entry without a date counts as the distant past, so it loses to a dated one.
        CoworkCatalogue::Entry& old = kept[*seen];
        if (old.lastActivity.value_or(Date::distantPast()) >
            entry.lastActivity.value_or(Date::distantPast()))
            continue;
        old = std::move(entry);
    }
    return kept;
}

// V8 writes true as 'T' and false as 'F' straight after the key.
bool flagAt(QByteArrayView data, std::uint32_t at)
{
    // The bounds check covers a key that ends the data: its flag reads as false.
    return at < std::uint32_t(data.size()) && data[at] == 'T';
}

bool startsWithTaskID(const V8Strings::Token& token, QByteArrayView data)
{
    if (!token.twoByte)
        return data.sliced(token.start(), token.end - token.start()).startsWith("cse_");
    return token.text(data).startsWith(u"cse_");
}

} // namespace

std::optional<QString> CoworkCatalogue::Remembered::url() const
{
    std::lock_guard guard(m_lock);
    return m_url;
}

void CoworkCatalogue::Remembered::set(const QString& url)
{
    std::lock_guard guard(m_lock);
    m_url = url;
}

QString CoworkCatalogue::blobDirectory(const AppPaths& paths)
{
    return ClaudeAppCache::searchDirectories(ClaudeAppCache::indexedDBRoot(paths))[0];
}

std::array<QString, 2> CoworkCatalogue::searchDirectories(const QString& root)
{
    // Only the last path component is swapped, so for a root of "/a/b.blob" the second folder lies
    // directly in "/a".
    const QString parent = QFileInfo(root).path();
    return {root, parent + QStringLiteral("/https_") + ClaudeAppCache::webHost() +
                      QStringLiteral("_0.indexeddb.leveldb")};
}

QStringList CoworkCatalogue::candidates(const QString& folder)
{
    return ClaudeAppCache::candidates(folder);
}

std::optional<QByteArray> CoworkCatalogue::contents(const QString& root)
{
    return contents(root, lastGood(), ClaudeAppCache::decompressed());
}

std::optional<QByteArray> CoworkCatalogue::contents(const QString& root, Remembered& lastGood,
                                                    ClaudeAppCache::Decompressed& files)
{
    if (std::optional<ClaudeAppCache::Unpacked> unpacked = unpackedContents(root, lastGood, files))
        return unpacked->data;
    return std::nullopt;
}

std::optional<ClaudeAppCache::Unpacked>
CoworkCatalogue::unpackedContents(const QString& root, Remembered& lastGood,
                                  ClaudeAppCache::Decompressed& files)
{
    // The LevelDB folder counts as one file: what its database holds now, never a value
    // written over or deleted since.
    const auto [blobs, leveldb] = searchDirectories(root);
    QStringList list = candidates(blobs);
    list.append(leveldb);
    // The remembered file only moves to the front. The others keep their order and are still
    // tried, so a catalogue that has moved to another file is found in the same pass.
    if (const std::optional<QString> remembered = lastGood.url()) {
        std::stable_partition(list.begin(), list.end(),
                              [&](const QString& file) { return file == *remembered; });
    }
    for (const QString& file : list) {
        std::optional<ClaudeAppCache::Unpacked> unpacked =
            file == leveldb ? std::optional(ClaudeAppCache::database(leveldb))
                            : files.holding(file, {markers.begin(), markers.end()});
        // The LevelDB contents arrive without having been tested for a marker, so this check
        // decides for them. Only a file that passes is remembered.
        if (unpacked && holdsMarker(*unpacked)) {
            lastGood.set(file);
            return unpacked;
        }
    }
    return std::nullopt;
}

std::vector<CoworkCatalogue::Entry> CoworkCatalogue::parse(QByteArrayView data)
{
    const std::vector<V8Strings::Token> tokens = V8Strings::scan(data);
    std::vector<Entry> found;
    Entry record;
    std::optional<QString> id;
    // The running flag stands before the "sessionId" it belongs to, the other fields after it. For
    // isRunning T, sessionId, cse_a, title, isRunning F, sessionId, cse_b, task a is running and b
    // is not: the second flag waits here until the next "sessionId" takes it.
    bool pendingRunning = false;

    const auto finish = [&] {
        record.id = *id;
        found.push_back(record);
        record = Entry{};
    };

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const V8Strings::Token& token = tokens[i];
        if (token.is(data, "sessionId")) {
            if (id)
                finish();
            // A record's running flag is the last one written before its own "sessionId".
            id.reset();
            record.isRunning = pendingRunning;
            pendingRunning = false;
        } else if (token.is(data, "isRunning")) {
            pendingRunning = flagAt(data, token.end);
        } else if (startsWithTaskID(token, data)) {
            // Fields count only once a task id has been seen. A "sessionId" followed by some other
            // kind of id therefore yields no entry, and its title and dates are passed over.
            id = token.text(data);
        } else if (id) {
            if (token.is(data, "title"))
                record.title = V8Strings::value(token, tokens, i, data);
            else if (token.is(data, "liveStatus"))
                record.liveStatus = V8Strings::value(token, tokens, i, data);
            else if (token.is(data, "isArchived"))
                record.isArchived = flagAt(data, token.end);
            else if (token.is(data, "lastActivityAt"))
                record.lastActivity = V8Strings::date(data, token.end);
            else if (token.is(data, "boundDeviceId"))
                record.boundDeviceID = V8Strings::value(token, tokens, i, data);
        }
    }
    // No further "sessionId" follows the last record, so it has to be closed here.
    if (id)
        finish();
    return newestPerTask(std::move(found));
}

std::vector<CoworkCatalogue::Entry>
CoworkCatalogue::parse(const std::vector<QByteArrayView>& values)
{
    std::vector<Entry> all;
    for (const QByteArrayView value : values) {
        std::vector<Entry> found = parse(value);
        std::move(found.begin(), found.end(), std::back_inserter(all));
    }
    // Each value has already been reduced to one entry per task; this second pass settles tasks
    // that occur in several values, the later value winning a tie.
    return newestPerTask(std::move(all));
}

SessionStatus CoworkCatalogue::status(const std::optional<QString>& liveStatus, bool running)
{
    // The live status outranks the running flag, which counts only when there is no live status. A
    // word other than the two below gives idle, even with the flag set.
    if (!liveStatus)
        return running ? SessionStatus::busy : SessionStatus::idle;
    if (*liveStatus == u"awaiting")
        return SessionStatus::waiting;
    if (*liveStatus == u"running")
        return SessionStatus::busy;
    return SessionStatus::idle;
}

std::vector<CoworkCatalogue::Entry> CoworkCatalogue::read(const QString& root)
{
    return cache().entries(root);
}

std::vector<CoworkCatalogue::Entry> CoworkCatalogue::peek()
{
    return cache().peek();
}

CoworkCatalogue::Cache& CoworkCatalogue::cache()
{
    // Never destroyed: a background parse may still be running when the program exits.
    static Cache* shared = new Cache();
    return *shared;
}

CoworkCatalogue::Remembered& CoworkCatalogue::lastGood()
{
    static Remembered* shared = new Remembered();
    return *shared;
}

std::optional<QString> CoworkCatalogue::Cache::signature(const QString& root)
{
    // Everything a parse reads, not the newest file alone: several writes within one tick of
    // the file system's clock leave files with equal times, and the one that counts as newest
    // may then be one that did not change. Both folders count: the catalogue may be kept in
    // either, and a change in the LevelDB folder alone must be read again too.
    const auto [blobs, leveldb] = searchDirectories(root);
    QStringList parts;
    for (const QString& file : candidates(blobs)) {
        // A file that yields no stamp is left out rather than failing the whole signature.
        if (const std::optional<ForeignFile::Stamp> stamp = ForeignFile::stamp(file))
            parts.append(stamp->text(file));
    }
    if (const std::optional<QString> database = LevelDBView::version(leveldb))
        parts.append(*database);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u';');
}

std::vector<CoworkCatalogue::Entry> CoworkCatalogue::Cache::entries(const QString& root)
{
    std::unique_lock lock(m_lock);
    std::vector<Entry> cached = m_entries;
    // Taken before the parse and stored with its result. If a file changes while it is being
    // parsed, the stored signature is already out of date and the next call parses again.
    const std::optional<QString> source = signature(root);
    // With a parse under way, callers get what is held, which is empty during the very first one.
    // This keeps it to one parse at a time.
    if (!source || m_source == source || m_isParsing)
        return cached;
    m_isParsing = true;
    // parseNow() takes the same non-recursive mutex, so holding it here would deadlock; it would
    // also block peek() for the length of the parse.
    lock.unlock();

    if (!cached.empty()) {
        BackgroundQueue& queue = m_options.queue ? *m_options.queue : BackgroundQueue::utility();
        // The task captures this, so a cache must outlive the work it has queued.
        queue.after(0, [this, root, source] {
            std::vector<Entry> fresh = parseNow(root);
            const bool changed = !fresh.empty();
            {
                std::lock_guard guard(m_lock);
                // After an empty parse the old signature stays too, so the next call with changed
                // files tries again.
                if (changed) {
                    m_entries = std::move(fresh);
                    m_source = source;
                }
                m_isParsing = false;
            }
            // Announced after the lock is released, so that a listener may call entries() or
            // peek() straight away. It follows each non-empty parse, even one whose entries equal
            // the old ones.
            if (changed)
                m_options.announce ? m_options.announce() : ProviderNews::post();
        });
        return cached;
    }

    std::vector<Entry> fresh = parseNow(root);
    lock.lock();
    if (!fresh.empty()) {
        m_entries = fresh;
        m_source = source;
    }
    m_isParsing = false;
    return fresh;
}

std::vector<CoworkCatalogue::Entry> CoworkCatalogue::Cache::peek() const
{
    std::lock_guard guard(m_lock);
    return m_entries;
}

int CoworkCatalogue::Cache::parses() const
{
    std::lock_guard guard(m_lock);
    return m_parses;
}

// Must be called without m_lock held. An empty result covers both no file with a marker and a file
// without tasks; entries() treats the two alike.
std::vector<CoworkCatalogue::Entry> CoworkCatalogue::Cache::parseNow(const QString& root)
{
    {
        std::lock_guard guard(m_lock);
        ++m_parses;
    }
    const std::optional<ClaudeAppCache::Unpacked> file = CoworkCatalogue::unpackedContents(
        root, m_options.lastGood ? *m_options.lastGood : lastGood(),
        m_options.files ? *m_options.files : ClaudeAppCache::decompressed());
    return file ? parse(file->each()) : std::vector<Entry>{};
}

} // namespace purrlot
