#include "core/base/Settings.h"

#include "core/base/PurrlotLog.h"
#include "core/base/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace purrlot {

namespace {

// What is at the settings' path, as far as it was read.
struct FileRead {
    enum class Kind {
        missing,
        object,
        // No settings file of ours: kept aside, then the defaults.
        notOurs,
        // Cannot be read (a link, no permission): what it holds is unknown.
        unreadable,
    };
    Kind kind = Kind::missing;
    QVariantMap values;
    QString reason;
};

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray stampOf(const struct stat& st)
{
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) +
           ':' + QByteArray::number(quint64(st.st_mode)) + ':' +
           QByteArray::number(qint64(st.st_size)) + ':' +
           QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ':' +
           QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_ctim.tv_nsec));
}

// Device, inode, type, size and time of change: a file replaced or rewritten differs in one.
// A link's stamp holds its target's too, whose values are the ones read.
QByteArray stampOf(const QString& file)
{
    const QByteArray native = QFile::encodeName(file);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return {};
    QByteArray stamp = stampOf(st);
    if (S_ISLNK(st.st_mode) && ::stat(native.constData(), &st) == 0)
        stamp += '>' + stampOf(st);
    return stamp;
}

// A FIFO or a device at the path would block the open or stream for ever: only a regular file
// within the stores' cap is read, opened without blocking. People keep their settings in a
// dotfiles folder and link them here, so a link is followed for reading, but only to a file of
// the user's own; it is never written through (see `Settings::load`).
FileRead readFile(const QString& file, bool* linked)
{
    using Kind = FileRead::Kind;
    StoreFile::Bytes stored =
        StoreFile::readBytes(file, StoreFile::maxSize, StoreFile::Links::refuse);
    *linked = stored.kind == StoreFile::Bytes::Kind::link;
    if (*linked) {
        stored = StoreFile::readBytes(file, StoreFile::maxSize, StoreFile::Links::follow);
        if (stored.kind == StoreFile::Bytes::Kind::read && stored.othersFile)
            return {
                Kind::unreadable,
                {},
                QStringLiteral("%1 is a link to another user's file, which is not read").arg(file)};
        if (stored.kind == StoreFile::Bytes::Kind::missing)
            return {Kind::unreadable, {}, QStringLiteral("%1 is a link to nothing").arg(file)};
    }
    switch (stored.kind) {
    case StoreFile::Bytes::Kind::read:
        break;
    case StoreFile::Bytes::Kind::missing:
        return {};
    case StoreFile::Bytes::Kind::link:
        return {Kind::unreadable, {}, QStringLiteral("%1 is a link").arg(file)};
    case StoreFile::Bytes::Kind::notPlain:
        return {Kind::notOurs, {}, QStringLiteral("%1 is no regular file").arg(file)};
    case StoreFile::Bytes::Kind::tooLarge:
        return {Kind::notOurs, {}, QStringLiteral("%1 is larger than a settings file").arg(file)};
    case StoreFile::Bytes::Kind::failed:
        return {Kind::unreadable, {}, QStringLiteral("cannot read %1: %2").arg(file, stored.error)};
    }
    const QByteArray& bytes = stored.bytes;

    FileRead read{Kind::object, {}, {}};
    if (bytes.trimmed().isEmpty())
        return read;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {Kind::notOurs, {}, QStringLiteral("%1 is not a JSON object").arg(file)};
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        read.values.insert(it.key(), it.value().toVariant());
    return read;
}

// Moves the file to the first free name of "<file>.bad", "<file>.bad.1", ..., never over
// anything: every bad copy is the user's. Nothing when it could not be moved.
std::optional<QString> moveAside(const QString& file, QString* why)
{
    const QByteArray from = QFile::encodeName(file);
    for (int number = 0; number < 1000; ++number) {
        const QString aside = file + QStringLiteral(".bad") +
                              (number == 0 ? QString() : u'.' + QString::number(number));
        const QByteArray to = QFile::encodeName(aside);
        int done =
            ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: look before moving.
            struct stat st {};
            if (::lstat(to.constData(), &st) == 0)
                continue;
            done = ::rename(from.constData(), to.constData());
        }
        if (done == 0)
            return aside;
        if (errno != EEXIST) {
            *why = systemError();
            return std::nullopt;
        }
    }
    *why = QStringLiteral("every name for a copy is taken");
    return std::nullopt;
}

} // namespace

struct Settings::Shared {
    QString file;
    // The file's values with our unsaved changes over them.
    QVariantMap values;
    // Changes not yet on disk: a value, or nothing for a removed key.
    QMap<QString, std::optional<QVariant>> unsaved;
    // What identifies the file's contents as last read or written.
    QByteArray stamp;
    // Why the file is not ours to write this run; empty while it is.
    QString refusal;
    bool refusalLogged = false;
};

namespace {

std::mutex sharedLock;
std::map<QString, std::weak_ptr<void>>& sharedByFile()
{
    static auto* const shared = new std::map<QString, std::weak_ptr<void>>;
    return *shared;
}

} // namespace

Settings::Settings(const QString& file)
{
    const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    bool fresh = false;
    {
        const std::lock_guard guard(sharedLock);
        std::weak_ptr<void>& slot = sharedByFile()[path];
        m_shared = std::static_pointer_cast<Shared>(slot.lock());
        if (!m_shared) {
            m_shared = std::make_shared<Shared>();
            m_shared->file = path;
            slot = m_shared;
            fresh = true;
        }
    }
    if (fresh)
        load();
    else
        refresh();
    m_known = m_shared->values;
}

