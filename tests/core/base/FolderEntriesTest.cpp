#include "core/base/FolderEntries.h"

#include "support/TempHome.h"
#include "support/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace purrlot;

namespace {

using Seen = std::map<QByteArray, std::pair<FolderEntries::Kind, std::uint64_t>>;

Seen seen(const QString& folder, FolderEntries::Remembered* memory)
{
    Seen out;
    const auto visit = [&out](const FolderEntries::Item& item) {
        out[item.name.toByteArray()] = {item.kind, item.size};
    };
    const bool listed = memory ? FolderEntries::forEach(folder, {}, visit, *memory)
                               : FolderEntries::forEach(folder, {}, visit);
    EXPECT_TRUE(listed);
    return out;
}

// Sets the folder's modification time an hour back: a stamp that old is trusted.
void age(const QString& folder)
{
    struct timespec times[2]{};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
}

} // namespace

TEST(FolderEntries, RemembersNamesOnlyWhileTheFolderIsUnchanged)
{
    test::TempHome home;
    const QString a = home.write(QStringLiteral("f/a"), "1");
    home.write(QStringLiteral("f/b"), "22");
    home.write(QStringLiteral("f/.hidden"), "x");
    home.write(QStringLiteral("f/sub/x"), "x");
    const QString folder = QFileInfo(a).path();
    ASSERT_EQ(::symlink("a", QFile::encodeName(folder + QStringLiteral("/link")).constData()), 0);

    // A folder changed just now is read but not remembered.
    FolderEntries::Remembered memory;
    EXPECT_EQ(seen(folder, &memory), seen(folder, nullptr));
    EXPECT_FALSE(memory.valid);

    // Once both its times are older than a clock tick it is remembered. Setting the
    // modification time back is not enough: the change time it moves could hide a change made
    // in the same tick, so it is waited out.
    age(folder);
    EXPECT_EQ(seen(folder, &memory), seen(folder, nullptr));
    EXPECT_FALSE(memory.valid);
    ASSERT_TRUE(test::waitUntil([&] {
        seen(folder, &memory);
        return memory.valid;
    }));
    const Seen all = seen(folder, &memory);
    EXPECT_TRUE(memory.valid);
    EXPECT_EQ(all, seen(folder, nullptr));
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(all.at("a"), std::make_pair(FolderEntries::Kind::file, std::uint64_t(1)));
    EXPECT_EQ(all.at("sub").first, FolderEntries::Kind::folder);
    EXPECT_EQ(all.at("link").first, FolderEntries::Kind::other);

    // A file that grows leaves the folder as it was: its remembered name is looked at afresh.
    home.write(QStringLiteral("f/a"), "4444");
    EXPECT_EQ(seen(folder, &memory), seen(folder, nullptr));
    EXPECT_EQ(seen(folder, &memory).at("a").second, 4u);
    EXPECT_TRUE(memory.valid);

    // A name removed or added is seen, even when the folder's time is set back to the one
    // remembered: its change time still moves.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/b")));
    home.write(QStringLiteral("f/c"), "333");
    age(folder);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    struct timespec times[2] = {st.st_atim, {}};
    times[1].tv_sec = memory.modifiedNanos / 1'000'000'000;
    times[1].tv_nsec = memory.modifiedNanos % 1'000'000'000;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    const Seen after = seen(folder, &memory);
    EXPECT_EQ(after, seen(folder, nullptr));
    EXPECT_EQ(after.count("b"), 0u);
    EXPECT_EQ(after.at("c").second, 3u);

    // A folder that is gone lists nothing and forgets what it held.
    FolderEntries::Remembered gone = memory;
    EXPECT_FALSE(FolderEntries::forEach(
        folder + QStringLiteral("/missing"), {}, [](const FolderEntries::Item&) {}, gone));
    EXPECT_FALSE(gone.valid);
}

// A caller that keeps the wanted names itself has them asked back while the folder is
// unchanged, and the folder read whole when it kept fewer than were wanted.
TEST(FolderEntries, NamesTheCallerKeptAreLookedAtAfresh)
{
    test::TempHome home;
    const QString a = home.write(QStringLiteral("f/a"), "1");
    home.write(QStringLiteral("f/b"), "22");
    home.write(QStringLiteral("f/skipped"), "x");
    const QString folder = QFileInfo(a).path();
    const auto wanted = [](QByteArrayView name) { return !name.startsWith("s"); };
    ASSERT_TRUE(test::waitUntil(
        [&] { return FolderEntries::folderStamp(folder, false)->settled; }, 10000));

    FolderEntries::Remembered memory;
    std::vector<QByteArray> kept; // as the caller keeps them: the last pass's names
    int asked = 0;
    const auto pass = [&](bool keepsAll) {
        std::vector<QByteArray> before = std::move(kept);
        kept.clear();
        Seen out;
        const FolderEntries::KeptNames names{qsizetype(before.size()),
                                             [&](qsizetype i, QByteArray& room) {
                                                 ++asked;
                                                 room = before[std::size_t(i)];
                                             }};
        EXPECT_TRUE(FolderEntries::forEach(
            folder, wanted,
            [&](const FolderEntries::Item& item) {
                out[item.name.toByteArray()] = {item.kind, item.size};
                if (keepsAll || item.name != "b")
                    kept.push_back(item.name.toByteArray());
            },
            memory, names));
        return out;
    };
    const Seen all{{"a", {FolderEntries::Kind::file, 1}}, {"b", {FolderEntries::Kind::file, 2}}};
    EXPECT_EQ(pass(true), all);
    EXPECT_TRUE(memory.valid);
    EXPECT_TRUE(memory.names.isEmpty());
    EXPECT_EQ(asked, 0);

    // Unchanged: the names kept are asked back and looked at afresh.
    home.write(QStringLiteral("f/a"), "4444");
    Seen grown = all;
    grown["a"].second = 4;
    EXPECT_EQ(pass(false), grown);
    EXPECT_EQ(asked, 2);

    // The caller kept one name of two: the folder is read again, and nothing is asked.
    EXPECT_EQ(pass(true), grown);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(pass(true), grown);
    EXPECT_EQ(asked, 4);
}
