/*
 * Compares the labels a LabelCache hands out with those the sessions make themselves. One test
 * changes a single session step by step and asks the same cache again after each change, so an
 * outdated entry would show. The other fills a cache with many sessions, trims it to a board and
 * checks by its size what was kept.
 */
#include "core/session/LabelCache.h"

#include "core/session/TrackedSession.h"
#include "support/SessionBuilder.h"

#include <gtest/gtest.h>
#include <vector>

using namespace purrlot;

namespace {

// A session's label changes with each field it is made of: a kept label that missed one
// would name the tile after what the session was.
TEST(LabelCache, ALabelIsMadeAgainWhenAFieldItComesFromChanges)
{
    LabelCache labels;
    Session session = test::session(u"one");
    session.title = QStringLiteral("fix-login-k9");
    session.processID = 4242;
    session.workingDirectory = QStringLiteral("/home/me/code/shop");
    // This first call puts a label in the cache, which the steps below then make outdated.
    EXPECT_EQ(labels.label(session), session.label());

    struct Step {
        const char* what;
        void (*change)(Session&);
    };
    // The steps build on each other, so their order matters. The first title ends in "-k9", which
    // serves as the tag and hides the process id, so it must go before the process changes.
    // Likewise the folder shows only once the title is gone.
    const Step steps[] = {
        {"a new title", [](Session& s) { s.title = QStringLiteral("#12 add tests"); }},
        {"a new process", [](Session& s) { s.processID = 77; }},
        {"no title: the folder names it", [](Session& s) { s.title = std::nullopt; }},
        {"another folder", [](Session& s) { s.workingDirectory = QStringLiteral("/srv/api"); }},
        {"no folder: the id names it", [](Session& s) { s.workingDirectory = std::nullopt; }},
        {"a title again", [](Session& s) { s.title = QStringLiteral("ship the release"); }},
        {"no process", [](Session& s) { s.processID = std::nullopt; }},
    };
    for (const Step& step : steps) {
        const SessionLabel before = session.label();
        step.change(session);
        // Guards the test itself: if a step left the label as it was, an outdated entry would pass
        // the next check unnoticed.
        ASSERT_NE(session.label(), before) << step.what << " changes the label";
        EXPECT_EQ(labels.label(session), session.label()) << step.what;
    }
    // Another session under the same cache keeps its own label.
    Session other = test::session(u"two");
    other.title = QStringLiteral("deploy");
    EXPECT_EQ(labels.label(other), other.label());
    // Asks for the first session again, since the entry for the second must not have replaced it.
    EXPECT_EQ(labels.label(session), session.label());
}

TEST(LabelCache, LabelsOfSessionsGoneAreForgottenOnceTheyOutnumberTheBoard)
{
    LabelCache labels;
    std::vector<TrackedSession> board;
    for (int i = 0; i < 300; ++i) {
        TrackedSession tracked;
        tracked.session = test::session(QStringLiteral("s%1").arg(i));
        tracked.session.title = QStringLiteral("task-%1").arg(i);
        // Called only to fill the cache; the label isn't needed here.
        labels.label(tracked.session);
        // Keeps 30 of the 300 sessions, so the labels far outnumber the board.
        if (i % 10 == 0)
            board.push_back(tracked);
    }
    // Tells keepOnly how to get from a board item to its session.
    const auto sessionOf = [](const TrackedSession& t) -> const Session& { return t.session; };
    labels.keepOnly(board, sessionOf);
    EXPECT_EQ(labels.size(), qsizetype(board.size()));
    for (const TrackedSession& t : board)
        EXPECT_EQ(labels.label(t.session), t.session.label());
    // Asking for the 30 labels again must not add entries, so the size stays at 30.
    EXPECT_EQ(labels.size(), qsizetype(board.size())) << "the board's labels were kept";
}

} // namespace
