/*
 * Delivers batches of paths with flags to a fake stream, then checks what reaches the handler and
 * what the statistics count. A path can be dropped for its flags or for lying outside the
 * interesting folders, while some flags ask for a rescan of the whole. The handler is called once
 * per batch, and only if a path was kept or a rescan is needed.
 */
#include "core/system/FileStream.h"

#include "support/FakeServices.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// The handler captures this, so a recorder must stay in place and outlive its stream. The tests
// declare it first for that reason.
struct Recorder {
    std::vector<FileStream::Change> changes;
    FileStream::Handler handler()
    {
        return [this](const FileStream::Change& c) { changes.push_back(c); };
    }
};

} // namespace

TEST(FileStream, FiltersABatchByItsFlags)
{
    using F = FileStream::Flag;
    // Each row delivers one path. The history mark removes that path but does not cancel a rescan
    // asked for by another bit: dropped plus history done calls the handler with rescan set and no
    // paths.
    struct Row {
        const char* name;
        std::vector<std::uint32_t> flags;
        bool called;
        bool rescan;
        int kept;
    } rows[] = {
        {"plain change", {0}, true, false, 1},
        {"history done only", {F::historyDone}, false, false, 0},
        {"kernel dropped and history done", {F::kernelDropped | F::historyDone}, true, true, 0},
        {"subfolders and history done", {F::mustScanSubfolders | F::historyDone}, true, true, 0},
        {"subfolders alone keeps its path", {F::mustScanSubfolders}, true, true, 1},
        {"root changed", {F::rootChanged}, true, true, 1},
        {"user dropped", {F::userDropped}, true, true, 1},
        {"other bits are ignored", {0x40 | 0x100}, true, false, 1},
    };
    for (const Row& row : rows) {
        Recorder recorder;
        test::FakeFileStream stream({}, recorder.handler());
        stream.deliver({QStringLiteral("/w/a")}, row.flags);
        // Fatal, because changes[0] is read below whenever a call is expected.
        ASSERT_EQ(recorder.changes.size(), row.called ? 1u : 0u) << row.name;
        const FileStream::Stats stats = stream.stats();
        // The batch and its raw path are counted even when the handler is not called.
        EXPECT_EQ(stats.callbacks, 1) << row.name;
        EXPECT_EQ(stats.raw, 1) << row.name;
        EXPECT_EQ(stats.kept, row.kept) << row.name;
        EXPECT_EQ(stats.rescans, row.rescan ? 1 : 0) << row.name;
        if (row.called) {
            EXPECT_EQ(recorder.changes[0].rescan, row.rescan) << row.name;
            EXPECT_EQ(recorder.changes[0].paths.size(), row.kept) << row.name;
        }
    }
}

TEST(FileStream, InterestingPrefixesAreResolvedFolders)
{
    test::TempHome home;
    QDir().mkpath(home.path() + QStringLiteral("/real/sub"));
    // The option names the link while the delivered paths use the real folder, so nothing would
    // match unless the stream resolves the link first.
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/real"),
                            home.path() + QStringLiteral("/link")));
    Recorder recorder;
    FileStream::Options options;
    options.interesting = {home.path() + QStringLiteral("/link")};
    test::FakeFileStream stream(options, recorder.handler());

    const QString real = home.path() + QStringLiteral("/real");
    // One flag per path, in the same order. All three are plain changes, so only the folder filter
    // decides: raw is 3 and kept is 1.
    stream.deliver({real, real + QStringLiteral("/sub/x.json"), QStringLiteral("/elsewhere/x")},
                   {0, 0, 0});
    ASSERT_EQ(recorder.changes.size(), 1u);
    // The folder itself, without its trailing "/", does not pass.
    EXPECT_EQ(recorder.changes[0].paths, QStringList{real + QStringLiteral("/sub/x.json")});
    EXPECT_EQ(stream.stats().raw, 3);
    EXPECT_EQ(stream.stats().kept, 1);

    stream.deliver({QStringLiteral("/elsewhere/y")}, {0});
    EXPECT_EQ(recorder.changes.size(), 1u) << "nothing kept, no rescan: no call";
}
