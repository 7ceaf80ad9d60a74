/*
 * Checks that a Cowork provider built on an empty memory map still gives its id and name, and
 * reads as a degraded snapshot without sessions.
 */
#include "core/claudeapp/ClaudeAppSources.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(ClaudeAppSources, CoworkIsListedWithNoSessionsYet)
{
    CoworkProvider cowork(QStringLiteral("/x/Local Storage/leveldb"),
                          std::make_shared<CoworkMemory>(CoworkMemory::Map{}, QString()));
    EXPECT_EQ(cowork.id(), QStringLiteral("claude-cowork"));
    EXPECT_EQ(cowork.name(), QStringLiteral("Claude Cowork"));
    const ProviderSnapshot snapshot = cowork.read();
    EXPECT_TRUE(snapshot.sessions.empty());
    EXPECT_TRUE(snapshot.degraded);
}
