#include "core/base/FolderEntries.h"

#include <QFile>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace purrlot {

namespace {

// Names are nearly always ASCII, which decodes the same in every encoding and needs no
// look at the locale's.
QString nameOf(QByteArrayView name)
{
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return QFile::decodeName(name.toByteArray());
    }
    return QString::fromLatin1(name);
}

} // namespace

namespace {

// A stamp this much older than the clock cannot hide a change made after it was read: a
// change always moves the stamp on by at least the file system's clock tick.
constexpr std::int64_t settledNanos = 2'000'000'000;

std::int64_t nanosOf(const struct timespec& time)
{
    return std::int64_t(time.tv_sec) * 1'000'000'000 + std::int64_t(time.tv_nsec);
}

// Files need their size and time, and an unknown type needs a look, from stat; false when
// the entry cannot be looked at.
bool lookAt(int folder, const char* name, unsigned char type, FolderEntries::Item& item)
{
    using Kind = FolderEntries::Kind;
    if (type == DT_DIR) {
        item.kind = Kind::folder;
        return true;
    }
    if (type != DT_REG && type != DT_UNKNOWN)
        return true;
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        item.kind = Kind::folder;
    } else if (S_ISREG(st.st_mode)) {
        item.kind = Kind::file;
        item.size = std::uint64_t(st.st_size);
        item.modifiedMillis =
            std::int64_t(st.st_mtim.tv_sec) * 1000 + std::int64_t(st.st_mtim.tv_nsec) / 1'000'000;
    }
    return true;
}

// Reads the folder open at `descriptor` (taken over) and hands each wanted entry to `visit`;
// `names`, when given, collects the wanted names, and `count`, when given, counts them.
bool readFolder(int descriptor, const std::function<bool(QByteArrayView name)>& wanted,
                const std::function<void(const FolderEntries::Item& item)>& visit,
                QByteArray* names, qsizetype* count = nullptr)
{
    // The entries are read in blocks straight into the stack, as the C library's directory
    // stream would read them into a block it allocates for each folder.
    alignas(dirent64) char block[32 * 1024];
    for (;;) {
        const ssize_t filled = ::getdents64(descriptor, block, sizeof block);
        // The end, or a failed read taken as the end, as the stream takes it.
        if (filled <= 0) {
            ::close(descriptor);
            return true;
        }
        for (ssize_t at = 0; at < filled;) {
            const auto* entry = reinterpret_cast<const dirent64*>(block + at);
            at += entry->d_reclen;
            if (entry->d_name[0] == '.')
                continue;
            FolderEntries::Item item;
            item.name = QByteArrayView(entry->d_name);
            if (wanted && !wanted(item.name))
                continue;
            if (names)
                names->append(item.name).append('\0');
            if (count)
                ++*count;
            if (lookAt(descriptor, entry->d_name, entry->d_type, item))
                visit(item);
        }
    }
}

int openFolder(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

} // namespace

bool FolderEntries::forEach(const QString& path,
                            const std::function<bool(QByteArrayView name)>& wanted,
                            const std::function<void(const Item& item)>& visit)
{
    const int descriptor = openFolder(path);
    return descriptor >= 0 && readFolder(descriptor, wanted, visit, nullptr);
}

bool FolderEntries::forEach(const QString& path,
                            const std::function<bool(QByteArrayView name)>& wanted,
                            const std::function<void(const Item& item)>& visit, Remembered& memory)
{
    return forEach(path, wanted, visit, memory, nullptr);
}

bool FolderEntries::forEach(const QString& path,
                            const std::function<bool(QByteArrayView name)>& wanted,
                            const std::function<void(const Item& item)>& visit, Remembered& memory,
                            const KeptNames& kept)
{
    return forEach(path, wanted, visit, memory, &kept);
}

