/*
 * Finds the records two folder levels below the root, takes one id out of the head of each, and
 * maps that id to the record's base name. ids() drives the work: it lists the records, asks
 * m_known about each path, and on a miss calls recordID(), which passes the bytes to
 * cliSessionID(). m_lock guards m_known and is held just for the lookup, the insert and the final
 * clean-up, so no file is read while it is held.
 */
#include "core/claudeapp/ClaudeAppSessions.h"

#include "core/session/SessionIDs.h"
#include "core/base/ForeignFile.h"
#include "core/claudeapp/ClaudeAppCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace purrlot {

namespace {

constexpr qint64 firstRead = 256;
constexpr qint64 fullRead = 4096;

// The four characters JSON allows as white space between tokens.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

ClaudeAppSessions::ClaudeAppSessions(QString root) : m_root(std::move(root)) {}

QString ClaudeAppSessions::folder(const AppPaths& paths)
{
    return ClaudeAppCache::appFolder(paths) + QStringLiteral("/claude-code-sessions");
}

// Searches the text instead of parsing JSON, because the bytes may be a head cut off in
// mid-record. Only the first occurrence of the key counts. The closing quote must lie within the
// data, so a value cut at the end gives nothing rather than a shortened id.
std::optional<QString> ClaudeAppSessions::cliSessionID(QByteArrayView data)
{
    static constexpr QByteArrayView key("\"cliSessionId\"");
    qsizetype at = data.indexOf(key);
    if (at < 0) {
        return std::nullopt;
    }
    at += key.size();
    while (at < data.size() && isSpace(data[at])) {
        ++at;
    }
    if (at >= data.size() || data[at] != ':') {
        return std::nullopt;
    }
    ++at;
    while (at < data.size() && isSpace(data[at])) {
        ++at;
    }
    if (at >= data.size() || data[at] != '"') {
        return std::nullopt;
    }
    ++at;
    const qsizetype close = data.indexOf('"', at);
    if (close < 0) {
        return std::nullopt;
    }
    const QString value = QString::fromUtf8(data.sliced(at, close - at));
    if (!SessionIDs::isUUID(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<QString> ClaudeAppSessions::recordID(const QString& file, bool* opened)
{
    // Opened without blocking, and only as a regular file: a FIFO put in a record's place
    // between the listing and this open is refused, not waited on.
    ForeignFile f(file);
    // Set before the early return, so the caller gets an answer for a failed open too.
    if (opened) {
        *opened = f.isOpen();
    }
    if (!f.isOpen()) {
        return std::nullopt;
    }
    const std::optional<QByteArray> head = f.readAt(0, firstRead);
    if (!head) {
        return std::nullopt;
    }
    if (auto id = cliSessionID(*head)) {
        return id;
    }
    if (head->size() == firstRead && head->contains("\"sessionId\"")) {
        // Reads from offset 0 again, so that a key or value lying across byte 256 is seen whole.
        const std::optional<QByteArray> more = f.readAt(0, fullRead);
        return more ? cliSessionID(*more) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QHash<QString, QString>> ClaudeAppSessions::ids()
{
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QFileInfo rootInfo(m_root);
    // Nothing means the root itself could not be listed; a readable root without records gives an
    // empty hash instead.
    if (!rootInfo.isDir() || !rootInfo.isReadable()) {
        return std::nullopt;
    }
    QFileInfoList records;
    for (const QFileInfo& first : QDir(m_root).entryInfoList(all, QDir::Name)) {
        if (!first.isDir()) {
            continue;
        }
        for (const QFileInfo& second : QDir(first.filePath()).entryInfoList(all, QDir::Name)) {
            if (!second.isDir()) {
                continue;
            }
            for (const QFileInfo& file : QDir(second.filePath()).entryInfoList(all, QDir::Name)) {
                if (file.suffix() == u"json" && file.fileName().startsWith(u"local_")) {
                    records.append(file);
                }
            }
        }
    }

    QHash<QString, QString> result;
    QSet<QString> seen;
    for (const QFileInfo& info : records) {
        const QString path = info.filePath();
        // isFile() follows links, so a link to a regular file needs the second test to be skipped.
        if (!info.isFile() || info.isSymLink()) {
            continue;
        }
        const qint64 size = info.size();
        const QDateTime modified = info.lastModified();
        const qint64 millis = modified.isValid() ? modified.toMSecsSinceEpoch()
                                                 : qint64(Date::distantPast().toUnix() * 1000);
        seen.insert(path);
        // The outer optional says whether the memory has a current answer, the inner one whether
        // the record names an id. A record without an id is thus remembered as well.
        std::optional<std::optional<QString>> remembered;
        {
            // std::mutex is not recursive: this guard has to end with its block, before the insert
            // below locks again.
            std::lock_guard lock(m_lock);
            const auto found = m_known.constFind(path);
            if (found != m_known.constEnd() && found->size == size &&
                found->modifiedMillis == millis) {
                remembered = found->cliSessionID;
            }
        }
        if (!remembered) {
            bool opened = false;
            remembered = recordID(path, &opened);
            if (opened) {
                ++m_reads;
            }
            std::lock_guard lock(m_lock);
            m_known.insert(path, Known{size, millis, *remembered});
        }
        // When two records name the same id, the later one in listing order replaces the earlier.
        if (*remembered) {
            result.insert(**remembered, info.completeBaseName());
        }
    }
    // Drops the paths this listing did not meet, so that the memory does not grow with deleted
    // records.
    std::lock_guard lock(m_lock);
    for (auto it = m_known.begin(); it != m_known.end();) {
        it = seen.contains(it.key()) ? std::next(it) : m_known.erase(it);
    }
    return result;
}

} // namespace purrlot
