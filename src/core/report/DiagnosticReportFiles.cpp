// How the Claude app's data lies on disk: its folder's top level, its IndexedDB folders, and
// the cache files its readers consider, each with its kind, sizes, age, markers and parse.
#include "core/base/ForeignFile.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/LevelDBView.h"
#include "core/claudeapp/V8Reader.h"
#include "core/report/DiagnosticReport.h"
#include "core/report/Scrub.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

namespace purrlot::DiagnosticReport {

namespace {

// The entries of a folder, names sorted, dot names left out; nothing when it cannot be listed.
std::optional<QFileInfoList> visibleEntries(const QString& folder)
{
    // A folder that is missing or cannot be read gives nothing, while an empty one gives an empty
    // list. The caller relies on the difference: the first prints "not found", the second a
    // heading with no lines.
    const QFileInfo info(folder);
    if (!info.isDir())
        return std::nullopt;
    QDir dir(folder);
    if (!dir.isReadable())
        return std::nullopt;
    // Hidden and System widen the listing beyond plain files and folders, for example to broken
    // links. Dot names come in with them and are taken out on the next line.
    QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    entries.removeIf([](const QFileInfo& entry) { return entry.fileName().startsWith(u'.'); });
    // Compares by character code, so the order does not depend on the user's language: "Zed"
    // stands before "abc".
    std::sort(entries.begin(), entries.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    return entries;
}

// A folder proper: a link to one is not entered, so the report never leaves the app's folder.
bool isFolder(const QFileInfo& info)
{
    // QFileInfo::isDir() follows links, so a link to a folder answers yes; the second test is what
    // excludes it.
    return info.isDir() && !info.isSymLink();
}

// Counts one level and includes dot names, which the listing itself leaves out, so the number can
// be larger than what visibleEntries would return. A folder that cannot be listed counts as 0.
qsizetype entriesDirectlyIn(const QString& folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

// Counts files and folders at every depth: a folder holding one subfolder with two files in it
// gives 3. A plain file or a link gives 0.
qsizetype entriesBelow(const QFileInfo& entry)
{
    if (!isFolder(entry))
        return 0;
    qsizetype count = 0;
    // Without FollowSymlinks the iterator counts a link it meets but does not go into it, so the
    // walk stays inside the folder and cannot circle.
    QDirIterator it(entry.filePath(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

QString ageOf(const Writer& writer, const QFileInfo& info)
{
    const QDateTime modified = info.lastModified();
    // A file that has gone or has no usable time is passed on as an empty date, so the writer
    // words the gap the same way as for undated records.
    if (!modified.isValid())
        return writer.age(OptionalDate());
    return writer.age(Date::fromUnixMillis(double(modified.toMSecsSinceEpoch())));
}

// The extension as the file name says it: after the last dot, unless the name begins there.
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // "000005.ldb" gives "ldb". ".hidden" has its dot at 0 and gives nothing, as does a name
    // without a dot, where lastIndexOf returns -1.
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// The view carries its own length, so signatures with zero bytes in them are compared in full. A
// file shorter than the signature does not match.
bool startsWith(const QByteArray& bytes, QByteArrayView prefix)
{
    return QByteArrayView(bytes).startsWith(prefix);
}

// As long as the longest signature that format() compares from the start, the framed snappy one. A
// longer signature added there needs a larger probe, or it can never match.
constexpr qsizetype formatProbe = 10;

// What the readers take of one of the database's files: the values written in it that still
// stand, each unpacked, beside how many values were written in it at all.
struct DatabaseFile {
    // Deletions are not counted, so a file holding nothing but deletions has 0 here.
    int written = 0;
    std::vector<QByteArray> read;
};

// The database's files, each with the values that stand of it: of every key the newest write
// among all the files, unless it deletes the key. A file that cannot be read has no entry.
QHash<QString, DatabaseFile> databaseFiles(const QStringList& files)
{
    QHash<QString, DatabaseFile> out;
    std::vector<LevelDBView::Record> records;
    // Runs parallel to `records`: fileOf[i] names the file that records[i] came from. Both must
    // grow together, because the last loop finds a value's file by its index.
    std::vector<QString> fileOf;
    for (const QString& file : files) {
        const std::optional<QByteArray> bytes = ClaudeAppCache::readFile(file);
        if (!bytes)
            continue;
        // The entry is made before the records are looked at, so a readable file without records
        // is still present with 0 written. caches() tells that apart from a file that could not be
        // read. The reference stays good because nothing else is inserted into the hash while it
        // is in use.
        DatabaseFile& described = out[file];
        for (LevelDBView::Record& record : file.endsWith(QStringLiteral(".log"))
                                               ? LevelDBView::logRecords(*bytes)
                                               : LevelDBView::tableRecords(*bytes)) {
            // Read before the record is moved away on the next line.
            described.written += record.kind == LevelDBView::Kind::value ? 1 : 0;
            records.push_back(std::move(record));
            fileOf.push_back(file);
        }
    }
    // Works on the records of all files at once, since a write in one file can replace or delete a
    // key stored in another. If a table holds a key and a log writes it again, the table ends with
    // 1 written and nothing read, and the log gets the value.
    for (const std::size_t i : LevelDBView::standing(records))
        out[fileOf[i]].read.push_back(ClaudeAppCache::unpackValue(records[i].value));
    return out;
}

// The objects of each value that holds a V8 payload; nothing when none of them does.
std::optional<std::vector<V8Value>> parsed(const std::vector<QByteArray>& values)
{
    // A value without a payload, or one whose payload fails to decode, is skipped without giving
    // up the others. The result is empty only when not a single value could be decoded.
    std::vector<V8Value> out;
    for (const QByteArray& value : values) {
        const std::optional<qsizetype> start = V8Reader::payloadStart(value);
        if (!start)
            continue;
        V8Reader reader(value, *start);
        auto read = reader.readValue(0);
        if (read.ok())
            out.push_back(std::move(read).value());
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

} // namespace

const std::array<QString, 4>& known()
{
    // Built once and returned by reference, so callers may keep the reference. logChats() pairs
    // its own list with this one by index.
    static const std::array<QString, 4> markers = {
        QStringLiteral("conversations_v"), QStringLiteral("hub_transcript"),
        QStringLiteral("cowork-local-sessions"), QStringLiteral("cowork-remote-sessions")};
    return markers;
}

void layout(const QString& folder, Writer& writer)
{
    writer.section(QStringLiteral("Claude app folder"));
    const std::optional<QFileInfoList> entries = visibleEntries(folder);
    // The section ends here with its one line, and the IndexedDB folder is not tried.
    if (!entries) {
        writer.lines << QStringLiteral("not found");
        return;
    }
    for (const QFileInfo& entry : *entries) {
        const QString name = Scrub::folder(entry.fileName());
        // Links take the other branch with plain files: they show a name and an age but no count,
        // as nothing is listed through them.
        if (isFolder(entry))
            writer.lines << name + QStringLiteral("/  ") +
                                counted(entriesDirectlyIn(entry.filePath()), u"entry", u"entries") +
                                QStringLiteral("  ") + ageOf(writer, entry);
        else
            writer.lines << name + QStringLiteral("  ") + ageOf(writer, entry);
    }
    // Looked at again on its own because the lines above count just one level, while here each
    // database folder is counted with everything below it. When the folder is absent the section
    // ends without a word about it.
    const std::optional<QFileInfoList> indexedDB =
        visibleEntries(folder + QStringLiteral("/IndexedDB"));
    if (!indexedDB)
        return;
    writer.lines << QStringLiteral("IndexedDB/");
    for (const QFileInfo& entry : *indexedDB)
        writer.lines << QStringLiteral("  ") + Scrub::folder(entry.fileName()) +
                            QStringLiteral("  ") +
                            counted(entriesBelow(entry), u"entry", u"entries") +
                            QStringLiteral("  ") + ageOf(writer, entry);
}

QString origin(const QString& file, const QString& folder)
{
    // The kind comes from the folder's name, not the file's: a folder ending in ".blob" gives
    // "blob", any other gives "leveldb".
    const QString kind = QFileInfo(folder).fileName().endsWith(QStringLiteral(".blob"))
                             ? QStringLiteral("blob")
                             : QStringLiteral("leveldb");
    const QString name = QFileInfo(file).fileName();
    const QString extension = extensionOf(name);
    // An extension that does not pass as a plain schema word is shown as "?", because a file name
    // may carry text of the user's. "000123.log" in a LevelDB folder becomes "leveldb .log".
    if (!extension.isEmpty())
        return kind + QStringLiteral(" .") +
               (Scrub::looksLikeSchema(extension, 8) ? extension : QStringLiteral("?"));
    // Without an extension, the part before the first hyphen is shown if it is all capitals A to
    // Z: "MANIFEST-000001" gives "leveldb MANIFEST". Any other name, such as "1a" in the blob
    // folder, is reduced to "blob file".
    const QString stem = name.section(u'-', 0, 0);
    const bool upper = !stem.isEmpty() && std::all_of(stem.begin(), stem.end(), [](QChar c) {
        return c.unicode() >= 'A' && c.unicode() <= 'Z';
    });
    return kind + u' ' + (upper ? stem : QStringLiteral("file"));
}

// Tests run from the most certain to the vaguest: signatures in the first bytes, then extensions,
// then a guess from the characters. The first match wins, so moving a test can change the answer
// for files that satisfy two of them.
QString format(const QString& file)
{
    // Opened without blocking and only when it is a regular file: a FIFO is never waited on.
    ForeignFile handle(file);
    if (!handle.isOpen())
        return QStringLiteral("unreadable");
    const std::optional<QByteArray> head = handle.readAt(0, formatProbe);
    if (!head || head->isEmpty())
        return QStringLiteral("empty");
    const QByteArray& bytes = *head;
    const auto byte = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    // Has to come before the IndexedDB test below. This signature also starts with FF followed by
    // a byte no greater than 32, and would otherwise be reported as "indexeddb-v6-packing 00".
    if (startsWith(bytes, QByteArrayView("\xFF\x06\x00\x00sNaPpY", 10)))
        return QStringLiteral("snappy-framed");
    if (startsWith(bytes, QByteArrayView("\x1F\x8B", 2)))
        return QStringLiteral("gzip");
    if (startsWith(bytes, QByteArrayView("\x28\xB5\x2F\xFD", 4)))
        return QStringLiteral("zstd");
    if (startsWith(bytes, QByteArrayView("PK\x03\x04", 4)))
        return QStringLiteral("zip");
    if (startsWith(bytes, QByteArrayView("SQLi", 4)))
        return QStringLiteral("sqlite");
    // Three bytes are needed because the third names the packing. FF 11 02 gives
    // "indexeddb-v17-snappy", while FF 11 01 gives "indexeddb-v17-packing 01".
    if (bytes.size() >= 3 && byte(0) == 0xFF && byte(1) <= 32)
        return QStringLiteral("indexeddb-v") + QString::number(byte(1)) + u'-' +
               (byte(2) == 2 ? QStringLiteral("snappy")
                             : QStringLiteral("packing %1").arg(byte(2), 2, 16, QLatin1Char('0')));
    const QString extension = extensionOf(QFileInfo(file).fileName());
    // A LevelDB table is marked at its end, not its start. The size test keeps the offset of the
    // last eight bytes from going below zero. A table without the mark falls through to the tests
    // below.
    if ((extension == u"ldb" || extension == u"sst") && handle.size() > 7) {
        const std::optional<QByteArray> tail = handle.readAt(handle.size() - 8, 8);
        if (tail && *tail == QByteArrayView("\x57\xFB\x80\x8B\x24\x75\x47\xDB", 8))
            return QStringLiteral("leveldb-table");
    }
    // Decided by name alone, since a LevelDB log has no signature at its start.
    if (extension == u"log")
        return QStringLiteral("leveldb-log");
    if (byte(0) == '{' || byte(0) == '[')
        return QStringLiteral("json");
    // Judges the probed bytes, ten at most, and not the whole file: a file that starts with a
    // readable line and goes on in binary is still called "text".
    const bool printable = std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 0x20 && u <= 0x7E) || u == '\t' || u == '\n';
    });
    if (printable)
        return QStringLiteral("text");
    QString hex;
    // Shows up to four bytes, two digits each. A file of just FF 10 is too short for the IndexedDB
    // test and ends up here as "ff10".
    for (qsizetype i = 0; i < bytes.size() && i < 4; ++i)
        hex += QStringLiteral("%1").arg(byte(i), 2, 16, QLatin1Char('0'));
    return hex;
}

void caches(const QString& root, Writer& writer)
{
    writer.section(QStringLiteral("Cache files (the newest 8 blob files, and the tables and "
                                  "logs the database holds live, which is all Purrlot reads)"));
    std::vector<std::pair<QString, QString>> entries;
    // The blob folder comes first and the LevelDB folder second. logChats() takes the second by
    // its index, so both places depend on this order.
    const auto [blobs, leveldb] = ClaudeAppCache::searchDirectories(root);
    for (const QString& file : ClaudeAppCache::candidates(blobs))
        entries.emplace_back(file, blobs);
    const QStringList tablesAndLogs = ClaudeAppCache::databases().files(leveldb);
    for (const QString& file : tablesAndLogs)
        entries.emplace_back(file, leveldb);
    if (entries.empty()) {
        writer.lines << QStringLiteral("none found");
        return;
    }
    // Done once for all tables and logs before any line is written, because which values of a file
    // still stand depends on the other files.
    const QHash<QString, DatabaseFile> database = databaseFiles(tablesAndLogs);
    int number = 0;
    for (const auto& [file, folder] : entries) {
        const QFileInfo info(file);
        const qint64 size = info.exists() ? info.size() : 0;
        // The number is raised before the file is read, so an unreadable file also uses one up and
        // F1, F2 and so on follow the order of the list.
        QString line = u'F' + QString::number(++number) + QStringLiteral("  ") +
                       origin(file, folder) + QStringLiteral("  format:") + format(file);
        // Only regular files of a bounded size are read; others are counted here.
        const std::optional<QByteArray> unpacked = ClaudeAppCache::decompressedContents(file);
        if (!unpacked) {
            writer.lines << line + QStringLiteral("  ") + counted(size, u"byte", u"bytes") +
                                QStringLiteral("  ") + writer.age(file) +
                                QStringLiteral("  unreadable");
            continue;
        }
        QStringList markers;
        // Searches the unpacked bytes of the whole file, so a marker may come from a value that
        // has since been replaced and that the parse below leaves out.
        for (const QString& marker : known()) {
            if (unpacked->contains(marker.toUtf8()))
                markers << marker;
        }
        line += QStringLiteral("  ") + counted(size, u"byte", u"bytes") + QStringLiteral(" → ") +
                QString::number(unpacked->size()) + QStringLiteral(" unpacked  ") +
                writer.age(file) + QStringLiteral("  markers: ") +
                (markers.isEmpty() ? QStringLiteral("none") : markers.join(u' '));
        // A file without bytes holds nothing to parse, wherever it stands.
        if (size == 0 && unpacked->isEmpty()) {
            writer.lines << line + QStringLiteral("  parse: empty");
            continue;
        }
        // A database's file is described by what the readers take of it: the values of it
        // that stand, not those written over since.
        std::vector<QByteArray> values{*unpacked};
        // Blob files have no entry here, and neither does a table or log that databaseFiles()
        // could not read. Those are parsed as one value, the whole unpacked contents.
        if (const auto found = database.constFind(file); found != database.constEnd()) {
            if (found->written == 0 && unpacked->isEmpty()) {
                writer.lines << line + QStringLiteral("  parse: empty");
                continue;
            }
            // Every value in the file has been replaced or deleted by a newer write. That is
            // normal for an old table, so it gets its own wording and is not shown as a failed
            // parse.
            if (found->written > 0 && found->read.empty()) {
                writer.lines << line + QStringLiteral("  parse: nothing read of ") +
                                    counted(found->written, u"value", u"values");
                continue;
            }
            values = found->read;
        }
        const std::optional<std::vector<V8Value>> read = parsed(values);
        if (!read) {
            writer.lines << line + QStringLiteral("  parse: failed");
            continue;
        }
        // These pointers lead into the values held by `read`, which therefore has to live until
        // schemaBlocks() has returned.
        std::vector<const V8Value::Object*> objects;
        for (const V8Value& value : *read) {
            const std::vector<const V8Value::Object*> more = value.allObjects();
            objects.insert(objects.end(), more.begin(), more.end());
        }
        line +=
            QStringLiteral("  parse: ") + counted(qint64(objects.size()), u"object", u"objects");
        // Counts the values handed to the parser, including any that it skipped.
        if (values.size() > 1)
            line += QStringLiteral(" in ") + counted(qint64(values.size()), u"value", u"values");
        // Written before the schema blocks so that they stand beneath the file they describe.
        writer.lines << line;
        schemaBlocks(objects, writer);
    }
}

} // namespace purrlot::DiagnosticReport
