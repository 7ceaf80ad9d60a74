// What one settle decides: hiding, empty-board reasons, demo boards, attention, read marks,
// and when the triage memory is written.
#include "core/base/PurrlotLog.h"
#include "core/base/StoreFile.h"
#include "core/model/DemoSessions.h"
#include "core/session/SessionStore.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"
#include "support/SessionIds.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace purrlot;
using test::ModelHarness;

namespace {

// With a null folder no working directory is set here, so a hidden folder does not take the
// session off the board.
Session inFolder(const char* id, const char* folder, SessionStatus status = SessionStatus::busy)
{
    Session s = test::session(QString::fromUtf8(id), status);
    if (folder)
        s.workingDirectory = QString::fromUtf8(folder);
    return s;
}

} // namespace

TEST(PurrlotModelSettle, HidingAndEmptyBoardReasons)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    h.home.write(QStringLiteral(".local/share/Purrlot/hidden.json"),
                 R"(["claude-code:a","/w/hidden"])");
    // "a" goes by its own key, whatever its folder, and "b" by its folder. "d" stays, because a
    // hidden folder covers that exact path and not the folders below it.
    code->sessions = {inFolder("a", "/w/other"), inFolder("b", "/w/hidden"), inFolder("c", nullptr),
                      inFolder("d", "/w/hidden/sub")};
    auto model = h.makeModel();
    model->refresh();
    EXPECT_EQ(test::ids(model->sessions()), (QStringList{"c", "d"}));
    EXPECT_EQ(model->emptyBoard(), EmptyBoard::quiet(SourceWindow::day));

    // The sessions are still gathered and the board is empty only because both are hidden, which
    // is a different reason from having found none.
    code->sessions = {inFolder("a", nullptr), inFolder("b", "/w/hidden")};
    model->refresh();
    EXPECT_TRUE(model->sessions().empty());
    EXPECT_EQ(model->emptyBoard(), EmptyBoard::allHidden());

    // The provider still has its two hidden sessions, but with no source switched on that becomes
    // the reason given.
    PurrlotModel::setEnabled(h.settings, false, QStringLiteral("claude-code"));
    model->refresh();
    EXPECT_EQ(model->emptyBoard(), EmptyBoard::sourcesOff());

    PurrlotModel::setEnabled(h.settings, true, QStringLiteral("claude-code"));
    code->sessions = {};
    // The window is stored in seconds: 7 × 86,400 = 604,800 is a week. The next refresh picks it
    // up.
    h.settings.setValue(QStringLiteral("sourceWindow"), 604800);
    model->refresh();
    EXPECT_EQ(model->emptyBoard(), EmptyBoard::quiet(SourceWindow::week));
}

TEST(PurrlotModelSettle, BridgedDuplicatesAreMergedBeforeTriage)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    auto remote = h.addProvider(QStringLiteral("claude-code-remote"));
    Session local = test::session(QStringLiteral("cc"), SessionStatus::busy);
    // This equals the ID of the remote session below, and that match tells the model that both are
    // one session. Were they not merged, two tiles would stand for one conversation.
    local.hostSessionID = QStringLiteral("local_1");
    code->sessions = {local};
    Session app = test::session(QStringLiteral("local_1"), SessionStatus::busy, Date{0},
                                QStringLiteral("claude-code-remote"));
    app.title = QStringLiteral("Named in the app");
    remote->sessions = {app};
    auto model = h.makeModel();
    model->refresh();
    ASSERT_EQ(model->sessions().size(), 1u);
    // The merged tile carries the title given in the app.
    EXPECT_EQ(model->sessions()[0].session.title, std::optional<QString>("Named in the app"));
}

TEST(PurrlotModelSettle, ParadeWinsOverTheDemoBoardAndLeavesTheMemoryAlone)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    // A real finished session, which on a normal board would enter the triage memory. With a demo
    // board up the memory stays empty.
    code->sessions = {test::finished(QStringLiteral("real"), Date{1})};
    // The user's hidden folders apply to demo boards too. One tile on each board lies in this
    // folder, so 12 becomes 11 and 10 becomes 9.
    h.home.write(QStringLiteral(".local/share/Purrlot/hidden.json"),
                 R"(["/work/search-indexing-b1"])");
    h.settings.setValue(DemoSessions::key, true);
    auto model = h.makeModel();
    model->refresh();
    EXPECT_EQ(model->sessions().size(), 11u) << "twelve demo tiles less the hidden folder";
    EXPECT_TRUE(model->state().memory().isEmpty());

    // The demo key stays set, so both boards are asked for and the parade is the one shown.
    h.settings.setValue(DemoSessions::paradeKey, 1);
    model->refresh();
    EXPECT_EQ(model->sessions().size(), 9u) << "ten parade tiles less the hidden folder";
    EXPECT_EQ(model->paradeTurned(), 0);
    // Neither board has saved anything, so trying a demo cannot disturb what is remembered about
    // real sessions.
    EXPECT_FALSE(h.home.exists(SessionStore::file(h.home.paths())));

    // The parade moves with the clock: six seconds take it from 0 to 2, by a tick alone and
    // without a new refresh.
    h.time.jump(6);
    model->tick();
    EXPECT_EQ(model->paradeTurned(), 2);
    EXPECT_EQ(model->sessions()[0].state, TriageState::blocked);
}

