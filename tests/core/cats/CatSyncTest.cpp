#include "core/cats/CatSync.h"

#include "core/model/PurrlotModel.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(CatSync, SyncsWhenASessionsIdStateOrSinceChangesAndWhenTitlesCollide)
{
    test::ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    Session a = test::session(u"a", SessionStatus::waiting, h.time.now() - 100);
    a.title = QStringLiteral("Login");
    a.statusUpdatedAt = h.time.now() - 100;
    Session b = test::session(u"b", SessionStatus::busy, h.time.now() - 100);
    b.statusUpdatedAt = h.time.now() - 100;
    b.title = QStringLiteral("Signup");
    code->sessions = {a, b};
    auto model = h.makeModel();
    model->refresh();

    int syncs = 0;
    CatSync sync(*model, [&] { ++syncs; });
    // Growing older is no change, and nothing fires for what is already there.
    h.time.advance(30);
    model->refresh();
    EXPECT_EQ(syncs, 0);

    code->sessions[1].status = SessionStatus::waiting; // b: working to blocked
    model->refresh();
    EXPECT_EQ(syncs, 1);
    code->sessions[0].statusUpdatedAt = h.time.now(); // a: waits anew
    model->refresh();
    EXPECT_EQ(syncs, 2);
    code->sessions.pop_back();
    model->refresh();
    EXPECT_EQ(syncs, 3);

    // A rename that makes two tiles share a title changes their names.
    code->sessions = {a, b};
    model->refresh();
    const int before = syncs;
    model->rename(code->sessions[1], model->displayName(code->sessions[0]));
    ASSERT_FALSE(model->collidingTitles().isEmpty());
    EXPECT_GT(syncs, before);
}
