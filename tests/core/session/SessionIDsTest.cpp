/*
 * Pins down which strings count as a session UUID and which as a host id.
 */
#include "core/session/SessionIDs.h"

#include <QString>
#include <gtest/gtest.h>

using namespace purrlot;

TEST(SessionIDs, IsUUIDAcceptsOnlyLowerCaseHyphenatedUUIDs)
{
    const QString id = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000abcd");
    EXPECT_TRUE(SessionIDs::isUUID(id));
    // Each entry spoils the good id in one way. Position 8 holds the first hyphen, so that
    // replacement keeps the length and breaks only the separator.
    for (const QString& bad : {id.toUpper(), u'{' + id + u'}', id + u'\n', QString(id).remove(u'-'),
                               QString(id).replace(8, 1, u'_'), QString()})
        EXPECT_FALSE(SessionIDs::isUUID(bad)) << bad.toStdString();
}

TEST(SessionIDs, OnlyLocalIdsAreHostIds)
{
    EXPECT_TRUE(SessionIDs::isHostID(u"local_1234"));
    // The prefix alone is enough; nothing has to follow it.
    EXPECT_TRUE(SessionIDs::isHostID(u"local_"));
    EXPECT_FALSE(SessionIDs::isHostID(u"Local_1234"));
    EXPECT_FALSE(SessionIDs::isHostID(u"remote_1234"));
    EXPECT_FALSE(SessionIDs::isHostID(u""));
}
