#include "core/base/TextList.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

using namespace purrlot;
using namespace Qt::StringLiterals;

namespace {

QStringList withRoomToSpare(const QStringList& texts)
{
    QStringList out;
    out.reserve(texts.size() + 8);
    out.append(texts);
    return out;
}

QStringList cutFromTheFront(const QStringList& texts)
{
    QStringList out = QStringList{u"gone"_s} + texts;
    out.removeFirst();
    return out;
}

} // namespace

// A list holds the list's block, not the list: what it reads must be the texts it was given,
// however their list was made and whatever becomes of it after, in every copy; and where the
// texts fill their block, every list read of it shares that block.
TEST(TextList, ReadsTheTextsGivenWhateverBecomesOfTheirList)
{
    const struct {
        const char* name;
        QStringList texts;
    } cases[] = {
        {"none", {}},
        {"an empty text", {u""_s}},
        {"ASCII", {u"/home/dev/project"_s}},
        {"Latin-1", {u"/home/dev/café"_s, u"/home/dev/crème"_s}},
        {"beyond Latin-1", {u"/home/dev/проект"_s, u"/w/“quoted”"_s, u"/w/other"_s}},
        {"beyond the BMP", {u"/home/dev/🚀"_s}},
    };
    for (const auto& c : cases) {
        const struct {
            const char* name;
            QStringList given;
            bool fills; // its texts fill its block from the start
        } makings[] = {
            {"copied", QStringList(c.texts.cbegin(), c.texts.cend()), true},
            {"with room to spare", withRoomToSpare(c.texts), false},
            {"cut from the front", cutFromTheFront(c.texts), false},
        };
        for (const auto& making : makings) {
            SCOPED_TRACE(std::string(c.name) + ", " + making.name);
            QStringList given = making.given;
            const TextList list(given);
            TextList copied = list;
            TextList assigned;
            assigned = copied;
            const TextList moved(std::move(copied));
            if (!c.texts.isEmpty()) { // two lists of none share nothing, yet count as sharing
                EXPECT_EQ(list.list().isSharedWith(given), making.fills);
            }
            given.append(u"/more"_s);
            given = QStringList();
            for (const TextList* held : {&list, static_cast<const TextList*>(&assigned), &moved}) {
                EXPECT_EQ(held->list(), c.texts);
                EXPECT_EQ(QStringList(*held), c.texts);
                EXPECT_EQ(held->isEmpty(), c.texts.isEmpty());
                EXPECT_EQ(held->size(), c.texts.size());
                EXPECT_TRUE(*held == c.texts);
                EXPECT_TRUE(*held == TextList(c.texts));
                EXPECT_FALSE(*held == c.texts + QStringList{u"/w"_s});
                EXPECT_FALSE(*held == TextList(c.texts + QStringList{u"/w"_s}));
            }
            EXPECT_TRUE(list.list().isSharedWith(moved.list()));
            // A list read and changed is a list of its own.
            QStringList read = list.list();
            read.append(u"/changed"_s);
            EXPECT_EQ(list.list(), c.texts);
        }
    }
}

TEST(TextList, EqualOnlyWithTheSameTextsInTheSameOrder)
{
    EXPECT_TRUE(TextList() == TextList(QStringList()));
    EXPECT_TRUE((TextList{u"/a"_s, u"/b"_s}) == (QStringList{u"/a"_s, u"/b"_s}));
    EXPECT_FALSE((TextList{u"/a"_s, u"/b"_s}) == (TextList{u"/b"_s, u"/a"_s}));
    EXPECT_FALSE(TextList{u"/a"_s} == TextList());
    EXPECT_FALSE(TextList() == TextList{u""_s});
}
