#include "core/claudecode/TranscriptBytes.h"

#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace purrlot;
using namespace purrlot::test;

namespace {

QByteArray numbered(int size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += QByteArray::number(i) + '\n';
    bytes.truncate(size);
    return bytes;
}

struct Read {
    std::uint64_t offset;
    std::uint64_t maxBytes;
};

} // namespace

// Whatever is kept, and whether the kept end is read whole at once or piece by piece, every
// read gives exactly the file's bytes, in any order of reads: inside the kept end, across its
// edge, before it, at and past the end of the file.
TEST(TranscriptBytes, ReadsGiveTheFilesBytesWhateverIsKept)
{
    TempHome home;
    const QByteArray content = numbered(5000);
    const QString path = home.write(QStringLiteral("t.jsonl"), content);
    const std::vector<std::vector<Read>> sequences = {
        {{0, 1024}, {3976, 1024}, {3000, 2000}, {0, 5000}},
        {{4900, 100}, {100, 50}, {2000, 10000}, {4999, 1}},
        {{0, 16384}, {4000, 16384}, {1000, 3000}},
        {{5000, 10}, {6000, 10}, {4990, 100}},
        // Wider reads from the same place, narrower ones answered from them, and past the end.
        {{0, 100}, {0, 2000}, {0, 3000}, {0, 3001}, {0, 16}},
        {{100, 50}, {100, 6000}, {4000, 10}, {100, 4900}, {4000, 100}},
        {{4990, 5}, {4990, 100}, {0, 10}, {0, 11}},
    };
    for (const std::uint64_t kept : {0u, 1u, 1000u, 4096u, 5000u, 1u << 20}) {
        for (const std::vector<Read>& reads : sequences) {
            for (const bool whole : {false, true}) {
                TranscriptBytes bytes(path, kept);
                if (whole)
                    bytes.keepWholeEnd();
                ASSERT_TRUE(bytes.isOpen());
                EXPECT_EQ(bytes.size(), 5000u);
                for (const Read& read : reads) {
                    const std::optional<QByteArrayView> got =
                        bytes.readAt(read.offset, read.maxBytes);
                    ASSERT_TRUE(got) << kept << " " << read.offset;
                    const QByteArray want =
                        read.offset >= 5000u
                            ? QByteArray()
                            : content.mid(qsizetype(read.offset), qsizetype(read.maxBytes));
                    EXPECT_EQ(got->toByteArray(), want)
                        << kept << " " << read.offset << " " << whole;
                }
            }
        }
    }
}

// Each byte is read from the file once: a wider read from where the last one began reads only
// what lies past it, and a read the kept end or the last read holds reads nothing.
TEST(TranscriptBytes, ReadsEachByteOnce)
{
    TempHome home;
    const QString path = home.write(QStringLiteral("t.jsonl"), numbered(5000));
    struct Case {
        std::uint64_t kept;
        std::vector<Read> reads;
        std::uint64_t read;
    };
    const Case cases[] = {
        {0, {{0, 100}, {0, 2000}, {0, 16}, {0, 3000}}, 3000},
        {0, {{0, 4000}, {0, 9000}, {0, 9000}}, 5000},
        {0, {{10, 100}, {20, 100}}, 200},
        {1000, {{4500, 500}, {4000, 1000}, {0, 100}, {0, 200}}, 1200},
        {1u << 20, {{0, 16384}, {4000, 1000}, {0, 65536}}, 5000},
    };
    for (const Case& c : cases) {
        TranscriptBytes bytes(path, c.kept);
        for (const Read& read : c.reads)
            ASSERT_TRUE(bytes.readAt(read.offset, read.maxBytes));
        EXPECT_EQ(bytes.bytesRead(), c.read) << c.kept << " " << c.reads.size();
    }
}

// A file cut shorter after it was opened: the reads see what is there, never stale or
// uninitialised bytes.
TEST(TranscriptBytes, AFileCutAfterOpeningReadsWhatIsLeft)
{
    TempHome home;
    const QByteArray content = numbered(5000);
    const QString path = home.write(QStringLiteral("t.jsonl"), content);
    {
        TranscriptBytes bytes(path, 4096);
        ASSERT_TRUE(bytes.isOpen());
        ASSERT_EQ(bytes.readAt(4000, 1000)->toByteArray(), content.mid(4000));
        ASSERT_TRUE(QFile::resize(path, 3000));
        EXPECT_EQ(bytes.readAt(2000, 2000)->toByteArray(), content.mid(2000, 1000));
        EXPECT_EQ(bytes.readAt(0, 100)->toByteArray(), content.first(100));
    }
    // Cut before the first read: the whole kept end comes up short, and the reads go to the
    // file as they would have without keeping.
    home.write(QStringLiteral("t.jsonl"), content);
    TranscriptBytes whole(path, 4096);
    whole.keepWholeEnd();
    ASSERT_TRUE(whole.isOpen());
    ASSERT_TRUE(QFile::resize(path, 4500));
    EXPECT_EQ(whole.readAt(4400, 600)->toByteArray(), content.mid(4400, 100));
    EXPECT_EQ(whole.readAt(1000, 100)->toByteArray(), content.mid(1000, 100));
    EXPECT_EQ(whole.readAt(4600, 100)->toByteArray(), QByteArray());
}

