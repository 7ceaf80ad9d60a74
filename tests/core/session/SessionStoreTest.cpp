/*
 * Takes the memory a PurrlotState keeps through SessionStore to sessions.json and back, and checks
 * what survives. Data flows from state.memory() to save(), then from load() into a new
 * PurrlotState; markSaved() is the caller's step, taken after save() has returned true. Every test
 * works in a TempHome of its own, so no stored file carries over. StoreFile paces repeated writes
 * after a failure, and one test replaces its clock to step through the pause.
 */
#include "core/session/SessionStore.h"

#include "core/base/StoreFile.h"
#include "core/model/PurrlotState.h"
#include "support/SessionBuilder.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace purrlot;

TEST(SessionStore, AcknowledgementsSurviveAReload)
{
    test::TempHome home;
    const Date now{5'000'000};
    const Session s = test::finished(QStringLiteral("a"), now - 600);
    {
        PurrlotState state(SessionStore::load(home.paths()));
        ASSERT_EQ(state.update({s}, now).front().state, TriageState::done);
        // The quarter second shows that the time comes back from the file unrounded.
        state.acknowledge(QStringLiteral("a"), now + 0.25);
        ASSERT_TRUE(SessionStore::save(state.memory(), home.paths()));
        state.markSaved();
    }
    PurrlotState relaunched(SessionStore::load(home.paths()));
    // This state knows the acknowledgement from the file alone; without it the session would be
    // done, as it was in the first block.
    const TrackedSession t = relaunched.update({s}, now + 10).front();
    EXPECT_EQ(t.state, TriageState::recent);
    EXPECT_EQ(t.acknowledgedAt, now + 0.25);
}

TEST(SessionStore, WritesTheDocumentedForm)
{
    test::TempHome home;
    ASSERT_TRUE(SessionStore::save({{QStringLiteral("a/b"), {SessionStatus::waiting, Date{12.5}}}},
                                   home.paths()));
    const QByteArray bytes = home.read(SessionStore::file(home.paths()));
    // Comparing bytes fixes the key order, the compact spacing and the escaped slash. Parsing
    // would not notice a lost backslash, because JSON reads \/ and / alike.
    EXPECT_EQ(bytes, QByteArray(R"({"a\/b":{"ackedAt":12.5,"lastStatus":"waiting"}})"));
}

TEST(SessionStore, LoadsAsAWholeOrNotAtAll)
{
    // One bad entry empties the whole result: the third row gives 0 although its entry a is valid.
    // An unknown extra key does no harm.
    struct Row {
        const char* content;
        int expectedCount;
    } rows[] = {
        {R"({"a":{"lastStatus":"idle","ackedAt":1},"b":{"lastStatus":"busy","ackedAt":2.5}})", 2},
        {R"({"a":{"lastStatus":"idle","ackedAt":1,"extra":true}})", 1},
        {R"({"a":{"lastStatus":"idle","ackedAt":1},"b":{"lastStatus":"paused","ackedAt":2}})", 0},
        {R"({"a":{"lastStatus":"idle"}})", 0},
        {R"({"a":{"lastStatus":"idle","ackedAt":"2024-01-01T00:00:00Z"}})", 0},
        {R"({"a":{"lastStatus":"Idle","ackedAt":1}})", 0},
        {R"({"a":[1]})", 0},
        {R"([])", 0},
        {R"({"a":{"lastStatus":"idle","ackedAt":1})", 0}, // truncated
        {"", 0},
    };
    for (const Row& row : rows) {
        test::TempHome home;
        home.write(QStringLiteral(".local/share/Purrlot/sessions.json"), row.content);
        EXPECT_EQ(SessionStore::load(home.paths()).size(), row.expectedCount) << row.content;
    }
    test::TempHome empty;
    EXPECT_TRUE(SessionStore::load(empty.paths()).isEmpty());
}

TEST(SessionStore, AFailedWriteLeavesTheMemoryUnsavedAndBacksOffUntilAWriteSucceeds)
{
    test::TempHome home;
    double now = 0;
    // The clock reads the local now by reference. The guard is declared after now and so runs
    // before it goes away, which keeps the pacing clock from using a dead variable.
    StoreFile::testing::setPacingClock([&now] { return now; });
    const auto restore = qScopeGuard([] { StoreFile::testing::setPacingClock({}); });
    // Tests run as root, so permissions cannot stop the write: a file stands in for the folder.
    const QString blocker = home.write(QStringLiteral(".local/share/Purrlot"), "not a folder");
    PurrlotState state;
    state.update({test::finished(QStringLiteral("a"), Date{10})}, Date{20});
    ASSERT_TRUE(state.hasUnsavedChanges());

    // The model marks the memory saved only when the write succeeded, and saves at every refresh.
    const auto refresh = [&] {
        if (SessionStore::save(state.memory(), home.paths()))
            state.markSaved();
    };
    refresh();
    EXPECT_TRUE(state.hasUnsavedChanges());

    ASSERT_TRUE(QFile::remove(blocker));
    // The folder could be created from here on, but only half the pause has passed, so this
    // refresh must not write. The second half completes the pause and the next refresh succeeds.
    now += StoreFile::firstPause / 2;
    refresh();
    EXPECT_TRUE(state.hasUnsavedChanges()) << "a refused write is not tried again before its pause";
    EXPECT_FALSE(QFile::exists(SessionStore::file(home.paths())));

    now += StoreFile::firstPause / 2;
    refresh();
    EXPECT_FALSE(state.hasUnsavedChanges());
    EXPECT_EQ(SessionStore::load(home.paths()), state.memory());
}
