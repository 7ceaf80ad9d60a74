#include "core/base/StoreFile.h"

#include "core/base/Descriptor.h"
#include "core/base/PurrlotLog.h"
#include "core/base/TextOrder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace purrlot::StoreFile {

Bytes readBytes(const QString& path, qint64 maxBytes, Links links)
{
    using Kind = Bytes::Kind;
    const int flags =
        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        // A folder of the path that is a file holds no file of ours either.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        if (errno == ELOOP && links == Links::refuse)
            return {Kind::link, {}, {}};
        if (errno == ENXIO) // a socket
            return {Kind::notPlain, {}, {}};
        return {Kind::failed, {}, QString::fromLocal8Bit(std::strerror(errno))};
    }
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {Kind::failed, {}, QString::fromLocal8Bit(std::strerror(errno))};
    if (!S_ISREG(st.st_mode))
        return {Kind::notPlain, {}, {}};
    if (st.st_size > maxBytes)
        return {Kind::tooLarge, {}, {}};

    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // It grew while we read: read on, up to the cap.
            if (bytes.size() > maxBytes)
                return {Kind::tooLarge, {}, {}};
            bytes.resize(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2, maxBytes + 1)));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {Kind::failed, {}, QString::fromLocal8Bit(std::strerror(errno))};
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return {Kind::read, bytes, {}, st.st_uid != ::geteuid()};
}

namespace {

// The files a read failed on in this run, with the reason. What such a file holds is unknown,
// so the empty store its reader fell back to must not replace it.
struct Unreadable {
    std::mutex lock;
    QHash<QString, QString> reasons;
};

Unreadable& unreadable()
{
    // Never destroyed: the last try at a quit may come from exit(), after statics made later
    // than its handler are gone.
    static Unreadable& files = *new Unreadable;
    return files;
}

QString keyOf(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString whyUnread(const QString& path, const Bytes& read)
{
    switch (read.kind) {
    case Bytes::Kind::link:
        return QStringLiteral("%1 is a link").arg(path);
    case Bytes::Kind::notPlain:
        return QStringLiteral("%1 is no regular file").arg(path);
    case Bytes::Kind::tooLarge:
        return QStringLiteral("%1 is too large to be ours").arg(path);
    case Bytes::Kind::failed:
        return QStringLiteral("%1 could not be read: %2").arg(path, read.error);
    case Bytes::Kind::read:
    case Bytes::Kind::missing:
        break;
    }
    return {};
}

} // namespace

std::optional<QByteArray> read(const QString& path, qint64 maxBytes)
{
    Bytes read = readBytes(path, maxBytes, Links::follow);
    {
        Unreadable& files = unreadable();
        const std::lock_guard guard(files.lock);
        if (read.kind == Bytes::Kind::read || read.kind == Bytes::Kind::missing)
            files.reasons.remove(keyOf(path));
        else
            files.reasons.insert(keyOf(path), whyUnread(path, read));
    }
    if (read.kind != Bytes::Kind::read)
        return std::nullopt;
    return std::move(read.bytes);
}

namespace {

QString lastError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// The folder, opened without following a link, once it is known to be a real folder of ours
// (made 0700 when missing and `create`). -1 and the reason otherwise.
int openOwnFolderUnchecked(const QString& folder, QString& reason, struct stat& st,
                           bool create = true)
{
    const QByteArray native = QFile::encodeName(folder);
    if (create && ::lstat(native.constData(), &st) != 0 && errno == ENOENT) {
        // The folders above ours are the user's; only ours is made private.
        if (!QDir().mkpath(QFileInfo(folder).path()) ||
            (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)) {
            reason = QStringLiteral("cannot create %1: %2").arg(folder, lastError());
            return -1;
        }
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        reason = (errno == ELOOP || errno == ENOTDIR)
                     ? QStringLiteral("%1 is a link or not a folder").arg(folder)
                     : QStringLiteral("cannot open %1: %2").arg(folder, lastError());
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        reason = QStringLiteral("%1 is not a folder").arg(folder);
    else if (st.st_uid != ::geteuid())
        reason = QStringLiteral("%1 belongs to someone else").arg(folder);
    else
        return fd;
    ::close(fd);
    return -1;
}

// The file's folder, opened as above, once it is also known that nobody else may write in it.
int openOwnFolder(const QString& folder, QString& reason)
{
    struct stat st {};
    const int fd = openOwnFolderUnchecked(folder, reason, st);
    if (fd < 0)
        return -1;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return fd;
    reason = QStringLiteral("%1 may be written by others").arg(folder);
    ::close(fd);
    return -1;
}

// The name in the folder is free, or holds a plain file: a link's target is someone else's
// file, and a device or FIFO is nothing of ours. `found`, when asked for, gets the file's
// status, or a mode of 0 when the name is free.
std::optional<QString> refusedName(int folder, const QByteArray& name, const QString& path,
                                   struct stat* found = nullptr)
{
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            if (found)
                found->st_mode = 0;
            return std::nullopt;
        }
        return QStringLiteral("cannot inspect %1: %2").arg(path, lastError());
    }
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is a link").arg(path);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a plain file").arg(path);
    if (found)
        *found = st;
    return std::nullopt;
}