TEST(TranscriptBytes, AMissingFileIsNotOpen)
{
    TempHome home;
    TranscriptBytes bytes(home.path() + QStringLiteral("/missing.jsonl"), 4096);
    EXPECT_FALSE(bytes.isOpen());
    EXPECT_FALSE(bytes.readAt(0, 10));
}

// What lies in the kept end is known as such, and stays so while the file changes under it;
// reads before the kept end, and reads once keeping stopped, are not.
TEST(TranscriptBytes, TellsWhatLiesInTheKeptEnd)
{
    TempHome home;
    const QByteArray content = numbered(5000);
    const QString path = home.write(QStringLiteral("t.jsonl"), content);
    TranscriptBytes bytes(path, 4096);
    ASSERT_TRUE(bytes.isOpen());
    const QByteArrayView end = *bytes.readAt(4000, 1000);
    EXPECT_TRUE(bytes.isKept(end));
    EXPECT_TRUE(bytes.isKept(end.sliced(10, 20)));
    EXPECT_FALSE(bytes.isKept(QByteArrayView()));
    EXPECT_FALSE(bytes.isKept(QByteArrayView(end.data() - 1, 10))); // not read yet
    EXPECT_FALSE(bytes.isKept(QByteArrayView(end.data(), 1001)));   // past the end
    EXPECT_FALSE(bytes.isKept(*bytes.readAt(0, 100)));              // before the kept end
    EXPECT_FALSE(bytes.isKept(QByteArrayView(content).first(10)));
    const QByteArrayView wider = *bytes.readAt(3000, 2000);
    EXPECT_TRUE(bytes.isKept(wider));
    // Cut: the next read of the end comes up short and goes to the file; what was kept
    // before stays kept.
    ASSERT_TRUE(QFile::resize(path, 2000));
    const QByteArrayView after = *bytes.readAt(1500, 100);
    EXPECT_EQ(after.toByteArray(), content.mid(1500, 100));
    EXPECT_FALSE(bytes.isKept(after));
    EXPECT_TRUE(bytes.isKept(wider));
    EXPECT_EQ(wider.toByteArray(), content.mid(3000, 2000));
}

// A transcript opened with the size a listing saw: whether the file still ends there, has
// grown or has been cut since, every read gives the file's bytes as they are, and the size is
// the file's own.
TEST(TranscriptBytes, AListedSizeReadsTheFileAsItIs)
{
    TempHome home;
    const QByteArray content = numbered(5000);
    home.write(QStringLiteral("t.jsonl"), content);
    const ForeignFile::Folder folder(home.path());
    ASSERT_TRUE(folder.isOpen());
    struct Case {
        const char* what;
        std::uint64_t listed;
        std::uint64_t kept;
    };
    const Case cases[] = {
        {"unchanged", 5000, 1u << 20},
        {"unchanged, end kept", 5000, 4096},
        {"unchanged, all kept", 5000, 5000},
        {"unchanged, a byte kept", 5000, 1},
        {"grown", 4000, 1u << 20},
        {"grown by a byte", 4999, 4096},
        {"cut", 6000, 1u << 20},
        {"cut by a byte", 5001, 1},
        {"listed empty", 0, 4096},
        {"nothing kept", 5000, 0},
    };
    const std::vector<Read> reads = {{0, 16384}, {4000, 1000}, {900, 4200}, {4999, 10}, {5000, 1}};
    for (const Case& c : cases) {
        TranscriptBytes bytes(folder, u"t.jsonl", c.kept, c.listed);
        ASSERT_TRUE(bytes.isOpen()) << c.what;
        EXPECT_EQ(bytes.size(), 5000u) << c.what;
        for (const Read& read : reads) {
            const std::optional<QByteArrayView> got = bytes.readAt(read.offset, read.maxBytes);
            ASSERT_TRUE(got) << c.what << " " << read.offset;
            EXPECT_EQ(got->toByteArray(),
                      content.mid(qsizetype(read.offset), qsizetype(read.maxBytes)))
                << c.what << " " << read.offset;
        }
    }
    // The end is read as the file opens only when the file ends where it was listed: cut
    // afterwards, that end reads as it was; otherwise the first read finds what is left.
    for (const std::uint64_t listed : {5000u, 4000u}) {
        home.write(QStringLiteral("t.jsonl"), content);
        TranscriptBytes bytes(folder, u"t.jsonl", 4096, listed);
        ASSERT_TRUE(bytes.isOpen());
        ASSERT_TRUE(QFile::resize(home.path() + QStringLiteral("/t.jsonl"), 4500));
        EXPECT_EQ(bytes.readAt(4400, 600)->toByteArray(),
                  listed == 5000 ? content.mid(4400, 600) : content.mid(4400, 100))
            << listed;
    }
}

