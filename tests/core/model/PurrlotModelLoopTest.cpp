// The model's loop: full reads, the clock, read requests, start and stop, watching.
#include "core/base/ProviderNews.h"
#include "core/base/PurrlotLog.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace purrlot;
using test::ModelHarness;

namespace {

// Stream deliveries and provider news reach the model through Qt's event queue, which the harness
// clock does not drive. Tests call this after a delivery or a post and before they move the clock;
// otherwise the request would not be pending yet.
void processEvents() { QCoreApplication::processEvents(); }

} // namespace

TEST(PurrlotModelLoop, AFreshModelReadsNothing)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    // Making a model neither reads nor starts the clock; that takes refresh(), start() or tick().
    // Until then the getters give their resting values.
    auto model = h.makeModel();
    EXPECT_EQ(code->reads, 0);
    EXPECT_TRUE(model->sessions().empty());
    EXPECT_TRUE(model->gathered().empty());
    EXPECT_TRUE(model->hidden().keys.isEmpty());
    EXPECT_TRUE(model->pins().isEmpty());
    // An unread board already has a reason for being empty, with one day as the window when no
    // setting is stored.
    EXPECT_EQ(model->emptyBoard(), EmptyBoard::quiet(SourceWindow::day));
    EXPECT_EQ(model->lastRead(), Date::distantPast());
    // -1 stands for no parade running; a parade that has just begun reports 0.
    EXPECT_EQ(model->paradeTurned(), -1);
    EXPECT_TRUE(model->isBeingWatched());
    EXPECT_EQ(model->watching().since, h.time.now());
}

TEST(PurrlotModelLoop, TickReadsOnlyOnceTheLastReadIsOldEnough)
{
    // How old a read may get before a tick reads again. With a stream the model can wait longer,
    // since changes are announced to it, and low power lengthens the wait in both modes: 5 to 15
    // seconds without a stream, 30 to 60 with one.
    struct Row {
        bool streaming;
        bool lowPower;
        double threshold;
    } rows[] = {{false, false, 5}, {false, true, 15}, {true, false, 30}, {true, true, 60}};
    for (const Row& row : rows) {
        ModelHarness h;
        auto code = h.addProvider(QStringLiteral("claude-code"));
        h.streams.available = row.streaming;
        h.power.lowPower = row.lowPower;
        auto model = h.makeModel();
        model->start();
        ASSERT_EQ(code->reads, 1);
        ASSERT_EQ(model->watching().streaming, row.streaming);
        // Counted after start(), whose own read has already settled once.
        const int settles = model->refreshCount();

        // jump() moves the clock without firing the timer; tick() is called by hand.
        h.time.jump(row.threshold - 0.1);
        model->tick();
        EXPECT_EQ(code->reads, 1) << row.threshold;
        EXPECT_EQ(model->refreshCount(), settles + 1) << "a settle alone";

        // The clock now stands on the threshold itself, and that is old enough: in the first row
        // 4.9 s after the last read gives no read, 5 s gives one.
        h.time.jump(0.1);
        model->tick();
        EXPECT_EQ(code->reads, 2) << row.threshold;
        EXPECT_EQ(model->lastRead(), h.time.now());
    }
}