// A fresh name beside the file, created here and now, so nothing planted is written through.
int createTemporary(int folder, const QByteArray& name, QByteArray& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Always the full length, so that removeLeftovers knows the name for ours.
        temporary = '.' + name + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 36)
                        .rightJustified(temporarySuffixLength, '0');
        const int fd = ::openat(folder, temporary.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The write itself, silent: false and the reason when anything fails. `diskError` gets the
// system's words when the disk refused the bytes (full, say), rather than anything standing at
// the path.
bool write(const QString& path, const QByteArray& bytes, Mode mode, QString& reason,
           QString* diskError = nullptr)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty()) {
        reason = QStringLiteral("%1 names no file").arg(path);
        return false;
    }
    {
        Unreadable& files = unreadable();
        const std::lock_guard guard(files.lock);
        if (const auto it = files.reasons.constFind(keyOf(path)); it != files.reasons.constEnd()) {
            reason = *it + QStringLiteral(", so it is not written over");
            return false;
        }
    }
    const Descriptor folder(openOwnFolder(info.absolutePath(), reason));
    if (folder.get() < 0)
        return false;
    if (const std::optional<QString> refused = refusedName(folder.get(), name, path)) {
        reason = *refused;
        return false;
    }

    QByteArray temporary;
    Descriptor file(createTemporary(folder.get(), name, temporary));
    if (file.get() < 0) {
        const QString error = lastError();
        if (diskError)
            *diskError = error;
        reason = QStringLiteral("cannot create a file beside %1: %2").arg(path, error);
        return false;
    }
    // Only a file whose every byte reached the disk replaces the old one: a full disk shows at
    // write, at fsync or at close, and the old file must then stay whole.
    const mode_t permissions = mode == Mode::PrivateProgram ? 0700 : 0600;
    if (::fchmod(file.get(), permissions) != 0 || !writeAll(file.get(), bytes) ||
        ::fsync(file.get()) != 0 || !file.close() ||
        ::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) != 0) {
        const QString error = lastError();
        ::unlinkat(folder.get(), temporary.constData(), 0);
        if (diskError)
            *diskError = error;
        reason = QStringLiteral("cannot write %1: %2").arg(path, error);
        return false;
    }
    // The rename itself is on disk once the folder is; a failure here loses no data already held.
    ::fsync(folder.get());
    return true;
}

// Seconds on a clock that never goes back, for the pauses between refused writes.
double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How the writes of one store file went lately.
struct Refusals {
    int count = 0;
    double nextTry = 0;
    QString logged;
    QByteArray pending;   // the newest bytes asked for and not yet written
    quint64 asked = 0;    // counts the bytes asked for, so a write knows whether newer came
    bool writing = false; // a write of this path is under way
    QString diskError;    // the disk's refusal of the last try, if it was the disk's
};

struct Pacing {
    std::mutex lock;
    QHash<QString, Refusals> byPath;
    std::function<double()> clock = monotonicSeconds;
};

Pacing& pacing()
{
    // Never destroyed, as unreadable().
    static Pacing& shared = *new Pacing;
    return shared;
}

