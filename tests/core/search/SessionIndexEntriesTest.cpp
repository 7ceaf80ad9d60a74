#include "core/marks/Nicknames.h"
#include "core/search/SessionIndex.h"
#include "support/SessionBuilder.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>

using namespace purrlot;
using namespace Qt::StringLiterals;

namespace {

using S = std::optional<QString>;

const Date now{10'000'000};
const QString code = QStringLiteral("claude-code");
const QString chat = QStringLiteral("claude-chat");
const QString remote = QStringLiteral("claude-code-remote");

Session session(const QString& provider, const char* id, S title = std::nullopt)
{
    Session s = test::session(id, SessionStatus::idle, now - 7200, provider);
    s.title = std::move(title);
    s.titleIsDerived = !s.title;
    return s;
}

HistoricSession record(const QString& provider, const char* id, Date lastActive,
                       S title = std::nullopt)
{
    return HistoricSession::make(
        {.session = session(provider, id, std::move(title)), .lastActive = lastActive});
}

SearchSnapshot snapshot(std::map<QString, std::vector<HistoricSession>> histories,
                        QSet<QString> enabled = {QStringLiteral("claude-code"),
                                                 QStringLiteral("claude-chat"),
                                                 QStringLiteral("claude-code-remote")})
{
    SearchSnapshot out;
    for (auto& [provider, list] : histories)
        out.histories.insert(provider, std::move(list));
    out.enabled = std::move(enabled);
    out.takenAt = now;
    return out;
}

const SessionIndex::FolderTest noFolders = [](const QString&) { return false; };

QStringList ids(const std::vector<SearchEntry>& entries)
{
    QStringList out;
    for (const SearchEntry& e : entries)
        out << e.id;
    return out;
}

TrackedSession tile(Session s, TriageState state)
{
    return TrackedSession{.session = std::move(s), .state = state, .since = now - 30};
}

} // namespace