TEST(PurrlotModelLoop, ReadRequestsAreCoalescedAndSpaced)
{
    // The delay is the larger of the wait asked for and what is left of the 2 s spacing since the
    // last read. Asked for 0.25 s: 0.5 s after a read, 1.5 s are left, so 1.5 wins; 3 s after a
    // read nothing is left, so 0.25 wins. With both at zero the full 2 s remain.
    struct Row {
        double sinceRead;
        double after;
        double expectedDelay;
    } rows[] = {{0.5, 0.25, 1.5}, {3, 0.25, 0.25}, {0, 0, 2}};
    for (const Row& row : rows) {
        ModelHarness h;
        auto code = h.addProvider(QStringLiteral("claude-code"));
        auto model = h.makeModel();
        // The model is refreshed but not started, so no timer ticks and a second read can come
        // only from the request.
        model->refresh();
        h.time.jump(row.sinceRead);
        model->refreshSoon(row.after);
        h.time.advance(row.expectedDelay - 0.01);
        EXPECT_EQ(code->reads, 1) << row.sinceRead;
        h.time.advance(0.01);
        EXPECT_EQ(code->reads, 2) << row.sinceRead;
        // The explicit refresh() is not counted here, only the read that a request led to.
        EXPECT_EQ(model->watching().readsFromChanges, 1);
    }

    // Two requests 0.1 s apart give one read, no sooner than 2 s after the last one.
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    auto model = h.makeModel();
    model->refresh();
    const Date read = h.time.now();
    model->refreshSoon(0.25);
    h.time.advance(0.1);
    model->refreshSoon(0.25);
    // Long enough for a second read to show, had the later request been kept as one of its own.
    h.time.advance(10);
    EXPECT_EQ(code->reads, 2);
    EXPECT_EQ(model->lastRead(), read + 2);
    EXPECT_EQ(model->watching().readsFromChanges, 1);
}

TEST(PurrlotModelLoop, FullReadsSkipSwitchedOffSourcesAndLogTheFirstFour)
{
    ModelHarness h;
    // The log folder is shared by the whole process, so it is pointed at this test's home and set
    // back below once the reads are done. The empty purrlot.debug file is put there before the
    // model is made.
    PurrlotLog::testing::setFolder(h.home.path());
    h.home.write(QStringLiteral("purrlot.debug"), "");
    auto code = h.addProvider(QStringLiteral("claude-code"));
    auto remote = h.addProvider(QStringLiteral("claude-code-remote"));
    auto chat = h.addProvider(QStringLiteral("claude-chat"));
    code->sessions = {test::session(QStringLiteral("a"), SessionStatus::busy),
                      test::session(QStringLiteral("b"), SessionStatus::busy)};
    chat->sessions = {test::session(QStringLiteral("c"), SessionStatus::busy, Date{0},
                                    QStringLiteral("claude-chat"))};
    PurrlotModel::setEnabled(h.settings, false, QStringLiteral("claude-chat"));
    // Stored as text, not as a Boolean, so this does not switch the source off the way
    // setEnabled(false) does for the chat source above.
    h.settings.setValue(PurrlotModel::enabledKey(QStringLiteral("claude-code-remote")),
                        QStringLiteral("false"));
    auto model = h.makeModel();
    // Five reads against four expected lines: the fifth read happens, as the providers' counters
    // show, but is not logged.
    for (int i = 0; i < 5; ++i)
        model->refresh();
    PurrlotLog::testing::setFolder(QString());

    EXPECT_EQ(chat->reads, 0);
    EXPECT_EQ(remote->reads, 5) << "a switch that is not a Boolean leaves the source on";
    EXPECT_EQ(model->gathered().size(), 2u);
    const QStringList lines =
        QString::fromUtf8(h.home.read(h.home.path() + QStringLiteral("/purrlot.log")))
            .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // Each line names the sources that were read with their session counts, zero included. The
    // switched-off chat source is not named.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  read 1: claude-code 2, claude-code-remote 0")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("  read 4: claude-code 2, claude-code-remote 0")));
}

TEST(PurrlotModelLoop, SourceSwitches)
{
    ModelHarness h;
    const QString chat = QStringLiteral("claude-chat");
    // An invalid QVariant stands for no stored value, which leaves the source on. False and the
    // number 0 switch it off; other numbers leave it on, and so does text, even the text "false".
    struct Row {
        QVariant stored;
        bool on;
    } rows[] = {{QVariant(), true},           {QVariant(false), false},
                {QVariant(true), true},       {QVariant(QStringLiteral("false")), true},
                {QVariant(0), false},         {QVariant(1), true},
                {QVariant(7), true}};
    for (const Row& row : rows) {
        // The rows share one settings store, so the row without a value has to remove the key
        // rather than rely on it being absent.
        if (row.stored.isValid())
            h.settings.setValue(PurrlotModel::enabledKey(chat), row.stored);
        else
            h.settings.remove(PurrlotModel::enabledKey(chat));
        EXPECT_EQ(PurrlotModel::isEnabled(h.settings, chat), row.on) << row.stored.toString().toStdString();
    }
    PurrlotModel::setEnabled(h.settings, false, chat);
    EXPECT_FALSE(PurrlotModel::isEnabled(h.settings, chat));
    // Switching one source off leaves the others at their default.
    EXPECT_TRUE(PurrlotModel::isEnabled(h.settings, QStringLiteral("claude-design")));
    EXPECT_EQ(PurrlotModel::enabledKey(chat), QStringLiteral("provider.claude-chat.enabled"));
}