Settings::~Settings()
{
    if (!m_shared->unsaved.isEmpty())
        sync();
}

QString Settings::fileName() const
{
    return m_shared->file;
}

QString Settings::refusal() const
{
    return m_shared->refusal;
}

void Settings::load()
{
    bool linked = false;
    FileRead read = readFile(m_shared->file, &linked);
    // A linked file is the user's own place: what it holds is read, but it is never moved aside
    // nor replaced. Our writes never go through a link (one planted there would lead them into
    // someone else's place), so changes made here last only as long as the program runs.
    if (linked && read.kind == FileRead::Kind::notOurs)
        read = {FileRead::Kind::unreadable, {}, read.reason};
    if (linked && read.kind == FileRead::Kind::object && m_shared->refusal.isEmpty())
        m_shared->refusal = QStringLiteral("%1 is a link; its settings are read, but changes "
                                           "made in Purrlot last only until it quits")
                                .arg(m_shared->file);
    switch (read.kind) {
    case FileRead::Kind::missing:
        m_shared->values.clear();
        break;
    case FileRead::Kind::object:
        m_shared->values = read.values;
        break;
    case FileRead::Kind::notOurs: {
        m_shared->values.clear();
        QString why;
        if (m_shared->refusal.isEmpty() && !moveAside(m_shared->file, &why))
            m_shared->refusal =
                read.reason + QStringLiteral(" and could not be moved aside: ") + why;
        break;
    }
    case FileRead::Kind::unreadable:
        // What it holds is unknown: the values stay as they are, and it is never written over.
        if (m_shared->refusal.isEmpty())
            m_shared->refusal = read.reason;
        break;
    }
    m_shared->stamp = stampOf(m_shared->file);
    for (auto it = m_shared->unsaved.begin(); it != m_shared->unsaved.end(); ++it) {
        if (it.value())
            m_shared->values.insert(it.key(), *it.value());
        else
            m_shared->values.remove(it.key());
    }
}

void Settings::refresh()
{
    if (stampOf(m_shared->file) != m_shared->stamp)
        load();
}

QVariant Settings::value(const QString& key) const
{
    return m_shared->values.value(key);
}

bool Settings::contains(const QString& key) const
{
    return m_shared->values.contains(key);
}

void Settings::setValue(const QString& key, const QVariant& value)
{
    m_shared->values.insert(key, value);
    m_shared->unsaved.insert(key, value);
    m_known.insert(key, value);
    scheduleSync();
}

void Settings::remove(const QString& key)
{
    m_shared->values.remove(key);
    m_shared->unsaved.insert(key, std::nullopt);
    m_known.remove(key);
    scheduleSync();
}

void Settings::scheduleSync()
{
    if (std::exchange(m_syncQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_syncQueued)
                sync();
        },
        Qt::QueuedConnection);
}

void Settings::write(const QString& key, const QVariant& value)
{
    setValue(key, value);
    // The file holds the value before anyone hears of it.
    sync();
    Q_EMIT changed(key);
}

void Settings::reload()
{
    sync();
    const QVariantMap before = std::exchange(m_known, m_shared->values);
    QStringList keys = before.keys() + m_known.keys();
    keys.removeDuplicates();
    for (const QString& key : keys) {
        if (before.value(key) != m_known.value(key))
            Q_EMIT changed(key);
    }
}

bool Settings::sync()
{
    m_syncQueued = false;
    // What another program wrote since our last read stays, under our own changes.
    refresh();
    if (m_shared->unsaved.isEmpty())
        return true;
    if (!m_shared->refusal.isEmpty()) {
        if (!std::exchange(m_shared->refusalLogged, true))
            PurrlotLog::note(QStringLiteral("settings: not saved this run, ") + m_shared->refusal);
        return false;
    }
    QJsonObject object;
    for (auto it = m_shared->values.begin(); it != m_shared->values.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    // A refused write waits with the other stores' and is tried again with theirs; the changes
    // stay unsaved here until a sync of ours goes through.
    if (!StoreFile::writeWhenDue(m_shared->file,
                                 QJsonDocument(object).toJson(QJsonDocument::Indented),
                                 StoreFile::Attempt::now))
        return false;
    m_shared->unsaved.clear();
    m_shared->stamp = stampOf(m_shared->file);
    return true;
}

std::optional<bool> Settings::readBool(const QVariant& stored)
{
    if (stored.metaType().id() != QMetaType::Bool)
        return std::nullopt;
    return stored.toBool();
}

bool Settings::isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

std::optional<double> Settings::number(const QString& key) const
{
    const QVariant stored = value(key);
    if (!isNumber(stored))
        return std::nullopt;
    return stored.toDouble();
}

std::optional<bool> Settings::boolean(const QString& key) const
{
    return readBool(value(key));
}

std::optional<QString> Settings::string(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

} // namespace purrlot

namespace purrlot {

bool Settings::platformBool(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.metaType().id() == QMetaType::Bool)
        return stored.toBool();
    if (isNumber(stored))
        return stored.toDouble() != 0;
    if (stored.metaType().id() == QMetaType::QString) {
        const QString text = stored.toString().trimmed();
        if (text.compare(u"true", Qt::CaseInsensitive) == 0 ||
            text.compare(u"yes", Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        return ok && number != 0;
    }
    return false;
}

} // namespace purrlot