// A file that has grown past the room taken for the end its listing saw is kept in room
// taken afresh. On a thread of its own, the room left over from one small transcript is what
// the next one takes.
TEST(TranscriptBytes, AFileGrownPastItsListedEndIsKeptWhole)
{
    TempHome home;
    const QByteArray content = numbered(5000);
    home.write(QStringLiteral("t.jsonl"), content);
    const ForeignFile::Folder folder(home.path());
    std::thread([&] {
        {
            TranscriptBytes small(folder, u"t.jsonl", 100, 5000);
            ASSERT_EQ(small.readAt(4900, 100)->toByteArray(), content.mid(4900));
        }
        TranscriptBytes grown(folder, u"t.jsonl", 1u << 20, 90);
        grown.keepWholeEnd();
        ASSERT_TRUE(grown.isOpen());
        const QByteArrayView whole = *grown.readAt(0, 1u << 20);
        EXPECT_EQ(whole.toByteArray(), content);
        EXPECT_TRUE(grown.isKept(whole));
    }).join();
}

// The end a listing saw is read as the file opens whether the room taken for it holds just
// that end or more: an unchanged, a grown and a cut file each read as they are.
TEST(TranscriptBytes, AListedEndReadsTheFileAsItIsInRoomOfEitherSize)
{
    TempHome home;
    const QByteArray content = numbered(5000);
    home.write(QStringLiteral("t.jsonl"), content);
    const ForeignFile::Folder folder(home.path());
    std::thread([&] {
        // A fresh thread's first room is just the end asked for, and is kept for the next
        // transcript; once a wider end was read, the thread's room is wider than the end.
        for (const std::uint64_t wider : {0u, 200u}) {
            if (wider > 0)
                TranscriptBytes(folder, u"t.jsonl", wider, 5000);
            for (const std::uint64_t listed : {5000u, 4999u, 5001u}) {
                TranscriptBytes bytes(folder, u"t.jsonl", 100, listed);
                ASSERT_TRUE(bytes.isOpen()) << wider << " " << listed;
                EXPECT_EQ(bytes.size(), 5000u) << wider << " " << listed;
                EXPECT_EQ(bytes.readAt(4900, 100)->toByteArray(), content.mid(4900))
                    << wider << " " << listed;
                EXPECT_EQ(bytes.readAt(0, 50)->toByteArray(), content.first(50))
                    << wider << " " << listed;
            }
        }
    }).join();
}

// Only a regular file opens, whatever size the listing saw: a FIFO in its place is refused
// without waiting for a writer, and so are a folder and a missing name.
TEST(TranscriptBytes, AListedSizeOpensOnlyARegularFile)
{
    TempHome home;
    home.write(QStringLiteral("folder/t.jsonl"), "{}\n");
    const QString fifo = home.path() + QStringLiteral("/fifo.jsonl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const ForeignFile::Folder folder(home.path());
    for (const std::u16string_view name : {u"fifo.jsonl", u"folder", u"missing.jsonl"}) {
        for (const std::uint64_t listed : {0u, 3u, 4096u}) {
            TranscriptBytes bytes(folder, name, 1u << 20, listed);
            EXPECT_FALSE(bytes.isOpen()) << listed;
            EXPECT_FALSE(bytes.readAt(0, 10));
        }
    }
    TranscriptBytes regular(folder, u"folder/t.jsonl", 1u << 20, 3);
    ASSERT_TRUE(regular.isOpen());
    EXPECT_EQ(regular.readAt(0, 10)->toByteArray(), QByteArray("{}\n"));
}
