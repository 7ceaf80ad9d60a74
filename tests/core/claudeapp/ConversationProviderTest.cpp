/*
 * Checks how the app's stored conversations are split between a design and a chat provider, turned
 * into sessions and opened through links. The Harness gives both providers one cache, so a list
 * read for one also serves the other and a change is announced through one counter. Time comes
 * from a fake clock and re-reads wait in a fake queue until a test runs them. The closing test
 * skips the cache and compares conversations read from committed fixtures with a list of expected
 * values.
 */
#include "core/claudeapp/ConversationProvider.h"

#include "support/ClaudeAppFiles.h"
#include "support/FakeQueue.h"
#include "support/FakeServices.h"
#include "support/IsoDate.h"
#include "support/JsonLines.h"
#include "support/TempHome.h"
#include "support/V8Bytes.h"

#include <gtest/gtest.h>

using namespace purrlot;
using test::iso;
using Conversation = ConversationProvider::Conversation;
using Kind = ConversationProvider::Kind;
using test::v8;
using test::v8Array;
using test::v8Object;

namespace {

const Date noon = *ClaudeConversations::parseTimestamp(u"2025-03-01T12:00:00Z");

// Keeps the order of the sessions, so comparing the result checks their order as well as which
// ones are there.
QStringList ids(const std::vector<Session>& sessions)
{
    QStringList out;
    for (const Session& s : sessions)
        out << s.id;
    return out;
}

// A record of the app's conversation store.
V8Value record(const char* uuid, const char* name, Date settled, bool archived = false,
               const char* artifact = nullptr)
{
    // The only date a record carries is the settled one, so that date becomes its last activity.
    V8Value::Object fields{{"uuid", v8(uuid)},
                           {"current_leaf_message_uuid", v8("leaf")},
                           {"name", v8(name)},
                           {"last_settled_at", v8(iso(settled))},
                           {"is_archived", v8(archived)}};
    // A plain chat has no settings field at all, rather than an empty one.
    if (artifact)
        fields.push_back({"settings", v8Object({{"started_as_artifact_type_id", v8(artifact)}})});
    return V8Value::object(std::move(fields));
}

struct Harness {
    test::TempHome home;
    test::FakeTime time{noon};
    test::FakeQueue queue{time};
    int news = 0;
    Date cutoff = Date::distantPast();
    QStringList links;
    int reveals = 0;
    qint64 modified = 1'700'000'000;
    // Shared by both providers. It and they use the same root folder, and the cache's own callback
    // counts the news, so one changed list is one announcement however many providers show it.
    std::shared_ptr<ConversationProvider::Cache> cache;
    std::unique_ptr<ConversationProvider> design;
    std::unique_ptr<ConversationProvider> chat;

    Harness()
    {
        ConversationProvider::Cache::Options cacheOptions;
        cacheOptions.clock = &time;
        cacheOptions.queue = &queue;
        cacheOptions.announce = [this] { ++news; };
        cache = ConversationProvider::makeCache(test::claudeAppRoot(home), cacheOptions);
        design = std::make_unique<ConversationProvider>(Kind::design, test::claudeAppRoot(home),
                                                        options(), cache);
        chat = std::make_unique<ConversationProvider>(Kind::chat, test::claudeAppRoot(home),
                                                      options(), cache);
    }

    // Builds a fresh set of callbacks bound to this Harness, so a provider made with them must not
    // outlive it. The link callback always answers false, which sends each focus() on to the
    // reveal callback as well.
    ConversationProvider::Options options()
    {
        ConversationProvider::Options o;
        o.cutoff = [this] { return cutoff; };
        o.now = [this] { return time.now(); };
        o.askClaude = [this](const QString& link) {
            links << link;
            return false;
        };
        o.reveal = [this](const Session&) {
            ++reveals;
            return QString();
        };
        return o;
    }