TEST(PurrlotModelLoop, StartReadsOnceThenWatchesAndStopTakesItAllDown)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"),
                              {QStringLiteral("/w/a"), QStringLiteral("/w/b")});
    auto remote = h.addProvider(QStringLiteral("claude-code-remote"), {QStringLiteral("/w/a")});
    // The switch stops this source from being read, but its folder still goes into the list of
    // roots.
    PurrlotModel::setEnabled(h.settings, false, QStringLiteral("claude-code-remote"));
    auto model = h.makeModel();
    model->start();
    EXPECT_EQ(code->reads, 1);
    ASSERT_NE(h.streams.last, nullptr);
    // Switched-off sources are watched too; equal folders give one root.
    EXPECT_EQ(h.streams.last->options.roots, (QStringList{"/w/a", "/w/b"}));
    EXPECT_EQ(h.streams.last->options.latency, 0.2);
    EXPECT_TRUE(model->watching().streaming);
    EXPECT_EQ(h.activity.held, 1);
    EXPECT_EQ(h.activity.reasons, QStringList{"Showing live session status"});
    EXPECT_TRUE(h.wake.hasHandler());

    // The clock ticks once a second. Three seconds stay far below the 30 s at which a streaming
    // model reads by itself, so the read count remains 1.
    h.time.advance(3);
    EXPECT_EQ(model->refreshCount(), 4) << "the read's settle and three ticks";

    model->stop();
    EXPECT_FALSE(model->watching().streaming);
    EXPECT_EQ(model->streamStats(), std::nullopt);
    EXPECT_EQ(h.activity.held, 0);
    EXPECT_FALSE(h.wake.hasHandler());
    const int settles = model->refreshCount();
    // Sixty seconds is past that 30 s threshold, so a timer left running would show up both as
    // more settles and as a second read.
    h.time.advance(60);
    EXPECT_EQ(model->refreshCount(), settles) << "no tick after stop";
    EXPECT_EQ(code->reads, 1);

    // A second stop() finds nothing to take down and must leave the counters as they were.
    const PurrlotModel::WatchStats before = model->watching();
    model->stop();
    EXPECT_EQ(model->watching(), before);
    EXPECT_EQ(h.time.pending(), 0);
}

TEST(PurrlotModelLoop, AReadRequestPendingAtStopStillRunsOnce)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    auto model = h.makeModel();
    model->start();
    model->refreshSoon(0.25);
    // stop() ends the ticking but does not cancel a read already asked for. Start's read and the
    // pending one make 2, and with the clock stopped no further read follows in the 5 s.
    model->stop();
    h.time.advance(5);
    EXPECT_EQ(code->reads, 2);
}

TEST(PurrlotModelLoop, StreamDeliveriesBecomeReadRequests)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"), {QStringLiteral("/w")});
    auto model = h.makeModel();
    model->start();
    h.time.advance(3); // past the 2 s spacing

    // Two changed files count as two kept events but lead to one read, 0.25 s later: nothing at
    // 0.24, the read at 0.25.
    h.streams.last->deliver({QStringLiteral("/w/1.json"), QStringLiteral("/w/2.json")}, {0, 0});
    processEvents();
    EXPECT_EQ(model->watching().keptEvents, 2);
    h.time.advance(0.24);
    EXPECT_EQ(code->reads, 1);
    h.time.advance(0.01);
    EXPECT_EQ(code->reads, 2);

    h.time.advance(3);
    // An empty delivery adds nothing to the counters. The dropped-events flag on the next one
    // means that single changes may be lost, so it counts as a rescan and the read is due without
    // the 0.25 s wait.
    h.streams.last->deliver({}, {});
    h.streams.last->deliver({QStringLiteral("/w")}, {FileStream::kernelDropped});
    processEvents();
    EXPECT_EQ(model->watching().rescans, 1);
    // Moving the clock by zero runs what is due now. The 3 s waited before the delivery keep the 2
    // s spacing from delaying it.
    h.time.advance(0);
    EXPECT_EQ(code->reads, 3) << "a rescan reads at once";
    EXPECT_EQ(model->streamStats()->rescans, 1);

    // A new stream counts from zero; the model's counters go on.
    model->stop();
    model->start();
    EXPECT_EQ(model->streamStats()->callbacks, 0);
    // Two events from the first delivery and one from the rescan, carried over the restart.
    EXPECT_EQ(model->watching().keptEvents, 3);
}

