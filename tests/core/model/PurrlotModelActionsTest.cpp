/*
 * Follows what the model does when a tile is opened, reopened in the app or gathered for a search.
 * Providers from the harness count their reads and record which sessions were brought forward, so
 * the tests can tell these effects apart. A normal open acknowledges the session, focuses it
 * through its provider and reads again, while the other routes leave out some of these steps.
 * Several tests also compare the log line, which they capture in the harness's temporary home.
 */
#include "core/base/PurrlotLog.h"
#include "core/model/DemoSessions.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"

#include <gtest/gtest.h>

using namespace purrlot;
using test::ModelHarness;

namespace {

// Sends the log into a test's home for as long as the object lives. The folder setting is static,
// so the destructor must take it back before other tests run. The home is held by reference and
// has to outlive the capture, which is why the harness is declared first.
struct LogCapture {
    explicit LogCapture(const test::TempHome& home) : home(home)
    {
        PurrlotLog::testing::setFolder(home.path());
        home.write(QStringLiteral("purrlot.debug"), "");
    }
    ~LogCapture() { PurrlotLog::testing::setFolder(QString()); }
    QString text() const
    {
        return QString::fromUtf8(home.read(home.path() + QStringLiteral("/purrlot.log")));
    }
    const test::TempHome& home;
};

} // namespace

TEST(PurrlotModelActions, OpeningADoneTileAcknowledgesFocusesAndReads)
{
    ModelHarness h;
    LogCapture log(h.home);
    auto code = h.addProvider(QStringLiteral("claude-code"));
    Session s = test::finished(QStringLiteral("a"), h.time.now() - 60);
    s.title = QStringLiteral("Fix it");
    s.host = SessionHost::vsCode;
    s.editorProcessID = 77;
    code->sessions = {s};
    auto services = h.services();
    auto model = h.makeModel();
    model->refresh();
    ASSERT_EQ(model->sessions()[0].state, TriageState::done);

    // One second passes between the first reading and the open, so the acknowledgement gets a
    // later time than that reading.
    h.time.jump(1);
    model->open(s);
    ASSERT_EQ(code->focused.size(), 1u);
    EXPECT_EQ(code->focused[0], s);
    // One read comes from refresh() and the other from open(), which lets the board show the new
    // state at once.
    EXPECT_EQ(code->reads, 2);
    EXPECT_EQ(model->sessions()[0].state, TriageState::recent);
    EXPECT_TRUE(log.text().contains(
        QStringLiteral("open claude-code a 'Fix it' host=vsCode editor=77 cwd=— ax=false")))
        << log.text().toStdString();
}

TEST(PurrlotModelActions, OpeningWhatNoSourceOwnsOrWhatIsSwitchedOff)
{
    ModelHarness h;
    auto chat = h.addProvider(QStringLiteral("claude-chat"));
    PurrlotModel::setEnabled(h.settings, false, QStringLiteral("claude-chat"));
    auto model = h.makeModel();

    const Session chatSession = test::session(QStringLiteral("c"), SessionStatus::idle, Date{0},
                                              QStringLiteral("claude-chat"));
    model->open(chatSession);
    EXPECT_EQ(chat->focused.size(), 1u) << "a switched-off source still brings its session forward";

    const Session orphan = test::session(QStringLiteral("o"), SessionStatus::idle, Date{0},
                                         QStringLiteral("nobody"));
    // Taken after the first open, so the difference below belongs to the orphan alone.
    const int settles = model->refreshCount();
    model->open(orphan);
    EXPECT_EQ(model->refreshCount(), settles + 1) << "reads again all the same";
    EXPECT_TRUE(model->state().memory().isEmpty()) << "a session off the board changes no memory";
}

TEST(PurrlotModelActions, ADemoTileIsOnlyLogged)
{
    ModelHarness h;
    LogCapture log(h.home);
    auto code = h.addProvider(QStringLiteral("claude-code"));
    auto model = h.makeModel();
    const TrackedSession demo = DemoSessions::tracked(h.time.now())[0];
    model->open(demo.session);
    // Zero reads means that opening a demo tile returns before the usual refresh, not merely that
    // no provider was asked to focus.
    EXPECT_EQ(code->reads, 0);
    EXPECT_TRUE(code->focused.empty());
    EXPECT_TRUE(log.text().contains(QStringLiteral("open demo 'api-rate-limiting-9f': nothing to open")));
}