    void write(const std::vector<V8Value>& records)
    {
        test::writeClaudeBlob(home, QStringLiteral("list"),
                              test::v8Document(v8Object({{"store", v8("conversations_v2")},
                                                         {"records", V8Value::array(records)}})),
                              ++modified);
    }
};

} // namespace

TEST(ConversationProvider, SplitsDesignFromChatsAndKeepsArchivedOnesForSearch)
{
    // Only the first artifact type id makes a conversation a design. A conversation started as
    // another type of artifact counts as a chat, which is why artifact-1 is expected there.
    Harness h;
    h.write({
        record("chat-1", "A chat", noon - 10),
        record("chat-archived", "Archived chat", noon - 20, true),
        record("design-1", "A design", noon - 30, false, "bcd2878f-a88d-4094-a616-8e39d8a5fd8a"),
        record("artifact-1", "Other artifact", noon - 40, false, "some-other-type"),
    });
    EXPECT_EQ(h.design->id(), QStringLiteral("claude-design"));
    EXPECT_EQ(h.design->name(), QStringLiteral("Claude Design"));
    EXPECT_EQ(h.chat->id(), QStringLiteral("claude-chat"));
    EXPECT_EQ(h.chat->name(), QStringLiteral("Claude chats"));
    EXPECT_TRUE(h.chat->history().empty()); // nothing read yet, and no read started
    EXPECT_EQ(h.queue.size(), 0);

    const ProviderSnapshot designs = h.design->read();
    EXPECT_TRUE(designs.degraded);
    EXPECT_EQ(ids(designs.sessions), QStringList{"design-1"});
    // The second provider finds the list already read, and only schedules a re-read.
    EXPECT_EQ(ids(h.chat->read().sessions), (QStringList{"chat-1", "artifact-1"}));
    EXPECT_EQ(h.queue.size(), 1);

    // History holds the chat provider's own kind only, so the design is missing, while the
    // archived chat that the board left out sits in its place between the other two.
    const std::vector<HistoricSession> history = h.chat->history();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[1].session.id, QStringLiteral("chat-archived"));
    EXPECT_TRUE(history[1].isArchived);
    EXPECT_FALSE(history[0].isArchived);
    EXPECT_TRUE(history[0].titleIsReal);
    EXPECT_FALSE(history[0].isRunning);
    EXPECT_EQ(history[0].lastActive, noon - 10);
}

TEST(ConversationProvider, SessionOfAConversation)
{
    Harness h;
    // The update at noon - 5 is later than the settling at noon - 60, which alone would mean a
    // turn in progress. The need for input wins, so the status is waiting and not busy.
    const Conversation waiting{.id = "c1",
                               .name = "Needs me",
                               .updatedAt = noon - 5,
                               .settledAt = noon - 60,
                               .readAt = noon - 90,
                               .workspaceSessionID = "cse_9",
                               .sessionID = "session_9",
                               .needsInput = true,
                               .needsInputKind = "permission"};
    Session expected;
    expected.providerID = QStringLiteral("claude-chat");
    expected.id = QStringLiteral("c1");
    expected.title = QStringLiteral("Needs me");
    expected.host = SessionHost::desktop;
    expected.status = SessionStatus::waiting;
    expected.waitingFor = QStringLiteral("permission");
    // The latest activity, noon - 5, fills the start, the status time and the last activity alike;
    // the older settled and read times do not.
    expected.startedAt = noon - 5;
    expected.statusUpdatedAt = noon - 5;
    // The two ids cross over by name: sessionID becomes the host session and workspaceSessionID
    // the work session.
    expected.hostSessionID = QStringLiteral("session_9");
    expected.workSessionID = QStringLiteral("cse_9");
    expected.readAt = noon - 90;
    expected.titleIsDerived = true;
    expected.lastActivityAt = noon - 5;
    EXPECT_EQ(h.chat->session(waiting, noon), expected);

    // A turn in progress is busy until it grows old, without reading again.
    Conversation turn{.id = "c2", .updatedAt = noon, .settledAt = noon - 10};
    EXPECT_EQ(h.chat->session(turn, noon + 60)->status, SessionStatus::busy);
    EXPECT_EQ(h.chat->session(turn, noon + 1800)->status, SessionStatus::idle);

    // A read time is not activity. A conversation with no other date gives no session at all, and
    // sessions() below drops it too.
    EXPECT_EQ(h.chat->session(Conversation{.id = "c3", .readAt = noon}, noon), std::nullopt);

    // The cut-off: a conversation active exactly then is off the board, a second later on.
    const Conversation atCutoff{.id = "at", .settledAt = noon - 86400};
    const Conversation after{.id = "after", .settledAt = noon - 86399};
    const Conversation undated{.id = "undated", .readAt = noon};
    EXPECT_EQ(ids(h.chat->sessions(noon - 86400, {atCutoff, after, undated}, noon)),
              QStringList{"after"});
}

