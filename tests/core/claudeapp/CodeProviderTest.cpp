/*
 * Checks how the app's list of remote sessions becomes board and history entries, first through
 * the static conversion alone, then through a provider reading a temporary app folder. The Harness
 * owns a fake clock and queue, so a scheduled re-read happens when a test runs the queue, and its
 * counters record what the provider reports back. The usual round is to write a list, move the
 * clock, call read() to schedule, run the queue, and read again for the result. The last test
 * keeps the list in the app's LevelDB instead of a blob.
 */
#include "core/claudeapp/CodeProvider.h"

#include "core/claudeapp/ClaudeConversations.h"
#include "support/ClaudeAppFiles.h"
#include "support/FakeQueue.h"
#include "support/FakeServices.h"
#include "support/IsoDate.h"
#include "support/LevelDBFolder.h"
#include "support/TempHome.h"
#include "support/V8Bytes.h"

#include <gtest/gtest.h>

using namespace purrlot;
using test::iso;
using RemoteSession = CodeProvider::RemoteSession;
using test::v8;
using test::v8Array;
using test::v8Object;

namespace {

// The literal is a valid timestamp, so the optional is dereferenced without a check. Other dates
// are offsets from it in seconds: noon + 5 is 12:00:05.
const Date noon = *ClaudeConversations::parseTimestamp(u"2025-03-01T12:00:00Z");

// A provider over a temporary Claude app folder, its re-reads on a fake queue.
struct Harness {
    // Members are built top down and destroyed bottom up. The queue needs the clock, and the
    // provider comes last so that it goes first, while everything its callbacks touch is still
    // alive.
    test::TempHome home;
    test::FakeTime time{noon};
    test::FakeQueue queue{time};
    int news = 0;
    Date cutoff = Date::distantPast();
    QStringList links;
    bool appTakesLinks = true;
    int reveals = 0;
    // Raised by one at each write(), so a rewritten list never carries the same value as the one
    // before it.
    qint64 modified = 1'700'000'000;
    std::unique_ptr<CodeProvider> provider;

    Harness()
    {
        CodeProvider::Options options;
        // The callbacks capture this, so they see later changes to cutoff and appTakesLinks, and a
        // Harness has to stay where it was built.
        options.cutoff = [this] { return cutoff; };
        options.askClaude = [this](const QString& link) {
            links << link;
            return appTakesLinks;
        };
        options.reveal = [this](const Session&) {
            ++reveals;
            return QString();
        };
        CodeProvider::Cache::Options cache;
        cache.clock = &time;
        cache.queue = &queue;
        cache.announce = [this] { ++news; };
        provider = std::make_unique<CodeProvider>(test::claudeAppRoot(home), options, cache);
    }

    // The app's list: each session as "type" "session", then its fields.
    void write(const std::vector<V8Value>& sessions)
    {
        test::writeClaudeBlob(home, QStringLiteral("list"),
                              test::v8Document(v8Object({
                                  {"store", v8("cowork-remote-sessions")},
                                  {"list", V8Value::array(sessions)},
                              })),
                              ++modified);
    }
};

V8Value remote(const char* id, const char* bucket, Date updated)
{
    // The worker status is fixed at running; a test that needs another one builds the whole object
    // by hand.
    return v8Object({{"type", v8("session")},
                     {"id", v8(id)},
                     {"title", v8(QStringLiteral("Title of ") + QString::fromUtf8(id))},
                     {"updated_at", v8(iso(updated))},
                     {"status_bucket", v8(bucket)},
                     {"worker_status", v8("running")}});
}

} // namespace

