#include "core/claudeapp/LevelDBView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <chrono>
#include <leveldb/db.h>
#include <leveldb/options.h>
#include <leveldb/write_batch.h>
#include <memory>
#include <random>
#include <thread>

using namespace purrlot;

namespace {

// A database written by libleveldb itself, held open while the view reads it, as the app holds
// its own.
class Database {
public:
    explicit Database(const QString& folder, std::size_t writeBuffer = 4 * 1024 * 1024)
        : m_folder(folder)
    {
        m_options.create_if_missing = true;
        m_options.write_buffer_size = writeBuffer;
        open();
    }

    void open()
    {
        leveldb::DB* raw = nullptr;
        const leveldb::Status status = leveldb::DB::Open(m_options, m_folder.toStdString(), &raw);
        EXPECT_TRUE(status.ok()) << status.ToString();
        m_db.reset(raw);
    }
    void reopen()
    {
        m_db.reset();
        open();
    }
    void put(const QByteArray& key, const QByteArray& value)
    {
        ASSERT_TRUE(m_db->Put({}, key.toStdString(), value.toStdString()).ok());
    }
    void remove(const QByteArray& key) { ASSERT_TRUE(m_db->Delete({}, key.toStdString()).ok()); }
    void compact() { m_db->CompactRange(nullptr, nullptr); }

    // What libleveldb's own iterator returns.
    std::vector<LevelDBView::Entry> entries() const
    {
        std::vector<LevelDBView::Entry> out;
        std::unique_ptr<leveldb::Iterator> it(m_db->NewIterator({}));
        for (it->SeekToFirst(); it->Valid(); it->Next()) {
            out.push_back({QByteArray(it->key().data(), qsizetype(it->key().size())),
                           QByteArray(it->value().data(), qsizetype(it->value().size()))});
        }
        return out;
    }

private:
    QString m_folder;
    leveldb::Options m_options;
    std::unique_ptr<leveldb::DB> m_db;
};

std::vector<LevelDBView::Entry> view(const QString& folder)
{
    LevelDBView::Reader reader;
    return reader.read(folder)->entries;
}

} // namespace

TEST(LevelDBView, OverwritesAndDeletionsInTheLogAndInTables)
{
    QTemporaryDir dir;
    Database db(dir.path());
    db.put("sessions", "five sessions");
    db.put("starred", "old name");
    db.put("gone", "soon deleted");
    db.put("sessions", "four sessions"); // a newer put of the same key
    db.remove("gone");
    EXPECT_EQ(view(dir.path()), (std::vector<LevelDBView::Entry>{{"sessions", "four sessions"},
                                                                 {"starred", "old name"}}));
    EXPECT_EQ(view(dir.path()), db.entries());

    // The same writes compacted into a table, then written over again in the new log.
    db.compact();
    EXPECT_EQ(view(dir.path()), db.entries());
    db.put("starred", "new name, archived");
    db.remove("sessions");
    EXPECT_EQ(view(dir.path()),
              (std::vector<LevelDBView::Entry>{{"starred", "new name, archived"}}));
    EXPECT_EQ(view(dir.path()), db.entries());
}

TEST(LevelDBView, RandomWritesCompactionsAndReopensReadAsLibLevelDBReadsThem)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        QTemporaryDir dir;
        // The smallest write buffer libleveldb takes, so that tables are written as it goes.
        Database db(dir.path(), 64 * 1024);
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return int(random() % unsigned(n)); };
        for (int step = 0; step < 600; ++step) {
            const QByteArray key = "key-" + QByteArray::number(pick(60));
            switch (pick(20)) {
            case 0:
                db.compact();
                break;
            case 1:
                db.reopen(); // the log becomes a table on recovery
                break;
            case 2:
            case 3:
            case 4:
                db.remove(key);
                break;
            default: {
                // Long values repeat themselves, so tables store them Snappy-compressed.
                const QByteArray value =
                    QByteArray::number(step).repeated(pick(3) == 0 ? 1 + pick(4000) : 1);
                db.put(key, value);
            }
            }
            if (step % 50 == 49) {
                // libleveldb flushes its log and compacts on a thread of its own, and a read in
                // the middle of that sees files coming and going, as the app's readers do and
                // read again; the view is held to libleveldb's answer once that has settled.
                const std::vector<LevelDBView::Entry> expected = db.entries();
                std::vector<LevelDBView::Entry> seen = view(dir.path());
                for (int tries = 0; tries < 40 && seen != expected; ++tries) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    seen = view(dir.path());
                }
                ASSERT_EQ(seen, expected) << "seed " << seed << " step " << step;
            }
        }
    }
}

