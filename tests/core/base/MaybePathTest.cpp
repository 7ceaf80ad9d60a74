#include "core/base/MaybePath.h"
#include "core/base/SharedPart.h"

#include <QHash>
#include <QString>
#include <gtest/gtest.h>
#include <optional>

using namespace purrlot;
using namespace Qt::StringLiterals;

namespace {

MaybePath::SharedFrame frame(const QString& head, const QString& tail = u".jsonl"_s)
{
    return MaybePath::SharedFrame(new MaybePath::Frame(head, tail));
}

} // namespace

// A path held in a frame reads, compares and hashes as the whole path it stands for, so that a
// table keyed by paths finds a file however its key was held; and it tells none from empty as
// an optional text does.
TEST(MaybePath, AFramedPathIsTheWholePathItStandsFor)
{
    const MaybePath::SharedFrame folder = frame(u"/h/.claude/projects/-w-app/"_s);
    const MaybePath::SharedFrame sameFolderAgain = frame(u"/h/.claude/projects/-w-app/"_s);
    const MaybePath::SharedFrame otherFolder = frame(u"/h/.claude/projects/-w-lib/"_s);
    const QString whole = u"/h/.claude/projects/-w-app/0a1b.jsonl"_s;
    struct Row {
        const char* name;
        MaybePath a;
        MaybePath b;
        bool equal;
    } rows[] = {
        {"framed and whole", MaybePath(folder, u"0a1b"_s), MaybePath(whole), true},
        {"whole and framed", MaybePath(whole), MaybePath(folder, u"0a1b"_s), true},
        {"one frame", MaybePath(folder, u"0a1b"_s), MaybePath(folder, u"0a1b"_s), true},
        {"two alike frames", MaybePath(folder, u"0a1b"_s), MaybePath(sameFolderAgain, u"0a1b"_s),
         true},
        {"other name", MaybePath(folder, u"0a1c"_s), MaybePath(whole), false},
        {"other folder", MaybePath(otherFolder, u"0a1b"_s), MaybePath(folder, u"0a1b"_s), false},
        {"other ending", MaybePath(frame(u"/h/.claude/projects/-w-app/"_s, u".json"_s), u"0a1b"_s),
         MaybePath(whole), false},
        {"none and empty", MaybePath(), MaybePath(u""_s), false},
        {"none and none", MaybePath(std::nullopt), MaybePath(std::optional<QString>()), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a == row.b, row.equal);
        EXPECT_EQ(row.b == row.a, row.equal);
        EXPECT_EQ(row.a == row.b.get(), row.equal);
        if (row.equal) {
            EXPECT_EQ(qHash(row.a, 7), qHash(row.b, 7));
            EXPECT_EQ(row.a.get(), row.b.get());
        }
    }

    const MaybePath framed(folder, u"0a1b"_s);
    EXPECT_EQ(*framed, whole);
    EXPECT_EQ(framed->size(), whole.size());
    EXPECT_TRUE(framed == whole);
    EXPECT_EQ(framed.value_or(u"none"_s), whole);

    QHash<MaybePath, int> byPath;
    byPath.insert(MaybePath(whole), 1);
    EXPECT_EQ(byPath.value(framed), 1);

    MaybePath path = framed;
    path.reset();
    EXPECT_TRUE(path == std::nullopt);
    EXPECT_EQ(path.value_or(u"none"_s), u"none"_s);
    EXPECT_THROW((void)path.value(), std::bad_optional_access);
    path = u"/elsewhere/t.jsonl"_s;
    EXPECT_EQ(*path, u"/elsewhere/t.jsonl"_s);
}

// A frame that says what precedes each middle in its string's block (a session's key, whose
// tail is the file's id) must read, compare and hash as the whole path whether the middle was
// given so or any other way.
TEST(MaybePath, AMiddleAfterTheFramesHeadReadsAsTheWholePath)
{
    const QString before = u"claude-code:"_s;
    const MaybePath::SharedFrame folder(
        new MaybePath::Frame(u"/h/.claude/projects/-w-app/"_s, u".jsonl"_s, before));
    const QString whole = u"/h/.claude/projects/-w-app/0a1b.jsonl"_s;
    const auto ownBlock = [](QStringView text) { return QString(text.data(), text.size()); };
    const auto withRoomToSpare = [&] {
        QString key;
        key.reserve(100);
        key.append(before).append(u"0a1b"_s);
        return sharedTail(key, before.size());
    };
    struct Row {
        const char* name;
        QString middle;
    } rows[] = {
        {"tail of a key", sharedTail(ownBlock(u"claude-code:0a1b"), before.size())},
        {"string of its own", ownBlock(u"0a1b")},
        {"tail after another head", sharedTail(ownBlock(u"claude-app:0a1b"), 11)},
        {"tail of a key with room to spare", withRoomToSpare()},
        {"literal", u"0a1b"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MaybePath framed(folder, row.middle);
        EXPECT_EQ(*framed, whole);
        EXPECT_TRUE(framed == MaybePath(whole));
        EXPECT_TRUE(MaybePath(whole) == framed);
        EXPECT_TRUE(framed == MaybePath(folder, sharedTail(ownBlock(u"claude-code:0a1b"), 12)));
        EXPECT_FALSE(framed == MaybePath(folder, sharedTail(ownBlock(u"claude-code:0a1c"), 12)));
        EXPECT_EQ(qHash(framed, 7), qHash(MaybePath(whole), 7));
    }
}