TEST(PurrlotModelActions, TheSearchSnapshotHoldsEnabledSourcesOnly)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    auto chat = h.addProvider(QStringLiteral("claude-chat"));
    code->sessions = {test::session(QStringLiteral("a"), SessionStatus::busy)};
    PurrlotModel::setEnabled(h.settings, false, QStringLiteral("claude-chat"));
    auto model = h.makeModel();
    model->refresh();

    // The time passed in comes back as takenAt, independent of the harness clock. The switched-off
    // source is missing from both the enabled set and the histories.
    SearchSnapshot snapshot = model->searchSnapshot(Date{42});
    EXPECT_EQ(snapshot.enabled, QSet<QString>{"claude-code"});
    EXPECT_EQ(snapshot.histories.keys(), QList<QString>{"claude-code"});
    EXPECT_EQ(snapshot.histories.value(QStringLiteral("claude-code")).size(), 1u);
    EXPECT_EQ(snapshot.board.size(), 1u);
    EXPECT_EQ(snapshot.takenAt, Date{42});
    EXPECT_FALSE(snapshot.demo);

    // The model is not refreshed after this change, so the snapshot has to read the setting when
    // it is called. Demo mode empties the histories but leaves the list of enabled sources as it
    // was.
    h.settings.setValue(DemoSessions::key, true);
    snapshot = model->searchSnapshot(Date{43});
    EXPECT_TRUE(snapshot.demo);
    EXPECT_TRUE(snapshot.histories.isEmpty());
    EXPECT_EQ(snapshot.enabled, QSet<QString>{"claude-code"});
}

TEST(PurrlotModelActions, TheSearchSnapshotReadsTheDemoSwitchLikeTheBoard)
{
    // Neither value is stored as a bool, yet both convert to true. If the snapshot and the board
    // read the switch differently, a search could offer real sessions while demo tiles are shown.
    const QVariant writtenByHand[] = {QVariant(1), QVariant(QStringLiteral("yes"))};
    for (const QVariant& stored : writtenByHand) {
        ModelHarness h;
        auto code = h.addProvider(QStringLiteral("claude-code"));
        code->sessions = {test::session(QStringLiteral("a"), SessionStatus::busy)};
        h.settings.setValue(DemoSessions::key, stored);
        auto model = h.makeModel();
        model->refresh();

        ASSERT_TRUE(DemoSessions::isOn(h.settings)) << stored.toString().toStdString();
        const SearchSnapshot snapshot = model->searchSnapshot(Date{42});
        EXPECT_TRUE(snapshot.demo) << stored.toString().toStdString();
        EXPECT_TRUE(snapshot.histories.isEmpty()) << stored.toString().toStdString();
    }
}

TEST(PurrlotModelActions, ReopeningInTheClaudeAppAcknowledgesLogsAndReadsNothing)
{
    ModelHarness h;
    LogCapture log(h.home);
    auto code = h.addProvider(QStringLiteral("claude-code"));
    Session s = test::finished(QStringLiteral("a"), h.time.now() - 60);
    code->sessions = {s};
    QStringList asked;
    auto services = h.services();
    // The replacement records each id and accepts only those starting with "local_", which gives
    // the test one call that succeeds and one that fails.
    services.reopenInClaude = [&](const QString& id) {
        asked << id;
        return id.startsWith(QStringLiteral("local_"));
    };
    // Built by hand because makeModel() takes no argument and could not be given this changed
    // services value.
    auto model = std::make_unique<PurrlotModel>(PurrlotModel::Providers{code}, services);
    model->refresh();
    // The baseline is taken after the refresh, so the later comparison shows that neither reopen
    // caused a read.
    const int reads = code->reads;

    EXPECT_TRUE(model->reopenInClaude(s, QStringLiteral("local_ab-1")));
    EXPECT_FALSE(model->reopenInClaude(s, QStringLiteral("session_x")));
    EXPECT_EQ(asked, (QStringList{"local_ab-1", "session_x"}));
    EXPECT_EQ(code->reads, reads);
    EXPECT_TRUE(code->focused.empty());
    // The acknowledgement is found under the bare session id, without the provider.
    EXPECT_EQ(model->state().memory().value(QStringLiteral("a")).ackedAt, h.time.now());
    // This is the line of the second call: a refused request is logged too, with sent=false and
    // the id that was asked for.
    EXPECT_TRUE(log.text().contains(
        QStringLiteral("open claude-code a '' host=other route=claude-app local=session_x cwd=— sent=false")))
        << log.text().toStdString();
}
