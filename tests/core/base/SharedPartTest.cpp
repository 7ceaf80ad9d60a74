#include "core/base/SharedPart.h"

#include "core/session/Session.h"

#include <QString>
#include <gtest/gtest.h>

using namespace purrlot;
using namespace Qt::StringLiterals;

// A session's key shares its id's characters only where the very head it needs lies right
// before them; any other id gives the key by joining the pieces. Either way the key reads the
// same, and ends where its characters do.
TEST(SharedPart, AKeySharesOnlyAnIdMadeAsTheTailOfThatKey)
{
    const QString ownBlock = QString::fromUtf16(u"claude-code:0a1b2c3d");
    QString cut = QString::fromUtf16(u"claude-code:0a1b2c3d");
    cut.remove(0, 4); // "de-code:0a1b2c3d", with four characters before it in its block
    struct Row {
        const char* name;
        QString provider;
        QString id;
        bool shares;
    } rows[] = {
        {"tail of its key", u"claude-code"_s, sharedTail(ownBlock, 12), true},
        {"tail of another provider's key", u"codex"_s, sharedTail(ownBlock, 12), false},
        {"tail after another joint", u"claude"_s, sharedTail(ownBlock, 7), false},
        {"head longer than the room before", u"x-claude-code"_s, sharedTail(ownBlock, 12), false},
        {"cut from the front of a block", u"de"_s, sharedTail(cut, 3), false},
        {"own block", u"claude-code"_s, QString::fromUtf16(u"0a1b2c3d"), false},
        {"literal", u"claude-code"_s, u"0a1b2c3d"_s, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Session session;
        session.providerID = row.provider;
        session.id = row.id;
        const QString key = session.key();
        EXPECT_EQ(key, row.provider + u':' + row.id);
        EXPECT_EQ(key.constData()[key.size()], QChar(u'\0'));
        EXPECT_EQ(key.constData() + row.provider.size() + 1 == row.id.constData(), row.shares);
    }
}

// A tail read from its own string stays what it was when the string changes or goes.
TEST(SharedPart, ATailOutlivesItsString)
{
    QString whole = QString::fromUtf16(u"claude-code:0a1b2c3d");
    const QString tail = sharedTail(whole, 12);
    EXPECT_EQ(tail.constData(), whole.constData() + 12);
    whole.append(u"more"_s);
    whole = QString();
    EXPECT_EQ(tail, u"0a1b2c3d"_s);
    EXPECT_EQ(tail.constData()[tail.size()], QChar(u'\0'));
    EXPECT_EQ(sharedTail(u"literal"_s, 3), u"eral"_s);
}
