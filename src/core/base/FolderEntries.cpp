#include "core/base/FolderEntries.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace purrlot {

namespace {

// Names are nearly always ASCII, which decodes the same in every encoding and needs no
// look at the locale's.
QString nameOf(const char* bytes)
{
    const QByteArrayView name(bytes);
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return QFile::decodeName(bytes);
    }
    return QString::fromLatin1(name);
}

} // namespace

std::optional<std::vector<FolderEntries::Entry>>
FolderEntries::list(const QString& path, const std::function<bool(QByteArrayView name)>& wanted)
{
    DIR* folder = ::opendir(QFile::encodeName(path).constData());
    if (!folder)
        return std::nullopt;
    const int descriptor = ::dirfd(folder);
    std::vector<Entry> entries;
    while (const dirent* item = ::readdir(folder)) {
        if (item->d_name[0] == '.')
            continue;
        if (wanted && !wanted(QByteArrayView(item->d_name)))
            continue;
        Entry entry;
        // The directory's own type answers for folders and links; files need their size and
        // time, and an unknown type needs a look, from stat.
        if (item->d_type == DT_DIR) {
            entry.kind = Kind::folder;
        } else if (item->d_type == DT_REG || item->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(descriptor, item->d_name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) !=
                0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                entry.kind = Kind::folder;
            } else if (S_ISREG(st.st_mode)) {
                entry.kind = Kind::file;
                entry.size = std::uint64_t(st.st_size);
                entry.modifiedMillis = std::int64_t(st.st_mtim.tv_sec) * 1000 +
                                       std::int64_t(st.st_mtim.tv_nsec) / 1'000'000;
            }
        }
        entry.name = nameOf(item->d_name);
        entries.push_back(std::move(entry));
    }
    ::closedir(folder);
    return entries;
}

} // namespace purrlot