bool FolderEntries::forEach(const QString& path,
                            const std::function<bool(QByteArrayView name)>& wanted,
                            const std::function<void(const Item& item)>& visit, Remembered& memory,
                            const KeptNames* kept)
{
    const int descriptor = openFolder(path);
    struct stat st {};
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0) {
        if (descriptor >= 0)
            ::close(descriptor);
        memory = Remembered{};
        return false;
    }
    const std::int64_t modified = nanosOf(st.st_mtim);
    const std::int64_t changed = nanosOf(st.st_ctim);
    if (memory.valid && memory.device == std::uint64_t(st.st_dev) &&
        memory.inode == std::uint64_t(st.st_ino) && memory.modifiedNanos == modified &&
        memory.changedNanos == changed && (!kept || kept->count == memory.count)) {
        if (kept) {
            QByteArray room;
            for (qsizetype i = 0; i < kept->count; ++i) {
                kept->name(i, room);
                Item item;
                item.name = QByteArrayView(room);
                if (lookAt(descriptor, room.constData(), DT_UNKNOWN, item))
                    visit(item);
            }
            ::close(descriptor);
            return true;
        }
        for (qsizetype at = 0; at < memory.names.size();) {
            const char* name = memory.names.constData() + at;
            Item item;
            item.name = QByteArrayView(name);
            at += item.name.size() + 1;
            if (lookAt(descriptor, name, DT_UNKNOWN, item))
                visit(item);
        }
        ::close(descriptor);
        return true;
    }
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    memory = Remembered{};
    memory.device = std::uint64_t(st.st_dev);
    memory.inode = std::uint64_t(st.st_ino);
    memory.modifiedNanos = modified;
    memory.changedNanos = changed;
    if (!readFolder(descriptor, wanted, visit, kept ? nullptr : &memory.names, &memory.count)) {
        memory = Remembered{};
        return false;
    }
    // Adding, removing or renaming sets both times to the clock's: only times older than a
    // tick can never be set again by a change after this read. The change time counts too, as
    // the modification time can be set back (a copy that keeps times, an unpacked archive),
    // and a change time of this very tick would then hide the change.
    memory.valid = nanosOf(now) - modified > settledNanos && nanosOf(now) - changed > settledNanos;
    if (!memory.valid)
        memory.names.clear();
    else
        memory.names.squeeze();
    return true;
}

bool FolderEntries::lookAgain(const QString& path, const std::vector<QByteArray>& names,
                              const std::function<void(const Item& item)>& visit)
{
    const int descriptor = openFolder(path);
    if (descriptor < 0)
        return false;
    for (const QByteArray& name : names) {
        Item item;
        item.name = QByteArrayView(name);
        if (lookAt(descriptor, name.constData(), DT_UNKNOWN, item))
            visit(item);
    }
    ::close(descriptor);
    return true;
}

std::optional<FolderEntries::FolderStamp> FolderEntries::folderStamp(const QString& path,
                                                                     bool followLink)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    const int status = followLink ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st);
    if (status != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    FolderStamp stamp;
    stamp.device = std::uint64_t(st.st_dev);
    stamp.inode = std::uint64_t(st.st_ino);
    stamp.modifiedNanos = nanosOf(st.st_mtim);
    stamp.changedNanos = nanosOf(st.st_ctim);
    stamp.settled = nanosOf(now) - stamp.modifiedNanos > settledNanos &&
                    nanosOf(now) - stamp.changedNanos > settledNanos;
    return stamp;
}

bool FolderEntries::isSettled(std::int64_t modifiedMillis)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanosOf(now) - modifiedMillis * 1'000'000 > settledNanos;
}

std::optional<std::vector<FolderEntries::Entry>>
FolderEntries::list(const QString& path, const std::function<bool(QByteArrayView name)>& wanted)
{
    std::vector<Entry> entries;
    const bool listed = forEach(path, wanted, [&entries](const Item& item) {
        entries.push_back(Entry{nameOf(item.name), item.kind, item.size, item.modifiedMillis});
    });
    if (!listed)
        return std::nullopt;
    return entries;
}

} // namespace purrlot