TEST(PurrlotModelSettle, ASessionBouncesOncePerWait)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    // Read once as busy, so that the wait below is seen to begin and is not simply found.
    code->sessions = {test::session(QStringLiteral("a"), SessionStatus::busy)};
    auto model = h.makeModel();
    model->refresh();
    EXPECT_TRUE(model->needsAttention().isEmpty());

    code->sessions = {test::session(QStringLiteral("a"), SessionStatus::waiting)};
    model->refresh();
    EXPECT_EQ(model->needsAttention(), QSet<QString>{"a"});
    // The session is still waiting, but the set names only those whose wait was noticed in this
    // settle. The next one empties it, so the bounce is not repeated every second.
    h.time.jump(1);
    model->tick();
    EXPECT_TRUE(model->needsAttention().isEmpty());
}

TEST(PurrlotModelSettle, ADoneTileWatchedForFiveMinutesIsAcknowledged)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    code->sessions = {test::finished(QStringLiteral("a"), h.time.now() - 60)};
    auto model = h.makeModel();
    // Started rather than refreshed, because the watched time is added up by the ticks that
    // advance() fires once a second.
    model->start();
    ASSERT_EQ(model->sessions()[0].state, TriageState::done);

    h.time.advance(299);
    EXPECT_EQ(model->sessions()[0].state, TriageState::done);
    // The time is a sum of steps held as doubles, so it is compared with a small tolerance.
    EXPECT_NEAR(model->seenFor().value(QStringLiteral("a")), 299, 1e-6);
    // The 300th second reaches the default of five minutes. The time of that very settle is stored
    // as the acknowledgement.
    h.time.advance(1);
    EXPECT_EQ(model->state().memory().value(QStringLiteral("a")).ackedAt, h.time.now());
    // Written in the same settle.
    EXPECT_EQ(SessionStore::load(h.home.paths()).value(QStringLiteral("a")).ackedAt, h.time.now());
    // One more settle, after which the acknowledged tile is listed as recent.
    h.time.advance(1);
    EXPECT_EQ(model->sessions()[0].state, TriageState::recent);
}

TEST(PurrlotModelSettle, WatchingTimeCountsOnlyWhileSeenAndActive)
{
    // An invalid value for minutes leaves the setting unset. idle is how long the user has been
    // away, and step is the time between two ticks.
    struct Row {
        const char* name;
        QVariant minutes;
        bool watched;
        double idle;
        double step;
        bool acknowledgedAfter300;
    } rows[] = {
        {"defaults", QVariant(), true, 0, 1, true},
        {"half a minute", QVariant(0.5), true, 0, 1, true},
        {"text means five minutes", QVariant(QStringLiteral("x")), true, 0, 1, true},
        {"zero means never", QVariant(0), true, 0, 1, false},
        {"negative means never", QVariant(-3), true, 0, 1, false},
        {"board out of view", QVariant(), false, 0, 1, false},
        {"user away 90 s", QVariant(), true, 90, 1, false},
        {"gaps of 10 s", QVariant(), true, 0, 10, false},
    };
    for (const Row& row : rows) {
        ModelHarness h;
        auto code = h.addProvider(QStringLiteral("claude-code"));
        code->sessions = {test::finished(QStringLiteral("a"), h.time.now() - 60)};
        if (row.minutes.isValid())
            h.settings.setValue(PurrlotModel::markReadKey, row.minutes);
        h.idle.idle = row.idle;
        auto model = h.makeModel();
        const bool watched = row.watched;
        // Replaces the model's default answer, which is that the board is watched. It is set
        // before the first refresh, so that each settle of the row uses it.
        model->setIsBeingWatched([watched] { return watched; });
        model->refresh();
        const Date started = h.time.now();
        // Runs just past 300 s, so that the last second needed is surely counted: with steps of 1
        // s this makes 301 ticks.
        for (double t = 0; t < 301; t += row.step) {
            h.time.jump(row.step);
            model->tick();
        }
        // It must lie after the start of the run, so a time that was set by the first refresh, or
        // a missing entry, does not pass for an acknowledgement.
        const bool acknowledged =
            model->state().memory().value(QStringLiteral("a")).ackedAt > started;
        EXPECT_EQ(acknowledged, row.acknowledgedAfter300) << row.name;
    }
}

