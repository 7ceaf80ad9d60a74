#pragma once

#include "core/claudeapp/ClaudeAppCache.h"
#include "support/TempHome.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <snappy.h>

// Files of the Claude app's IndexedDB below a temporary home, written as the app writes its
// large values: a blob of FF 11 02 and one Snappy block. Tests that include this link Snappy.
namespace purrlot::test {

inline QString claudeAppRoot(const TempHome& home)
{
    return ClaudeAppCache::indexedDBRoot(home.paths());
}

// Writes a blob file named `name` with the given value bytes; `unixSeconds` sets its
// modification time (newer files are read first). Returns its path.
inline QString writeClaudeBlob(const TempHome& home, const QString& name, const QByteArray& plain,
                               qint64 unixSeconds = 1'700'000'000)
{
    const QString relative = QStringLiteral(".config/Claude/IndexedDB/https_") +
                             ClaudeAppCache::webHost() + QStringLiteral("_0.indexeddb.blob/1/00/") +
                             name;
    std::string packed;
    snappy::Compress(plain.constData(), std::size_t(plain.size()), &packed);
    const QString file =
        home.write(relative, QByteArray("\xFF\x11\x02", 3) +
                                 QByteArray(packed.data(), qsizetype(packed.size())));
    QFile f(file);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC),
                      QFileDevice::FileModificationTime);
    return file;
}

// The app's LevelDB folder below a temporary home.
inline QString claudeAppLevelDB(const TempHome& home)
{
    return ClaudeAppCache::searchDirectories(claudeAppRoot(home))[1];
}

// A value as the app stores it in its LevelDB: IndexedDB's version, then Blink's wrapper of
// one Snappy block.
inline QByteArray claudeStoredValue(const QByteArray& plain)
{
    std::string packed;
    snappy::Compress(plain.constData(), std::size_t(plain.size()), &packed);
    return QByteArray("\x01\xFF\x11\x02", 4) + QByteArray(packed.data(), qsizetype(packed.size()));
}

} // namespace purrlot::test