// A write the pacing let through: one path's bytes, the newest asked for, until they are on
// disk or refused. Bytes asked for meanwhile follow at once. Called with the path marked
// `writing` when it has a record; the write itself runs outside the lock, so one store's fsync
// does not hold up another's.
enum class Why { saved, retried, quitting };
bool writeThrough(const QString& path, QByteArray bytes, quint64 asked, Why why)
{
    Pacing& shared = pacing();
    for (;;) {
        QString reason;
        QString diskError;
        const bool written = write(path, bytes, Mode::Private, reason, &diskError);
        const std::lock_guard guard(shared.lock);
        const auto known = shared.byPath.find(path);
        if (written) {
            if (known == shared.byPath.end())
                return true;
            if (known->asked != asked) {
                bytes = known->pending;
                asked = known->asked;
                continue;
            }
            const bool diskRefused = !known->diskError.isEmpty();
            shared.byPath.erase(known);
            PurrlotLog::note(QStringLiteral("store file: written again: ") + path);
            // The disk takes writes again: what else waits on it need not sit out its pause.
            if (diskRefused) {
                const double now = shared.clock();
                for (Refusals& other : shared.byPath) {
                    if (!other.diskError.isEmpty())
                        other.nextTry = std::min(other.nextTry, now);
                }
            }
            return true;
        }
        const bool hadRecord = known != shared.byPath.end();
        Refusals& refusals = hadRecord ? *known : shared.byPath[path];
        if (!hadRecord)
            refusals.pending = bytes;
        refusals.writing = false;
        refusals.diskError = diskError;
        if (why == Why::quitting) {
            PurrlotLog::note(QStringLiteral("store file: not written at quit: ") + reason);
            return false;
        }
        const double pause =
            std::min(firstPause * std::pow(2.0, std::min(refusals.count, 30)), longestPause);
        ++refusals.count;
        refusals.nextTry = shared.clock() + pause;
        // The same refusal again tells nothing new; a different one does.
        if (reason != refusals.logged) {
            refusals.logged = reason;
            PurrlotLog::note(QStringLiteral("store file: not written, tried again later: ") +
                             reason);
        }
        return false;
    }
}

// The refused writes to try now (all of them, or only those whose pause is over), each marked
// as under way.
QList<std::tuple<QString, QByteArray, quint64>> takeRefused(bool onlyDue)
{
    Pacing& shared = pacing();
    const std::lock_guard guard(shared.lock);
    const double now = shared.clock();
    QList<std::tuple<QString, QByteArray, quint64>> due;
    for (auto it = shared.byPath.begin(); it != shared.byPath.end(); ++it) {
        if (it->writing || (onlyDue && now < it->nextTry))
            continue;
        it->writing = true;
        due.append({it.key(), it->pending, it->asked});
    }
    return due;
}

} // namespace

bool writeAtomically(const QString& path, const QByteArray& bytes, Mode mode, QString* reason)
{
    QString why;
    if (write(path, bytes, mode, why))
        return true;
    PurrlotLog::note(QStringLiteral("store file: not written: ") + why);
    if (reason)
        *reason = why;
    return false;
}

bool writeWhenDue(const QString& path, const QByteArray& bytes, Attempt attempt)
{
    Pacing& shared = pacing();
    quint64 asked = 0;
    {
        const std::lock_guard guard(shared.lock);
        const auto known = shared.byPath.find(path);
        if (known != shared.byPath.end()) {
            // Kept for the next try, and for the last one at quit, which may find room again.
            known->pending = bytes;
            asked = ++known->asked;
            if (known->writing || (attempt == Attempt::paced && shared.clock() < known->nextTry))
                return false;
            known->writing = true;
        }
    }
    return writeThrough(path, bytes, asked, Why::saved);
}

void writeRefusedWhenDue()
{
    for (const auto& [path, bytes, asked] : takeRefused(true))
        writeThrough(path, bytes, asked, Why::retried);
}

std::optional<QString> unsavedBecause()
{
    Pacing& shared = pacing();
    const std::lock_guard guard(shared.lock);
    for (const Refusals& refusals : std::as_const(shared.byPath)) {
        if (!refusals.diskError.isEmpty())
            return refusals.diskError;
    }
    return std::nullopt;
}

QList<Waiting> waiting()
{
    Pacing& shared = pacing();
    QList<Waiting> all;
    {
        const std::lock_guard guard(shared.lock);
        for (auto it = shared.byPath.cbegin(); it != shared.byPath.cend(); ++it)
            all.append({it.key(), it->diskError});
    }
    std::sort(all.begin(), all.end(),
              [](const Waiting& a, const Waiting& b) { return a.path < b.path; });
    return all;
}

bool writeRefusedNow()
{
    bool all = true;
    for (const auto& [path, bytes, asked] : takeRefused(false))
        all = writeThrough(path, bytes, asked, Why::quitting) && all;
    Pacing& shared = pacing();
    const std::lock_guard guard(shared.lock);
    // One still under way elsewhere is not written yet either.
    return all && shared.byPath.isEmpty();
}

