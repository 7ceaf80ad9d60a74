#include "core/base/StoreFile.h"

#include "core/base/TextOrder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace purrlot::StoreFile {

std::optional<QByteArray> read(const QString& path, qint64 maxBytes)
{
    const QFileInfo info(path);
    // A FIFO or device at our path would block or stream forever; only plain files count.
    if (!info.isFile() || info.size() > maxBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return false;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Before any byte is written, so the data is never readable by others, not even briefly.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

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

bool writeStringSet(const QString& path, const QSet<QString>& strings)
{
    QStringList sorted(strings.begin(), strings.end());
    std::sort(sorted.begin(), sorted.end(), CodePointLess{});
    return writeAtomically(path, encode(QJsonDocument(QJsonArray::fromStringList(sorted))));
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