TEST(LevelDBView, OnlyTheTablesTheManifestNamesCount)
{
    QTemporaryDir dir;
    Database db(dir.path());
    db.put("deleted", "value");
    db.put("kept", "value");
    db.compact();
    // A table left behind by a compaction the database finished: its keys are gone.
    const QStringList tables = QDir(dir.path()).entryList({QStringLiteral("*.ldb")});
    ASSERT_EQ(tables.size(), 1);
    const QByteArray old = [&] {
        QFile f(dir.path() + u'/' + tables.first());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    db.remove("deleted");
    db.compact(); // the deletion leaves no trace at the bottom level
    QFile stale(dir.path() + QStringLiteral("/000900.ldb"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(old);
    stale.close();
    EXPECT_EQ(view(dir.path()), (std::vector<LevelDBView::Entry>{{"kept", "value"}}));
    EXPECT_EQ(view(dir.path()), db.entries());

    // Lacking a readable CURRENT, every table and log counts.
    ASSERT_TRUE(QFile::remove(dir.path() + QStringLiteral("/CURRENT")));
    EXPECT_EQ(view(dir.path()),
              (std::vector<LevelDBView::Entry>{{"deleted", "value"}, {"kept", "value"}}));
}

TEST(LevelDBView, AnUnchangedFolderIsParsedOnceAndAGrownLogAgain)
{
    QTemporaryDir dir;
    Database db(dir.path());
    db.put("a", "1");
    db.compact();
    db.put("b", "2");
    LevelDBView::Reader reader([](QByteArrayView value) { return value.toByteArray() + "!"; });
    const auto first = reader.read(dir.path());
    const int parses = reader.parses();
    EXPECT_EQ(reader.read(dir.path()), first); // the same snapshot, nothing parsed again
    EXPECT_EQ(reader.parses(), parses);
    EXPECT_EQ(first->entries, (std::vector<LevelDBView::Entry>{{"a", "1!"}, {"b", "2!"}}));

    db.put("a", "3");
    const auto second = reader.read(dir.path());
    EXPECT_EQ(reader.parses(), parses + 1); // the log alone: the table has not changed
    EXPECT_EQ(second->entries, (std::vector<LevelDBView::Entry>{{"a", "3!"}, {"b", "2!"}}));
}

TEST(LevelDBView, DamagedFilesGiveWhatTheyHoldBeforeTheDamage)
{
    QTemporaryDir dir;
    {
        Database db(dir.path());
        db.put("a", "1");
        db.put("b", "2");
    }
    const QStringList logs = QDir(dir.path()).entryList({QStringLiteral("*.log")});
    ASSERT_FALSE(logs.isEmpty());
    QFile log(dir.path() + u'/' + logs.last());
    ASSERT_TRUE(log.open(QIODevice::ReadWrite));
    const QByteArray bytes = log.readAll();
    ASSERT_TRUE(log.resize(bytes.size() - 1)); // the last write cut short
    log.close();
    EXPECT_EQ(view(dir.path()), (std::vector<LevelDBView::Entry>{{"a", "1"}}));

    // Every cut of a table and of a MANIFEST: never a crash, never a key that was not written.
    QTemporaryDir second;
    {
        Database db(second.path());
        db.put("a", QByteArray("1").repeated(5000));
        db.put("b", "2");
        db.compact();
    }
    for (const QString& name : QDir(second.path()).entryList(QDir::Files)) {
        QFile f(second.path() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        for (qsizetype cut = 0; cut < whole.size();
             cut += std::max<qsizetype>(1, whole.size() / 97)) {
            const QByteArrayView part = QByteArrayView(whole).first(cut);
            for (const LevelDBView::Record& record : LevelDBView::tableRecords(part))
                EXPECT_TRUE(record.key == "a" || record.key == "b");
            (void)LevelDBView::manifest(part);
            (void)LevelDBView::logRecords(part);
        }
    }
}