TEST(ConversationProvider, OpensTheConversationWhereItLives)
{
    // The prefix of the host session id picks the route: cshk_ and session_ go to code, cse_ goes
    // to cowork, each with the host id in the link. For local_, or without a host id, the link
    // goes to the chat and carries the conversation's own id.
    struct Row {
        std::optional<QString> host;
        const char* link;
    } rows[] = {
        {QStringLiteral("cshk_abc"), "claude://claude.ai/code/cshk_abc"},
        {QStringLiteral("session_01"), "claude://claude.ai/code/session_01"},
        {QStringLiteral("cse_7"), "claude://claude.ai/cowork/cse_7"},
        {QStringLiteral("local_5"), "claude://claude.ai/chat/conv%2F1"},
        {std::nullopt, "claude://claude.ai/chat/conv%2F1"},
    };
    Harness h;
    for (const Row& row : rows) {
        Session s;
        // The slash shows that the id is percent-encoded in the chat links, where it must appear
        // as %2F.
        s.id = QStringLiteral("conv/1");
        s.hostSessionID = row.host;
        h.chat->focus(s);
        // Links pile up over the rows, so only the last one belongs to this row.
        EXPECT_EQ(h.links.last(), QString::fromUtf8(row.link));
    }
    // The app took none of them: each fell back to the general route.
    EXPECT_EQ(h.reveals, 5);
}

TEST(ConversationProvider, KeepsTheLastListWhileTheAppShowsNone)
{
    Harness h;
    h.write({record("chat-1", "A chat", noon - 10)});
    ASSERT_EQ(h.chat->read().sessions.size(), 1u);
    h.write({});
    // An hour is far beyond the ninety seconds after which the code session provider accepts an
    // empty list. Here the age of the last list makes no difference.
    h.time.jump(3600);
    h.chat->read();
    h.queue.runNext();
    // Besides checking the old list, this read schedules the re-read that is run after the rename
    // below. Without it the queue would have nothing to run.
    EXPECT_EQ(h.chat->read().sessions.size(), 1u);
    EXPECT_EQ(h.news, 0);

    // Only the title differs from the first list, and that is enough to count as news.
    h.write({record("chat-1", "Renamed", noon - 10)});
    h.queue.runNext();
    EXPECT_EQ(h.news, 1);
    EXPECT_EQ(h.chat->read().sessions.at(0).title, QStringLiteral("Renamed"));
}

TEST(ConversationProvider, AProviderOfAnotherFolderReadsForItself)
{
    Harness h;
    h.write({record("chat-1", "A chat", noon - 10)});
    test::TempHome elsewhere;
    // No cache is passed, so this provider does not use the one in the Harness. Its empty folder
    // gives no sessions, and the Harness's chat provider still finds its own conversation
    // afterwards. Being declared after h, it is destroyed before the members its callbacks use.
    ConversationProvider own(Kind::chat, test::claudeAppRoot(elsewhere), h.options());
    EXPECT_TRUE(own.read().sessions.empty());
    EXPECT_EQ(h.chat->read().sessions.size(), 1u);
}