TEST(CodeProvider, SessionsOfTheBoard)
{
    // The cut-off is exclusive: activity at noon itself is off the board, noon + 1 is on it.
    const RemoteSession atCutoff{.id = "session_a", .updatedAt = noon};
    const RemoteSession aSecondLater{.id = "session_b", .updatedAt = noon + 1};
    const RemoteSession createdOnly{.id = "session_c", .createdAt = noon + 5};
    const RemoteSession undated{.id = "session_d"};
    const RemoteSession read{.id = "session_e",
                             .title = "Read",
                             .createdAt = noon - 100,
                             .updatedAt = noon + 9,
                             .bucket = "working",
                             .branch = "main"};
    RemoteSession unread = read;
    unread.id = "session_f";
    unread.unread = true;

    const std::vector<Session> board =
        CodeProvider::sessions(noon, {atCutoff, aSecondLater, createdOnly, undated, read, unread});
    // Sessions b, c, e and f are left, in the order given and not newest first: b at noon + 1
    // stays ahead of e at noon + 9.
    ASSERT_EQ(board.size(), 4u);
    EXPECT_EQ(board[0].id, QStringLiteral("session_b"));

    // Without an update time the creation date stands in for the start, the status and the last
    // activity, and it is what passes the cut-off. It does not stand in for the read time.
    const Session& c = board[1];
    EXPECT_EQ(c.startedAt, noon + 5);
    EXPECT_EQ(c.statusUpdatedAt, noon + 5);
    EXPECT_EQ(c.lastActivityAt, noon + 5);
    EXPECT_EQ(c.readAt, std::nullopt);

    Session expected;
    expected.providerID = QStringLiteral("claude-code-remote");
    expected.id = QStringLiteral("session_e");
    expected.title = QStringLiteral("Read");
    expected.host = SessionHost::desktop;
    expected.status = SessionStatus::busy;
    expected.startedAt = noon - 100;
    expected.statusUpdatedAt = noon + 9;
    // A session not marked unread counts as read up to its last update. The copy marked unread
    // gets no read time, which is how the two differ on the board.
    expected.readAt = noon + 9;
    expected.titleIsDerived = true;
    expected.branch = QStringLiteral("main");
    expected.lastActivityAt = noon + 9;
    EXPECT_EQ(board[2], expected);
    EXPECT_EQ(board[3].readAt, std::nullopt);

    // With the window set to everything every dated session shows.
    EXPECT_EQ(CodeProvider::sessions(Date::distantPast(), {atCutoff, undated}).size(), 1u);
}

TEST(CodeProvider, ReadsInTheBackgroundAndTellsOnlyOfChanges)
{
    Harness h;
    h.write({remote("session_1", "working", noon), remote("session_2", "idle", noon)});
    // History before any read is empty and starts nothing.
    EXPECT_TRUE(h.provider->history().empty());
    EXPECT_EQ(h.queue.size(), 0);

    // The first read reads at once and tells no one.
    ProviderSnapshot snapshot = h.provider->read();
    // The snapshot is marked degraded even though the read found both sessions.
    EXPECT_TRUE(snapshot.degraded);
    ASSERT_EQ(snapshot.sessions.size(), 2u);
    EXPECT_EQ(h.news, 0);

    // Two reads within 5 s schedule one re-read, 5 s after the last one ended.
    h.time.jump(1);
    h.provider->read();
    h.provider->read();
    EXPECT_EQ(h.queue.size(), 1);
    EXPECT_EQ(h.queue.nextDue(), (noon + 5).seconds);

    // The same sessions again: no news.
    h.queue.runNext();
    EXPECT_EQ(h.news, 0);

    // One worker status changed: news.
    h.write({remote("session_1", "working", noon), v8Object({{"type", v8("session")},
                                                             {"id", v8("session_2")},
                                                             {"title", v8("Title of session_2")},
                                                             {"updated_at", v8(iso(noon))},
                                                             {"status_bucket", v8("idle")},
                                                             {"worker_status", v8("stopped")}})});
    // Running the queue used up the scheduled re-read, so another read() has to schedule the one
    // that picks up the new list.
    h.provider->read();
    h.queue.runNext();
    EXPECT_EQ(h.news, 1);

    const std::vector<HistoricSession> history = h.provider->history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_TRUE(history[0].isRunning);
    EXPECT_FALSE(history[1].isRunning);
    EXPECT_TRUE(history[0].titleIsReal);
    EXPECT_FALSE(history[0].isArchived);
    EXPECT_EQ(history[0].lastActive, noon);
    // Asking for history schedules nothing even once a list has been read; only read() does.
    EXPECT_EQ(h.queue.size(), 0);
}

