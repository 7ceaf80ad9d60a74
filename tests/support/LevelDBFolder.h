#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <gtest/gtest.h>
#include <leveldb/db.h>
#include <leveldb/options.h>
#include <memory>

// A LevelDB folder written by libleveldb itself, the way the Claude app writes its IndexedDB
// and Local Storage: puts, overwrites and deletions land in the log, and a compaction moves
// them into tables. Tests that include this link libleveldb.
namespace purrlot::test {

class LevelDBFolder {
public:
    explicit LevelDBFolder(const QString& folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_options.create_if_missing = true;
        open();
    }

    void open()
    {
        leveldb::DB* raw = nullptr;
        const leveldb::Status status = leveldb::DB::Open(m_options, m_folder.toStdString(), &raw);
        EXPECT_TRUE(status.ok()) << status.ToString();
        m_db.reset(raw);
    }
    // Closes the database, as the app does when it quits; its files stay as they are.
    void close() { m_db.reset(); }

    void put(const QByteArray& key, const QByteArray& value)
    {
        EXPECT_TRUE(m_db->Put({}, key.toStdString(), value.toStdString()).ok());
    }
    void remove(const QByteArray& key) { EXPECT_TRUE(m_db->Delete({}, key.toStdString()).ok()); }
    // Moves everything into tables.
    void compact() { m_db->CompactRange(nullptr, nullptr); }

    const QString& path() const { return m_folder; }

private:
    QString m_folder;
    leveldb::Options m_options;
    std::unique_ptr<leveldb::DB> m_db;
};

} // namespace purrlot::test