namespace {

// PURRLOT_FIXTURES has to be defined as a string literal by the build, since it is joined to the
// folder name at compile time.
const QString fixtures = QStringLiteral(PURRLOT_FIXTURES "/claudeapp");

QString statusName(SessionStatus status)
{
    return toString(status);
}

} // namespace

// The committed fixtures hold what their script wrote: every conversation with its kind, its
// archived mark, its state and its activity, the damaged list read from its strings alone.
TEST(ConversationProvider, FixturesReadIntoTheConversationsTheirScriptWrote)
{
    const QString root = fixtures + QStringLiteral("/Claude/IndexedDB");
    const std::vector<Conversation> all = ClaudeConversations::read(root);
    const std::vector<QJsonObject> expected =
        test::jsonLines(fixtures + QStringLiteral("/expected/conversations.jsonl"));
    ASSERT_FALSE(expected.empty());
    // With equal sizes and each expected id looked up below, an extra conversation cannot go
    // unnoticed as long as the expected ids are distinct.
    ASSERT_EQ(all.size(), expected.size());

    // Empty options are enough, because only sessions() is called and it takes the cut-off and the
    // time as arguments.
    ConversationProvider design(Kind::design, root, {});
    ConversationProvider chat(Kind::chat, root, {});
    // The status depends on the time asked about, so the same moment goes to sessions() here and
    // to status() below.
    const Date later = noon + 365 * 86400.0;
    std::vector<Session> board = design.sessions(Date::distantPast(), all, later);
    const std::vector<Session> chats = chat.sessions(Date::distantPast(), all, later);
    // Each provider shows only its own kind, so the two boards are joined to let one search cover
    // both.
    board.insert(board.end(), chats.begin(), chats.end());

    for (const QJsonObject& want : expected) {
        const QString id = want.value("id").toString();
        SCOPED_TRACE(id.toStdString());
        const auto found =
            std::find_if(all.begin(), all.end(), [&](const Conversation& c) { return c.id == id; });
        // Must stop the test here, as the checks below dereference the iterator.
        ASSERT_NE(found, all.end());
        EXPECT_EQ(found->name, want.value("name").toString());
        EXPECT_EQ(found->isDesign(), want.value("kind").toString() == u"design");
        EXPECT_EQ(found->isArchived, want.value("archived").toBool());
        EXPECT_EQ(statusName(found->status(later)), want.value("status").toString());
        EXPECT_EQ(found->since(),
                  ClaudeConversations::parseTimestamp(want.value("since").toString()));
        // A key missing from the expected line means no value, which is not the same as an empty
        // string.
        EXPECT_EQ(found->sessionID, want.contains("hostSessionID")
                                        ? std::optional(want.value("hostSessionID").toString())
                                        : std::nullopt);

        // Archived ones only in history; the rest on the board of their own kind.
        const auto onBoard =
            std::find_if(board.begin(), board.end(), [&](const Session& s) { return s.id == id; });
        // Holds in both directions: an archived conversation must be absent and any other present.
        // A fixture with no activity date would fail here unless archived, since sessions() leaves
        // undated ones out.
        EXPECT_EQ(onBoard == board.end(), want.value("archived").toBool());
        if (onBoard != board.end()) {
            EXPECT_EQ(onBoard->providerID,
                      QStringLiteral("claude-") + want.value("kind").toString());
            EXPECT_EQ(onBoard->waitingFor, want.contains("waitingFor")
                                               ? std::optional(want.value("waitingFor").toString())
                                               : std::nullopt);
        }
    }

    // The cut-off at its boundary: active exactly then is out, a second later is in.
    const auto at = std::find_if(all.begin(), all.end(), [](const Conversation& c) {
        return c.name == QStringLiteral("At the cut-off");
    });
    ASSERT_NE(at, all.end());
    QStringList titles;
    for (const Session& s : chat.sessions(*at->since(), all, later))
        titles << *s.title;
    EXPECT_FALSE(titles.contains(QStringLiteral("At the cut-off")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Just inside the cut-off")));
}