TEST(PurrlotModelLoop, WithoutAStreamEachFolderGetsAWatch)
{
    ModelHarness h;
    PurrlotLog::testing::setFolder(h.home.path());
    h.home.write(QStringLiteral("purrlot.debug"), "");
    auto code = h.addProvider(QStringLiteral("claude-code"),
                              {QStringLiteral("/w/a"), QStringLiteral("/w/missing")});
    h.streams.available = false;
    // A folder that cannot be watched is passed over, and the others still get their watch, so one
    // of the two is live.
    h.watches.missing = {QStringLiteral("/w/missing")};
    auto model = h.makeModel();
    model->start();
    PurrlotLog::testing::setFolder(QString());
    EXPECT_FALSE(model->watching().streaming);
    EXPECT_EQ(h.watches.live.size(), 1u);
    EXPECT_TRUE(QString::fromUtf8(h.home.read(h.home.path() + QStringLiteral("/purrlot.log")))
                    .contains(QStringLiteral("file stream unavailable — falling back to kernel queues")));

    // Past the 2 s spacing but, even with the 0.25 s below, short of the 5 s after which a tick
    // reads without a stream. The one extra read therefore comes from the watch.
    h.time.advance(2.5);
    const int reads = code->reads;
    h.watches.fire(QStringLiteral("/w/a"));
    h.time.advance(0.25);
    EXPECT_EQ(code->reads, reads + 1);

    model->stop();
    EXPECT_TRUE(h.watches.live.empty());
}

TEST(PurrlotModelLoop, WakeRestartsTheClockAndReads)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    auto model = h.makeModel();
    model->start();
    // Waking reads at once, although no time has passed since start's read: the 2 s spacing holds
    // for requests, not for this.
    h.wake.wake();
    EXPECT_EQ(code->reads, 2);
    EXPECT_TRUE(model->seenFor().isEmpty());
    EXPECT_EQ(h.time.pending(), 1) << "one timer, replaced";
}

TEST(PurrlotModelLoop, ProviderNewsAsksForARead)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    auto model = h.makeModel();
    model->start();
    // News counts as a read request, so the spacing applies to it: start() has just read, and the
    // next read comes at 2 s, not at 1.99.
    ProviderNews::post();
    processEvents();
    h.time.advance(1.99);
    EXPECT_EQ(code->reads, 1);
    h.time.advance(0.01);
    EXPECT_EQ(code->reads, 2) << "two seconds after the previous read";

    // After stop() a post no longer leads to a request, and no tick is left that could read in its
    // place.
    model->stop();
    ProviderNews::post();
    processEvents();
    h.time.advance(5);
    EXPECT_EQ(code->reads, 2) << "no news after stop";
}

TEST(PurrlotModelLoop, ASecondStartFirstStops)
{
    ModelHarness h;
    h.addProvider(QStringLiteral("claude-code"), {QStringLiteral("/w")});
    auto model = h.makeModel();
    model->start();
    model->start();
    // Two streams were made over time, but one activity is held and one timer is pending: the
    // first start's were given back before the second took its own.
    EXPECT_EQ(h.activity.held, 1);
    EXPECT_EQ(h.time.pending(), 1);
    EXPECT_EQ(h.streams.made, 2);
}
