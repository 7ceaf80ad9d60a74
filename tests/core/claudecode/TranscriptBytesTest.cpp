#include "core/claudecode/TranscriptBytes.h"

#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>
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