TEST(PurrlotModelSettle, TheIdleTimeIsAskedOnlyWhileAFinishedSessionCountsIt)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    code->sessions = {test::session(QStringLiteral("a"), SessionStatus::waiting),
                      test::session(QStringLiteral("b"), SessionStatus::busy)};
    auto model = h.makeModel();
    model->refresh();
    // Waiting and busy sessions collect no watched time, so there is no reason to ask how long the
    // user has been away.
    for (int i = 0; i < 5; ++i) {
        h.time.jump(1);
        model->tick();
    }
    EXPECT_EQ(h.idle.asked, 0);

    code->sessions.push_back(test::finished(QStringLiteral("c"), h.time.now() - 60));
    // This settle is the first to see "c" and counts nothing for it yet. The tick one second later
    // adds the first second.
    model->refresh();
    h.time.jump(1);
    model->tick();
    EXPECT_GT(h.idle.asked, 0);
    EXPECT_NEAR(model->seenFor().value(QStringLiteral("c")), 1, 1e-6);
}

TEST(PurrlotModelSettle, ADoneTileThatWorksAgainLosesItsCountedTime)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    code->sessions = {test::finished(QStringLiteral("a"), h.time.now() - 60)};
    auto model = h.makeModel();
    model->refresh();
    // 100 s stay below the 300 s limit, so the tile is still unread and its count is kept.
    for (int i = 0; i < 100; ++i) {
        h.time.jump(1);
        model->tick();
    }
    EXPECT_NEAR(model->seenFor().value(QStringLiteral("a")), 100, 1e-6);
    code->sessions = {test::session(QStringLiteral("a"), SessionStatus::busy)};
    model->refresh();
    h.time.jump(1);
    model->tick();
    // The entry is removed, not paused at 100, so time watched before the new work cannot help to
    // mark its result as read.
    EXPECT_FALSE(model->seenFor().contains(QStringLiteral("a")));
}

TEST(PurrlotModelSettle, ASettleThatChangedNothingWritesNothing)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    code->sessions = {test::finished(QStringLiteral("a"), h.time.now() - 7200)};
    auto model = h.makeModel();
    model->refresh();
    const QString file = SessionStore::file(h.home.paths());
    ASSERT_TRUE(h.home.exists(file));
    // With the file gone, any later write shows, even one with the same content.
    ASSERT_TRUE(QFile::remove(file));

    h.time.jump(1);
    model->tick();
    // Both ways into a settle are tried, the tick and the full read, as each could save.
    model->refresh();
    EXPECT_FALSE(h.home.exists(file)) << "nothing changed, nothing written";

    code->sessions.push_back(test::finished(QStringLiteral("b"), h.time.now() - 7200));
    model->refresh();
    // "b" is a real change, and the save writes the whole memory. "a" is back in the file as well,
    // so two entries are loaded.
    EXPECT_EQ(SessionStore::load(h.home.paths()).size(), 2);
}

TEST(PurrlotModelSettle, AFailedSaveIsTriedAgainAtTheFirstSettleAfterItsPause)
{
    ModelHarness h;
    // The pause after a failed save is measured on the harness clock. The guard below clears the
    // function before h, which it refers to, is destroyed.
    StoreFile::testing::setPacingClock([&h] { return h.time.now().seconds; });
    const auto restore = qScopeGuard([] { StoreFile::testing::setPacingClock({}); });
    auto code = h.addProvider(QStringLiteral("claude-code"));
    code->sessions = {test::finished(QStringLiteral("a"), h.time.now() - 7200)};
    // In place before the first refresh, since that refresh already saves and would otherwise
    // create the folder.
    const QString blocker = h.home.write(QStringLiteral(".local/share/Purrlot"), "in the way");
    auto model = h.makeModel();
    model->refresh();
    EXPECT_TRUE(model->state().hasUnsavedChanges());
    ASSERT_TRUE(QFile::remove(blocker));
    // Removing the blocker is not enough by itself: the next try waits for its pause. After that a
    // plain tick writes what is pending, with no new change needed.
    h.time.jump(StoreFile::firstPause);
    model->tick();
    EXPECT_FALSE(model->state().hasUnsavedChanges());
    EXPECT_EQ(SessionStore::load(h.home.paths()).size(), 1);
}