TEST(CodeProvider, AnEmptyListIsBelievedOnlyAfterNinetySeconds)
{
    Harness h;
    h.write({remote("session_1", "working", noon)});
    ASSERT_EQ(h.provider->read().sessions.size(), 1u);
    h.write({});

    h.time.jump(60);
    // This read answers from the list already held and schedules the re-read that then meets the
    // empty list.
    EXPECT_EQ(h.provider->read().sessions.size(), 1u);
    h.queue.runNext();
    EXPECT_EQ(h.provider->read().sessions.size(), 1u); // 60 s: still the last list
    EXPECT_EQ(h.news, 0);

    // 60 + 31 = 91 s have now passed since the session was last seen in the list, but only 31 s
    // since the list was first found empty. The ninety seconds therefore count from the last list
    // with sessions. The re-read run here was scheduled by the read() just above.
    h.time.jump(31);
    h.queue.runNext();
    EXPECT_TRUE(h.provider->read().sessions.empty());
    EXPECT_EQ(h.news, 1);
}

TEST(CodeProvider, OpensTheSessionInTheApp)
{
    Harness h;
    Session s;
    s.providerID = QStringLiteral("claude-code-remote");
    // The slash and question mark would otherwise end the path segment or start a query, so they
    // must reach the link as %2F and %3F.
    s.id = QStringLiteral("session_01/x?");
    h.provider->focus(s);
    EXPECT_EQ(h.links, QStringList{QStringLiteral("claude://claude.ai/code/session_01%2Fx%3F")});
    EXPECT_EQ(h.reveals, 0);

    // A link the app refuses makes focus() fall back to the reveal callback; a link it takes must
    // not, as the zero above shows.
    h.appTakesLinks = false;
    h.provider->focus(s);
    EXPECT_EQ(h.reveals, 1);

    const QStringList watched = h.provider->watchPaths();
    ASSERT_EQ(watched.size(), 2);
    EXPECT_TRUE(watched[0].endsWith(QStringLiteral(".indexeddb.blob")));
    EXPECT_TRUE(watched[1].endsWith(QStringLiteral(".indexeddb.leveldb")));
}

TEST(CodeProvider, TheBoardAndHistoryShowWhatTheAppsDatabaseHoldsNow)
{
    Harness h;
    test::LevelDBFolder db(test::claudeAppLevelDB(h.home));
    // Lists session_1 up to session_count, so list(4) is list(5) without session_5.
    const auto list = [](int count) {
        V8Value::Array sessions;
        for (int i = 1; i <= count; ++i)
            sessions.push_back(
                remote(("session_" + QByteArray::number(i)).constData(), "working", noon));
        return test::claudeStoredValue(test::v8Document(v8Object({
            {"store", v8("cowork-remote-sessions")},
            {"list", V8Value::array(sessions)},
        })));
    };
    // The jump of 100 s also exceeds the ninety seconds an empty list needs, so one round is
    // enough for a removed key to empty the board. Board and history are compared on each call,
    // which catches one of them serving an older list.
    const auto ids = [&] {
        // Each read from the files again, past the five seconds between re-reads.
        h.time.jump(100);
        h.provider->read();
        while (h.queue.size() > 0)
            h.queue.runNext();
        QStringList board, history;
        for (const Session& s : h.provider->read().sessions)
            board << s.id;
        for (const HistoricSession& s : h.provider->history())
            history << s.session.id;
        // Sorted because only membership matters here. Text order equals number order, as the ids
        // end in single digits.
        board.sort();
        history.sort();
        EXPECT_EQ(board, history);
        return board;
    };
    const QStringList four = {"session_1", "session_2", "session_3", "session_4"};

    db.put("hosted", list(5));
    EXPECT_EQ(ids().size(), 5);
    // A newer put of the key without one session: that session is gone, though the log
    // still holds the older list.
    db.put("hosted", list(4));
    EXPECT_EQ(ids(), four);
    db.compact();
    EXPECT_EQ(ids(), four);
    // No read happens between this put and the one of four, so the provider never gets to see five
    // sessions on the way.
    db.put("hosted", list(5));
    db.compact();
    db.put("hosted", list(4)); // the older list in a table, the newer in the log
    EXPECT_EQ(ids(), four);

    // A deleted key takes its sessions away (once an empty list is believed).
    db.remove("hosted");
    EXPECT_EQ(ids(), QStringList());
}