std::optional<QString> makePrivateFolder(const QString& folder)
{
    QString reason;
    struct stat st {};
    const Descriptor opened(openOwnFolderUnchecked(folder, reason, st));
    if (opened.get() < 0)
        return reason;
    // Through the opening, never by name: a link put at the name meanwhile keeps its target.
    if ((st.st_mode & 077) != 0 && ::fchmod(opened.get(), 0700) != 0)
        return QStringLiteral("cannot close %1 to others: %2").arg(folder, lastError());
    return std::nullopt;
}

std::optional<QString> removeOwnFile(const QString& path)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty())
        return QStringLiteral("%1 names no file").arg(path);
    QString reason;
    struct stat st {};
    if (::lstat(QFile::encodeName(info.absolutePath()).constData(), &st) != 0 && errno == ENOENT)
        return std::nullopt;
    const Descriptor folder(openOwnFolderUnchecked(info.absolutePath(), reason, st, false));
    if (folder.get() < 0)
        return reason;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("%1 may be written by others").arg(info.absolutePath());
    if (std::optional<QString> refused = refusedName(folder.get(), name, path, &st))
        return refused;
    if (st.st_mode == 0)
        return std::nullopt;
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to someone else").arg(path);
    if (::unlinkat(folder.get(), name.constData(), 0) != 0 && errno != ENOENT)
        return QStringLiteral("cannot remove %1: %2").arg(path, lastError());
    return std::nullopt;
}

void removeLeftovers(const QString& folder, const QString& onlyFor)
{
    // A folder that is a link, someone else's or open to others' writes is left alone, and a
    // missing one is not made.
    QString reason;
    struct stat st {};
    const Descriptor opened(openOwnFolderUnchecked(folder, reason, st, false));
    if (opened.get() < 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return;
    // The names createTemporary gives: a dot, the file's name, a dot and the random suffix.
    static const QRegularExpression temporaryName(
        QStringLiteral("^\\.(.+)\\.[0-9a-z]{12,%1}$").arg(temporarySuffixLength));
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    const double now = double(::time(nullptr));
    for (const QString& name : names) {
        const QRegularExpressionMatch match = temporaryName.match(name);
        if (!match.hasMatch() || (!onlyFor.isEmpty() && match.captured(1) != onlyFor))
            continue;
        const QByteArray native = QFile::encodeName(name);
        struct stat st {};
        if (::fstatat(opened.get(), native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // A younger one may be a write under way in another process of ours.
        if (now - double(st.st_mtime) < leftoverAge)
            continue;
        if (::unlinkat(opened.get(), native.constData(), 0) == 0)
            PurrlotLog::note(QStringLiteral("store file: removed the leftover ") + name);
    }
}

namespace testing {

void setPacingClock(std::function<double()> clock)
{
    Pacing& shared = pacing();
    const std::lock_guard guard(shared.lock);
    shared.clock = clock ? std::move(clock) : std::function<double()>(monotonicSeconds);
    shared.byPath.clear();
}

} // namespace testing

std::optional<QString> ensurePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("cannot create %1: %2")
            .arg(path, QString::fromLocal8Bit(strerror(errno)));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return QStringLiteral("cannot inspect %1").arg(path);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(path);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to someone else").arg(path);
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("%1 is open to others").arg(path);
    return std::nullopt;
}

std::optional<QJsonObject> readObject(const QString& path)
{
    const std::optional<QByteArray> bytes = read(path);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QSet<QString>> readStringSet(const QString& path)
{
    const std::optional<QByteArray> bytes = read(path);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isArray())
        return std::nullopt;
    QSet<QString> strings;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return std::nullopt;
        strings.insert(value.toString());
    }
    return strings;
}

QByteArray encodeStringSet(const QSet<QString>& strings)
{
    QStringList sorted(strings.begin(), strings.end());
    std::sort(sorted.begin(), sorted.end(), CodePointLess{});
    return encode(QJsonDocument(QJsonArray::fromStringList(sorted)));
}

QByteArray encode(const QJsonDocument& document)
{
    QByteArray bytes = document.toJson(QJsonDocument::Compact);
    // Outside strings compact JSON has no "/", so every one is inside a string.
    bytes.replace('/', "\\/");
    return bytes;
}

std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d))
        return std::nullopt;
    // Integers that fit are held exactly; anything outside 64 bits has no exact value.
    constexpr qint64 sentinel = 0;
    const qint64 i = value.toInteger(sentinel);
    if (i == sentinel && d != 0)
        return std::nullopt;
    return i;
}

std::optional<Date> date(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    return Date{d};
}

} // namespace purrlot::StoreFile