TEST(PurrlotModelSettle, ObserversHearOnlyOfChanges)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    code->sessions = {test::finished(QStringLiteral("a"), h.time.now() - 7200)};
    auto model = h.makeModel();
    int sessions = 0, empty = 0, colliding = 0, gathered = 0;
    // Connected before the first refresh, so that the first list of sessions is counted as a
    // change.
    QObject::connect(model.get(), &PurrlotModel::sessionsChanged, [&] { ++sessions; });
    QObject::connect(model.get(), &PurrlotModel::emptyBoardChanged, [&] { ++empty; });
    QObject::connect(model.get(), &PurrlotModel::collidingTitlesChanged, [&] { ++colliding; });
    QObject::connect(model.get(), &PurrlotModel::gatheredChanged, [&] { ++gathered; });
    model->refresh();
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(gathered, 1);
    model->refresh(); // same clock, same read
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(gathered, 1);
    h.time.jump(1);
    model->tick(); // the age moves, but still reads "2h"
    EXPECT_EQ(sessions, 1);
    // The age is brought up to date even when no signal is sent, so the getter can be ahead of
    // what observers were last told.
    EXPECT_DOUBLE_EQ(model->sessions().at(0).age, 7201);
    // 7201 + 3599 = 10800 s, exactly three hours. The age as it is shown changes from "2h" to
    // "3h", and that is what observers hear of.
    h.time.jump(3599);
    model->tick(); // "3h"
    EXPECT_EQ(sessions, 2);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(colliding, 0);
}

// Two sessions whose sources come to give them one title collide, stay so while only their
// ages move on, and part when a title changes again.
TEST(PurrlotModelSettle, TitlesThatComeToBeTheSameCollideUntilOneChanges)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    Session a = test::session(QStringLiteral("a"), SessionStatus::waiting);
    Session b = test::session(QStringLiteral("b"), SessionStatus::waiting);
    a.title = QStringLiteral("Fix the login page");
    b.title = QStringLiteral("Write the release notes");
    code->sessions = {a, b};
    auto model = h.makeModel();
    model->refresh();
    EXPECT_TRUE(model->collidingTitles().isEmpty());

    // Only the provider's copy changes; a and b keep their first titles, and b's is used below to
    // undo this. The model learns of it at the next refresh.
    code->sessions[1].title = a.title;
    model->refresh();
    // The set holds titles as they are displayed, so the expected value is taken from
    // displayName() and not from the raw title.
    const QSet<QString> same{model->displayName(code->sessions[0]).title};
    EXPECT_EQ(model->collidingTitles(), same);
    // These ticks bring no new titles, and the collision found by the refresh must survive them.
    for (int second = 0; second < 3; ++second) {
        h.time.jump(1);
        model->tick();
        EXPECT_EQ(model->collidingTitles(), same) << "after " << second + 1 << " s";
    }

    code->sessions[1].title = b.title;
    model->refresh();
    EXPECT_TRUE(model->collidingTitles().isEmpty());
}

TEST(PurrlotModelSettle, EveryThirtiethSettleIsLogged)
{
    ModelHarness h;
    PurrlotLog::testing::setFolder(h.home.path());
    h.home.write(QStringLiteral("purrlot.debug"), "");
    auto code = h.addProvider(QStringLiteral("claude-code"));
    Session named = test::session(QStringLiteral("a"), SessionStatus::waiting);
    named.title = QStringLiteral("Fix the login page");
    code->sessions = {named, test::session(QStringLiteral("b"), SessionStatus::busy)};
    auto model = h.makeModel();
    // The model is neither refreshed nor started, so the ticks alone do the reading and settling,
    // and each counts as one settle.
    for (int i = 0; i < 29; ++i)
        model->tick();
    const QString log = h.home.path() + QStringLiteral("/purrlot.log");
    // The log also holds lines about reads, so only the lines of settles are counted. The file is
    // read afresh at each call.
    const auto settleLines = [&] {
        return QString::fromUtf8(h.home.read(log)).count(QStringLiteral("refresh #"));
    };
    EXPECT_EQ(settleLines(), 0);
    model->tick();
    PurrlotLog::testing::setFolder(QString());
    EXPECT_EQ(settleLines(), 1);
    // The line gives the number of sessions, then each one with its source, its title or, without
    // one, its ID, and its state. A waiting session is logged as blocked and a busy one as
    // working.
    EXPECT_TRUE(QString::fromUtf8(h.home.read(log))
                    .contains(QStringLiteral("refresh #30: 2 — claude-code/Fix the login page "
                                             "blocked | claude-code/b working")));
}