TEST(SessionIndexEntries, OneKeyFromTwoProvidersKeepsOneRow)
{
    // A source that reports another's key: the lower provider id wins a tie, a strictly later
    // record replaces the row whole.
    struct Case {
        const char* name;
        Date chatActive;
        Date codeActive;
        const char* title;
    } cases[] = {
        {"tie keeps the lower provider id", now - 100, now - 100, "from chat"},
        {"later record replaces it whole", now - 100, now - 50, "from code"},
        {"earlier record is ignored", now - 50, now - 100, "from chat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sources report the session under the Claude Code key.
        HistoricSession fromChat = record(code, "s1", c.chatActive, S("from chat"));
        fromChat.firstPrompt = QStringLiteral("chat prompt");
        HistoricSession fromCode = record(code, "s1", c.codeActive, S("from code"));
        const std::vector<SearchEntry> entries =
            SessionIndex::merge(snapshot({{chat, {fromChat}}, {code, {fromCode}}}), {}, noFolders);
        ASSERT_EQ(ids(entries), QStringList{QStringLiteral("claude-code:s1")});
        EXPECT_EQ(entries[0].realTitle(), S(QString::fromUtf8(c.title)));
        EXPECT_EQ(entries[0].firstPrompt().has_value(), QString::fromUtf8(c.title) == u"from chat");
    }
}

TEST(SessionIndexEntries, SourcesOffAndDemoBoard)
{
    HistoricSession summary = record(code, "t1", now - 10, S("Transcript"));
    summary.transcript = QStringLiteral("/h/.claude/projects/p/t1.jsonl");
    const HistoricSession chatRecord = record(chat, "c1", now - 20, S("Chat"));
    const HistoricSession codeRecord = record(code, "s1", now - 30, S("Code"));

    struct Case {
        const char* name;
        QSet<QString> enabled;
        bool demo;
        QStringList expected;
    } cases[] = {
        {"everything on",
         {code, chat},
         false,
         {"claude-chat:c1", "claude-code:s1", "claude-code:t1"}},
        {"Claude Code off: its history and the transcripts give nothing",
         {chat},
         false,
         {"claude-chat:c1"}},
        {"nothing on", {}, false, {}},
        {"demo board: the tiles only", {code, chat}, true, {"claude-code:d2", "claude-chat:d1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchSnapshot snap = snapshot({{chat, {chatRecord}}, {code, {codeRecord}}}, c.enabled);
        snap.demo = c.demo;
        Session d1 = session(chat, "d1", S("Demo one"));
        d1.workingDirectory = QStringLiteral("/demo/one");
        snap.board = {tile(session(code, "d2", S("Demo two")), TriageState::blocked),
                      tile(d1, TriageState::recent)};
        const std::vector<SearchEntry> entries =
            SessionIndex::merge(snap, {summary}, [](const QString&) { return true; });
        EXPECT_EQ(ids(entries), c.expected);
        if (c.demo) {
            for (const SearchEntry& e : entries) {
                EXPECT_FALSE(e.folderExists);
                EXPECT_TRUE(e.isRunning);
                EXPECT_TRUE(e.isOnBoard);
                EXPECT_EQ(e.lastActive, now - 30);
            }
            EXPECT_EQ(entries[0].mark, SearchMark::needsYou);
            EXPECT_EQ(entries[1].folder(), S("/demo/one"));
        }
    }
}

TEST(SessionIndexEntries, TranscriptFillsTheSourcesRecord)
{
    HistoricSession live = HistoricSession::make({
        .session = session(code, "s1"),
        .isRunning = true,
        .isArchived = true,
        .folder = QStringLiteral("/w/live"),
        .lastActive = now - 100,
        .claudeAppID = QStringLiteral("local_live"),
    });
    HistoricSession summary = HistoricSession::make({
        .session = session(code, "s1", S("AI title")),
        .titleIsReal = true,
        .isScheduled = true,
        .firstPrompt = QStringLiteral("first"),
        .lastPrompt = QStringLiteral("last"),
        .folder = QStringLiteral("/w/transcript"),
        .candidateFolders = {QStringLiteral("/w/transcript"), QStringLiteral("/w/other")},
        .entrypoint = QStringLiteral("claude-vscode"),
        .transcript = QStringLiteral("/h/t/s1.jsonl"),
        .transcriptModified = now - 60,
        .lastActive = now - 60,
        .claudeAppID = QStringLiteral("local_transcript"),
        .startedAt = now - 5000,
        .t3ThreadID = QStringLiteral("7e7e7e7e-0000-4000-8000-000000000001"),
    });
    summary.session.branch = QStringLiteral("feature");

    // A transcript with no record in any history: its own entry after every history row,
    // transcripts among themselves by key.
    const HistoricSession lonelyB = record(code, "zz-b", now - 5);
    const HistoricSession lonelyA = record(code, "zz-a", now - 6);
    const HistoricSession other = record(chat, "c1", now - 1);

    const std::vector<SearchEntry> entries = SessionIndex::merge(
        snapshot({{code, {live}}, {chat, {other}}}), {lonelyB, summary, lonelyA}, noFolders);
    ASSERT_EQ(ids(entries), (QStringList{"claude-chat:c1", "claude-code:s1", "claude-code:zz-a",
                                         "claude-code:zz-b"}));
    const SearchEntry& e = entries[1];
    EXPECT_TRUE(e.isRunning);
    EXPECT_TRUE(e.isArchived);
    EXPECT_EQ(e.folder(), S("/w/live"));
    EXPECT_EQ(e.firstPrompt(), S("first"));
    EXPECT_EQ(e.lastPrompt(), S("last"));
    EXPECT_EQ(e.entrypoint(), S("claude-vscode"));
    EXPECT_EQ(e.source, SearchSource::vsCode);
    EXPECT_EQ(e.transcript(), S("/h/t/s1.jsonl"));
    EXPECT_EQ(e.startedAt(), now - 5000);
    EXPECT_EQ(e.lastActive, now - 60);
    EXPECT_TRUE(e.isScheduled);
    EXPECT_EQ(e.claudeAppID(), S("local_live"));
    EXPECT_EQ(e.t3ThreadID(), S("7e7e7e7e-0000-4000-8000-000000000001"));
    // The branch and the real title both come from the transcript.
    EXPECT_EQ(e.branch(), S("feature"));
    EXPECT_EQ(e.realTitle(), S("AI title"));
    EXPECT_EQ(e.title, QStringLiteral("AI title"));
    EXPECT_FALSE(e.session->titleIsDerived);
}

TEST(SessionIndexEntries, CopiesThatTwoSourcesReportGoAndLendTheirTitles)
{
    const QString cowork = QStringLiteral("claude-cowork");
    Session hosting = session(code, "s1");
    hosting.hostSessionID = QStringLiteral("r1");
    Session partner = session(chat, "p1", S("Partner title"));
    partner.workSessionID = QStringLiteral("w1");
    const std::vector<SearchEntry> entries = SessionIndex::merge(
        snapshot(
            {{code,
              {HistoricSession::make({.session = hosting, .lastActive = now - 10}),
               record(code, "plain", now - 9)}},
             {remote,
              {record(remote, "r1", now - 5, S("Remote title")), record(remote, "r2", now)}},
             {chat, {record(chat, "before", now), HistoricSession::make({.session = partner})}},
             {cowork, {record(cowork, "w1", now - 3)}}},
            {code, chat, remote, cowork}),
        {}, noFolders);
    // The order of the rest is kept.
    ASSERT_EQ(ids(entries),
              (QStringList{"claude-chat:before", "claude-code:s1", "claude-code:plain",
                           "claude-code-remote:r2", "claude-cowork:w1"}));
    EXPECT_EQ(entries[1].realTitle(), S("Remote title"));
    EXPECT_EQ(entries[1].lastActive, now - 10);
    EXPECT_EQ(entries[4].realTitle(), S("Partner title"));
}

TEST(SessionIndexEntries, TilesMarksAndHiddenKeys)
{
    Session onBoard = session(chat, "b1", S("Old title"));
    Session tiled = onBoard;
    tiled.title = QStringLiteral("Tile title");
    tiled.workingDirectory = QStringLiteral("/w/tile");
    tiled.lastActivityAt = now - 20; // later than the record
    tiled.startedAt = now - 9000;

    SearchSnapshot snap = snapshot(
        {{chat,
          {HistoricSession::make({.session = onBoard, .lastActive = now - 500}),
           record(chat, "idle", now - 3600), record(chat, "quiet", now - 3601)}},
         {code,
          {record(code, "ended", now - 60),
           HistoricSession::make(
               {.session = session(code, "live"), .isRunning = true, .lastActive = now - 4000})}}});
    Session tiledAgain = tiled;
    tiledAgain.title = QStringLiteral("Second tile");
    // Of two tiles of one key, the first is the one used.
    snap.board = {tile(tiled, TriageState::done),
                  tile(session(code, "ghost"), TriageState::blocked),
                  tile(tiledAgain, TriageState::blocked)};
    snap.hidden.keys = {QStringLiteral("claude-chat:idle"), QStringLiteral("/w/tile")};

    const std::vector<SearchEntry> entries = SessionIndex::merge(snap, {}, noFolders);
    // The tile without a record gives no entry.
    ASSERT_EQ(ids(entries), (QStringList{"claude-chat:b1", "claude-chat:idle", "claude-chat:quiet",
                                         "claude-code:ended", "claude-code:live"}));
    const SearchEntry& b1 = entries[0];
    EXPECT_TRUE(b1.isOnBoard);
    EXPECT_TRUE(b1.isRunning);
    EXPECT_EQ(b1.mark, SearchMark::ready);
    EXPECT_EQ(b1.session->title, S("Tile title"));
    EXPECT_EQ(b1.lastActive, now - 20);
    EXPECT_TRUE(b1.isHidden); // by its project

    struct Expect {
        SearchMark mark;
        bool hidden;
    } expected[] = {{SearchMark::idle, true},    // 3600 s ago, another source
                    {SearchMark::quiet, false},  // 3601 s ago
                    {SearchMark::quiet, false},  // an ended Claude Code session, a minute ago
                    {SearchMark::quiet, false}}; // running, but over an hour ago
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(entries[i + 1].id.toStdString());
        EXPECT_FALSE(entries[i + 1].isOnBoard);
        EXPECT_EQ(entries[i + 1].mark, expected[i].mark);
        EXPECT_EQ(entries[i + 1].isHidden, expected[i].hidden);
    }
    EXPECT_TRUE(entries[4].isRunning);
}

TEST(SessionIndexEntries, NamesBranchesAndFolders)
{
    std::vector<HistoricSession> records;
    for (int i = 0; i < 40; ++i) {
        HistoricSession r =
            record(chat, qPrintable(QStringLiteral("n%1").arg(i, 2, 10, QChar(u'0'))), now - i,
                   std::nullopt);
        r.folder = QStringLiteral("/w/same");
        records.push_back(r);
    }
    records[0].session.branch = QStringLiteral(" HEAD\t");
    records[1].session.branch = QStringLiteral(" main ");
    records[3].session.workingDirectory = QStringLiteral("/w/named/project");
    SearchSnapshot snap = snapshot({{chat, records}});
    snap.nicknames.names.insert(QStringLiteral("/w/named/project"),
                                CustomName{QStringLiteral("Project"), QString()});
    snap.nicknames.names.insert(QStringLiteral("claude-chat:n00"),
                                CustomName{QStringLiteral("Mine"), QStringLiteral("sub")});
    snap.nicknames.names.insert(QStringLiteral("claude-chat:n01"),
                                CustomName{QStringLiteral("Solo"), QString()});

    int tests = 0;
    const std::vector<SearchEntry> entries = SessionIndex::merge(snap, {}, [&](const QString&) {
        ++tests;
        return true;
    });
    ASSERT_EQ(entries.size(), 40u);
    EXPECT_EQ(tests, 1); // one folder, tested once
    EXPECT_EQ(entries[0].ownName(), S("Mine · sub"));
    EXPECT_EQ(entries[0].title, QStringLiteral("Mine · sub"));
    EXPECT_EQ(entries[0].branch(), std::nullopt);
    EXPECT_EQ(entries[1].title, QStringLiteral("Solo"));
    EXPECT_EQ(entries[1].branch(), S(" main "));
    // A derived title, no name, no prompt: the folder's name shows; nothing in the title slot.
    EXPECT_EQ(entries[2].title, QStringLiteral("same"));
    EXPECT_FALSE(entries[2].haystack.has(SearchField::title));
    EXPECT_TRUE(entries[2].folderExists);
    // A name given to the session's project folder.
    EXPECT_EQ(entries[3].projectName(), S("Project"));
    EXPECT_EQ(entries[3].title, QStringLiteral("Project"));
    EXPECT_EQ(entries[2].projectName(), std::nullopt);
}

TEST(SessionIndexEntries, CacheReusesUnchangedEntriesOnly)
{
    SearchEntryCache cache;
    std::vector<HistoricSession> records = {record(chat, "a", now - 10, S("Alpha")),
                                            record(chat, "b", now - 20, S("Beta"))};
    const auto run = [&] {
        return SessionIndex::merge(snapshot({{chat, records}}), {}, noFolders, std::nullopt,
                                   &cache);
    };
    const std::vector<SearchEntry> first = run();
    EXPECT_EQ(cache.madeCount(), 2u);
    EXPECT_EQ(run(), first);
    EXPECT_EQ(cache.madeCount(), 2u);

    records[1].session.title = QStringLiteral("Beta two");
    const std::vector<SearchEntry> changed = run();
    EXPECT_EQ(cache.madeCount(), 3u);
    EXPECT_EQ(changed[1].title, QStringLiteral("Beta two"));
    EXPECT_EQ(changed, SessionIndex::merge(snapshot({{chat, records}}), {}, noFolders));

    records.pop_back();
    run();
    EXPECT_EQ(cache.size(), 1); // what is no longer listed is let go
}

// The cache keeps a record under the id it is given, and holds that id once, in the entry made,
// when the entry's id is that text; and the row it was made of once, in the entry, when the
// entry's session is the owned row's own. Wherever either is held, the record must be found
// under its id and its row compared, round after round: an equal row reuses it, a changed one
// has it made again.
TEST(SessionIndexEntries, CacheFindsARecordUnderItsIdAndComparesItsRowWhereverHeld)
{
    const struct {
        const char* name;
        QString entryID;
        bool owned;  // the row is given with its owner
        bool shares; // the entry's session is the row's own
    } cases[] = {
        {"the id it is kept under, the row in the entry", u"claude-chat:a"_s, true, true},
        {"another id, the row in the entry", u"other:b"_s, true, true},
        {"an owned row whose session the entry copies", u"claude-chat:a"_s, true, false},
        {"a row without its owner", u"claude-chat:a"_s, false, false},
        {"an empty id, a row without its owner", QString(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchEntryCache cache;
        std::uint64_t made = 0;
        const auto round = [&](const std::shared_ptr<const HistoricSession>& row) {
            const SearchEntryCache::Parts parts{.row = row.get(),
                                                .rowOwner = c.owned ? &row : nullptr};
            const auto make = [&](const SearchEntryCache::Parts& p) {
                return SearchEntry{
                    .id = c.entryID,
                    .session = c.shares ? SharedSession(*p.rowOwner)
                                        : SharedSession(p.row->session),
                    .title = u"made"_s};
            };
            cache.begin();
            // The row's own texts, as the index asks with them.
            const QString id = cache.idFor(row->session.providerID, row->session.id, &row->session);
            EXPECT_EQ(id, u"claude-chat:a"_s);
            EXPECT_EQ(cache.shared(id, parts, make)->id, c.entryID);
            // Asked for again under another id: a record of its own.
            EXPECT_EQ(cache.shared(u"claude-chat:z"_s, parts, make)->id, c.entryID);
            cache.end();
            EXPECT_EQ(cache.size(), 2);
            return cache.madeCount() - std::exchange(made, cache.madeCount());
        };
        auto row = std::make_shared<const HistoricSession>(record(chat, "a", now - 10, S("Alpha")));
        EXPECT_EQ(round(row), 2u);
        EXPECT_EQ(round(row), 0u);
        EXPECT_EQ(round(row), 0u);
        row = std::make_shared<const HistoricSession>(*row); // equal, held apart
        EXPECT_EQ(round(row), 0u);
        row = std::make_shared<const HistoricSession>(record(chat, "a", now - 10, S("Beta")));
        EXPECT_EQ(round(row), 2u);
        EXPECT_EQ(round(row), 0u);
    }
}

// Rounds asked for one at a time, without room reserved: the cache's table grows while a round
// holds where it found what it asked for so far, records a round did not ask for are let go and
// their room taken by new ones, and a record made again within a round replaces the one before.
// Every round must hand out, and keep, the entry of each id's latest parts.
TEST(SessionIndexEntries, CacheKeepsEveryRecordAsItsTableGrowsAndLetsGo)
{
    struct Asked {
        int id;
        const char* title = "T";
    };
    const auto range = [](int from, int to) {
        std::vector<Asked> out;
        for (int i = from; i < to; ++i)
            out.push_back({i});
        return out;
    };
    const auto joined = [](std::vector<Asked> a, const std::vector<Asked>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto backwards = [](std::vector<Asked> a) {
        std::reverse(a.begin(), a.end());
        return a;
    };
    const struct {
        const char* name;
        std::vector<Asked> asked;
        std::uint64_t made;
        qsizetype kept;
        bool ended = true;
    } rounds[] = {
        {"a few", range(0, 10), 10, 10},
        {"many more after them, then the first again",
         joined(joined(range(0, 10), range(10, 300)), range(0, 10)), 290, 300},
        {"the same again", joined(joined(range(0, 10), range(10, 300)), range(0, 10)), 0, 300},
        {"the same backwards, one changed twice",
         joined(backwards(range(0, 300)), {{7, "U"}, {7, "V"}}), 2, 300},
        {"most let go, new ones in their room", joined(range(250, 300), range(1000, 1400)), 400,
         450},
        {"those backwards", backwards(joined(range(250, 300), range(1000, 1400))), 0, 450},
        {"left unfinished", range(0, 5), 5, 455, false},
        {"after it", range(0, 20), 15, 20},
        {"none", {}, 0, 0},
        {"one again", range(1399, 1400), 1, 1},
    };
    SearchEntryCache cache;
    std::uint64_t made = 0;
    // The latest entry of each id, and the ids the round before asked for, in order: an id
    // asked for where the round before asked for it is the very string it was kept under.
    std::map<int, std::shared_ptr<const SearchEntry>> latest;
    std::vector<int> before;
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.name);
        std::vector<int> order;
        // Rows that live through the round only: the cache keeps copies of what it compares.
        std::deque<HistoricSession> rows;
        cache.begin();
        for (const Asked& asked : r.asked) {
            const QByteArray id = QByteArray::number(asked.id);
            const HistoricSession& row = rows.emplace_back(
                record(chat, id.constData(), now - 10, S(QString::fromLatin1(asked.title))));
            const SearchEntryCache::Parts parts{.row = &row};
            const auto make = [](const SearchEntryCache::Parts& p) {
                return SearchEntry{.id = p.row->session.key(),
                                   .session = SharedSession(p.row->session),
                                   .title = p.row->session.title.value_or(QString())};
            };
            const QString key = cache.idFor(chat, row.session.id);
            ASSERT_EQ(key, row.session.key());
            if (order.size() < before.size() && before[order.size()] == asked.id) {
                EXPECT_EQ(key.constData(), latest.at(asked.id)->id.constData()) << asked.id;
            }
            std::shared_ptr<const SearchEntry> entry = cache.shared(key, parts, make);
            ASSERT_EQ(entry->id, key);
            ASSERT_EQ(entry->title, QString::fromLatin1(asked.title)) << asked.id;
            latest[asked.id] = std::move(entry);
            order.push_back(asked.id);
        }
        before = std::move(order);
        if (r.ended)
            cache.end();
        EXPECT_EQ(cache.madeCount() - std::exchange(made, cache.madeCount()), r.made);
        EXPECT_EQ(cache.size(), r.kept);
    }
}

// The record the cache keeps of an entry holds its tile and the user's names apart: a tile or a
// name that comes, changes or goes must have the entry made again, round after round, as a merge
// without the cache makes it.
TEST(SessionIndexEntries, CachedMergesFollowTilesAndNames)
{
    const std::vector<HistoricSession> records = {record(chat, "a", now - 10, S("Alpha")),
                                                  record(chat, "b", now - 20, S("Beta"))};
    const CustomName mine{QStringLiteral("Mine"), QString()};
    const CustomName other{QStringLiteral("Other"), QStringLiteral("sub")};
    struct Round {
        const char* name;
        std::optional<TriageState> tileOfA; // none: no tile
        std::optional<CustomName> nameOfB;
    } rounds[] = {
        {"plain", std::nullopt, std::nullopt},
        {"a tile comes", TriageState::blocked, std::nullopt},
        {"the tile changes", TriageState::done, std::nullopt},
        {"a name comes", TriageState::done, mine},
        {"the name changes", TriageState::done, other},
        {"the tile goes", std::nullopt, other},
        {"the name goes", std::nullopt, std::nullopt},
    };
    SearchEntryCache cache;
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        SearchSnapshot snap = snapshot({{chat, records}});
        if (round.tileOfA)
            snap.board = {tile(session(chat, "a", S("Alpha")), *round.tileOfA)};
        if (round.nameOfB)
            snap.nicknames.names.insert(QStringLiteral("claude-chat:b"), *round.nameOfB);
        const std::vector<SearchEntry> fresh = SessionIndex::merge(snap, {}, noFolders);
        EXPECT_EQ(SessionIndex::merge(snap, {}, noFolders, std::nullopt, &cache), fresh);
        EXPECT_EQ(*SessionIndex::mergeShared(snap, {}, noFolders, cache), fresh);
        EXPECT_EQ(fresh.at(0).isOnBoard, round.tileOfA.has_value());
        EXPECT_EQ(fresh.at(1).ownName().has_value(), round.nameOfB.has_value());
    }
}

TEST(SessionIndexEntries, CachedMergesFollowTheCopiesTwoSourcesReport)
{
    // A merge with a cache gives what one without it gives, round after round, while the
    // sessions two sources report change, come and go.
    Session hosting = session(code, "s1");
    hosting.hostSessionID = QStringLiteral("r1");
    std::vector<HistoricSession> codeRecords = {
        HistoricSession::make({.session = hosting, .lastActive = now - 10}),
        record(code, "plain", now - 9)};
    std::vector<HistoricSession> remoteRecords = {record(remote, "r1", now - 5, S("Remote title")),
                                                  record(remote, "r2", now)};
    SearchEntryCache cache;
    const auto check = [&](const char* round) {
        SCOPED_TRACE(round);
        const SearchSnapshot snap = snapshot({{code, codeRecords}, {remote, remoteRecords}});
        const std::vector<SearchEntry> fresh = SessionIndex::merge(snap, {}, noFolders);
        EXPECT_EQ(SessionIndex::merge(snap, {}, noFolders, std::nullopt, &cache), fresh);
        EXPECT_EQ(*SessionIndex::mergeShared(snap, {}, noFolders, cache), fresh);
        return fresh;
    };
    EXPECT_EQ(check("first").at(0).realTitle(), S("Remote title"));
    EXPECT_EQ(check("unchanged").at(0).realTitle(), S("Remote title"));
    remoteRecords[0].session.title = QStringLiteral("Renamed remotely");
    EXPECT_EQ(check("the copy renamed").at(0).realTitle(), S("Renamed remotely"));
    codeRecords[0].session.hostSessionID.reset();
    EXPECT_EQ(ids(check("no longer hosted")),
              (QStringList{"claude-code:s1", "claude-code:plain", "claude-code-remote:r1",
                           "claude-code-remote:r2"}));
    remoteRecords.clear();
    EXPECT_EQ(check("no copies left").size(), 2u);
}

TEST(SessionIndexEntries, SharedMergeReusesEntriesAndAnUnchangedList)
{
    SearchEntryCache cache;
    std::vector<HistoricSession> records = {record(chat, "a", now - 10, S("Alpha")),
                                            record(chat, "b", now - 20, S("Beta")),
                                            record(chat, "c", now - 30, S("Gamma"))};
    const auto run = [&](std::shared_ptr<const SearchEntries> previous) {
        return SessionIndex::mergeShared(snapshot({{chat, records}}), {}, noFolders, cache,
                                         std::move(previous));
    };
    const std::shared_ptr<const SearchEntries> first = run(nullptr);
    EXPECT_EQ(*first, SessionIndex::merge(snapshot({{chat, records}}), {}, noFolders));

    // Nothing changed: the very list before.
    EXPECT_EQ(run(first), first);

    // One changed: a new list, the others' entries shared with the one before.
    records[1].session.title = QStringLiteral("Beta two");
    const std::shared_ptr<const SearchEntries> changed = run(first);
    ASSERT_NE(changed, first);
    EXPECT_EQ(*changed, SessionIndex::merge(snapshot({{chat, records}}), {}, noFolders));
    EXPECT_EQ(changed->shared()[0], first->shared()[0]);
    EXPECT_NE(changed->shared()[1], first->shared()[1]);
    EXPECT_EQ(changed->shared()[2], first->shared()[2]);
    EXPECT_EQ((*first)[1].title, QStringLiteral("Beta")); // a list once handed out stays

    // One gone: a new, shorter list.
    records.pop_back();
    const std::shared_ptr<const SearchEntries> shorter = run(changed);
    ASSERT_NE(shorter, changed);
    EXPECT_EQ(*shorter, SessionIndex::merge(snapshot({{chat, records}}), {}, noFolders));
}

TEST(SessionIndexEntries, AListOfMoreRecordsThanTheOneBeforeHoldsRoomForThemAlone)
{
    // As a read's lists do, each of more summaries than the one before.
    SearchEntryCache cache;
    std::vector<HistoricSession> records;
    std::shared_ptr<const SearchEntries> list;
    for (const std::size_t count : {3, 40, 100}) {
        while (records.size() < count) {
            const std::string id = "s" + std::to_string(records.size());
            records.push_back(record(chat, id.c_str(), now - double(records.size()), S("Title")));
        }
        list = SessionIndex::mergeShared(snapshot({{chat, records}}), {}, noFolders, cache,
                                         std::move(list));
        ASSERT_EQ(list->size(), count);
        EXPECT_EQ(list->room(), count);
    }
}

TEST(SessionIndexEntries, CacheFollowsListsThatMoveGrowAndShrink)
{
    // Each round's list, by id and title; the cache is looked up in the order of the round
    // before, so moves, insertions and removals must still find (or make) the right entry.
    struct Round {
        std::vector<std::pair<const char*, const char*>> records;
        std::uint64_t made; // entries made in this round
    };
    const Round rounds[] = {
        {{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}}, 4},
        {{{"d", "D"}, {"c", "C"}, {"b", "B"}, {"a", "A"}}, 0},             // reversed
        {{{"x", "X"}, {"d", "D"}, {"c", "C"}, {"b", "B"}, {"a", "A"}}, 1}, // one in front
        {{{"x", "X"}, {"c", "C"}, {"b", "B two"}, {"a", "A"}}, 1},         // one gone, one changed
        {{{"x", "X"}, {"c", "C"}, {"b", "B"}, {"a", "A"}}, 1},             // changed back
        {{}, 0},
        {{{"a", "A"}}, 1}, // let go when no round asked for it
    };
    SearchEntryCache cache;
    std::shared_ptr<const SearchEntries> previous;
    for (std::size_t i = 0; i < std::size(rounds); ++i) {
        std::vector<HistoricSession> records;
        for (const auto& [id, title] : rounds[i].records)
            records.push_back(record(chat, id, now - double(id[0]), S(QString::fromLatin1(title))));
        const std::uint64_t before = cache.madeCount();
        previous =
            SessionIndex::mergeShared(snapshot({{chat, records}}), {}, noFolders, cache, previous);
        EXPECT_EQ(*previous, SessionIndex::merge(snapshot({{chat, records}}), {}, noFolders))
            << "round " << i;
        EXPECT_EQ(cache.madeCount() - before, rounds[i].made) << "round " << i;
        EXPECT_EQ(cache.size(), qsizetype(records.size())) << "round " << i;
    }
}
