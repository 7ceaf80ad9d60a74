#include "core/search/SessionIndex.h"

#include "core/base/PurrlotLog.h"
#include "core/claudecode/ClaudeCodeHistory.h"
#include "core/claudecode/T3ThreadStore.h"
#include "core/marks/HostIDStore.h"
#include "support/FakeMemoryPressure.h"
#include "support/IsoDate.h"
#include "support/SessionBuilder.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace purrlot;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString code = QStringLiteral("claude-code");
const Date start{800'000'000};

// A clock that moves on by a fixed step each time it is read, from any thread: a read of many
// transcripts then sees time pass without the test sleeping.
class SteppingClock final : public Clock {
public:
    explicit SteppingClock(double step = 0) : m_step(step) {}
    Date now() const override
    {
        const std::lock_guard guard(m_lock);
        const Date out = m_now;
        m_now = m_now + m_step;
        return out;
    }
    void set(Date to, double step)
    {
        const std::lock_guard guard(m_lock);
        m_now = to;
        m_step = step;
    }
    // Time spent without looking at the clock.
    void advance(double seconds)
    {
        const std::lock_guard guard(m_lock);
        m_now = m_now + seconds;
    }

private:
    mutable std::mutex m_lock;
    mutable Date m_now = start;
    double m_step;
};

// Every update the index published, in order, and a wait for the one a test expects.
class Updates {
public:
    SearchIndexPublish publish()
    {
        return [this](const SearchIndexUpdate& update) {
            {
                const std::lock_guard guard(m_lock);
                m_all.push_back(update);
            }
            m_changed.notify_all();
        };
    }
    // Waits until `count` updates arrived (at most a few seconds); gives them all.
    std::vector<SearchIndexUpdate> waitFor(std::size_t count)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_all.size() >= count; });
        return m_all;
    }
    // Waits for the update that ends a read.
    std::vector<SearchIndexUpdate> waitForDone()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(10),
                           [&] { return !m_all.empty() && !m_all.back().isReading; });
        return m_all;
    }
    std::vector<SearchIndexUpdate> all()
    {
        const std::lock_guard guard(m_lock);
        return m_all;
    }
    void clear()
    {
        const std::lock_guard guard(m_lock);
        m_all.clear();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<SearchIndexUpdate> m_all;
};

QString uuid(int i)
{
    return QStringLiteral("0a1b2c3d-0000-4000-8000-%1").arg(i, 12, 10, QChar(u'0'));
}

QByteArray transcript(int i, const QString& folder = QStringLiteral("/home/u/app"))
{
    return QStringLiteral(
               R"({"type":"user","timestamp":"2025-10-09T08:00:00Z","cwd":"%2","message":{"role":"user","content":"Fix issue %1"}})"
               "\n"
               R"({"type":"assistant","timestamp":"2025-10-09T08:01:00Z","message":{"content":"ok"}})"
               "\n")
        .arg(i)
        .arg(folder)
        .toUtf8();
}

class SessionIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PurrlotLog::testing::setFolder(home.path());
        home.write(QStringLiteral("purrlot.debug"), "");
    }
    void TearDown() override
    {
        index.reset();
        PurrlotLog::testing::setFolder(QString());
    }

    void writeTranscripts(int count, int from = 0)
    {
        const QString folder = home.path() + QStringLiteral("/.claude/projects/-home-u-app");
        QDir().mkpath(folder);
        for (int i = from; i < from + count; ++i) {
            QFile file(folder + u'/' + uuid(i) + QStringLiteral(".jsonl"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(transcript(i));
        }
    }

    void makeIndex(SessionIndex::FolderTest folderExists = [](const QString&) { return false; })
    {
        auto pressure = std::make_unique<test::FakeMemoryPressure>();
        shortage = pressure->state();
        history = std::make_shared<ClaudeCodeHistory>(home.path());
        SessionIndex::Collaborators c;
        c.history = history;
        c.clock = &clock;
        c.folderExists = std::move(folderExists);
        c.memoryPressure = std::move(pressure);
        index = std::make_unique<SessionIndex>(home.paths(), std::move(c));
    }

    SearchSnapshot snapshot(QSet<QString> enabled = {QStringLiteral("claude-code")},
                            bool demo = false) const
    {
        SearchSnapshot s;
        s.enabled = std::move(enabled);
        s.demo = demo;
        s.takenAt = start;
        return s;
    }

    // Waits until every task queued so far has run: a refresh publishes after them.
    void settle()
    {
        Updates barrier;
        index->refresh(snapshot(), barrier.publish());
        barrier.waitFor(1);
    }

    QStringList log() const
    {
        QString text = QString::fromUtf8(home.read(home.path() + QStringLiteral("/purrlot.log")));
        QStringList lines;
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
            lines << line.section(QStringLiteral("  "), 1);
        return lines;
    }

    qint64 headReads() const { return history->stats().headReads; }

    test::TempHome home;
    SteppingClock clock;
    std::shared_ptr<ClaudeCodeHistory> history;
    std::shared_ptr<test::FakeMemoryPressure::State> shortage;
    std::unique_ptr<SessionIndex> index;
};

} // namespace

TEST_F(SessionIndexTest, FirstOpeningReadsThenReopeningWaitsTenSeconds)
{
    writeTranscripts(3);
    makeIndex();
    Updates first;
    index->open(snapshot(), start, first.publish());
    std::vector<SearchIndexUpdate> updates = first.waitForDone();
    ASSERT_GE(updates.size(), 2u);
    EXPECT_TRUE(updates.front().isReading);
    EXPECT_TRUE(updates.front().entries->empty()); // nothing read yet
    EXPECT_EQ(updates.back().entries->size(), 3u);
    for (std::size_t i = 0; i + 1 < updates.size(); ++i)
        EXPECT_TRUE(updates[i].isReading);
    ASSERT_FALSE(log().isEmpty());
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^search index: 3 transcripts, \\d+\\.\\d MB read, \\d+ ms$"))
                    .match(log().back())
                    .hasMatch())
        << log().back().toStdString();
    index->close();

    // The read began at `start`: within ten seconds nothing is read, from ten seconds on it is.
    struct Case {
        double after;
        bool reads;
    } cases[] = {{3, false}, {9.999, false}, {10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        const Date opening = start + c.after;
        clock.set(opening, 0);
        const qint64 readsBefore = headReads();
        Updates again;
        index->open(snapshot(), opening, again.publish());
        updates = again.waitForDone();
        settle();
        updates = again.all();
        ASSERT_FALSE(updates.empty());
        EXPECT_EQ(updates.front().isReading, c.reads);
        EXPECT_EQ(updates.front().entries->size(), 3u); // kept from the earlier read
        EXPECT_EQ(updates.size(), c.reads ? 2u : 1u);
        EXPECT_FALSE(updates.back().isReading);
        index->close();
        // An unchanged transcript is not read again, but it is looked at.
        EXPECT_EQ(headReads(), readsBefore);
    }
}

TEST_F(SessionIndexTest, ClaudeCodeOffOrDemoBoardPublishesOnceAndReadsNothing)
{
    writeTranscripts(2);
    makeIndex();
    struct Case {
        const char* name;
        QSet<QString> enabled;
        bool demo;
    } cases[] = {{"Claude Code off", {QStringLiteral("claude-chat")}, false},
                 {"demo board", {code}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Updates updates;
        index->open(snapshot(c.enabled, c.demo), start, updates.publish());
        settle();
        ASSERT_EQ(updates.all().size(), 1u);
        EXPECT_FALSE(updates.all()[0].isReading);
        index->close();
    }
    EXPECT_EQ(headReads(), 0);
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(SessionIndexTest, UpdatesDuringAReadComeAtMostEvery50Milliseconds)
{
    writeTranscripts(40);
    makeIndex();
    clock.set(start, 0.01); // each look at the clock is 10 ms later
    Updates updates;
    index->open(snapshot(), start, updates.publish());
    const std::vector<SearchIndexUpdate> all = updates.waitForDone();
    // The read looks at the clock once per transcript: an update every sixth one or so.
    ASSERT_GT(all.size(), 3u);
    EXPECT_LT(all.size(), 12u);
    std::size_t previous = 0;
    for (const SearchIndexUpdate& u : all) {
        EXPECT_GE(u.entries->size(), previous); // newest first, growing
        previous = u.entries->size();
    }
    EXPECT_EQ(previous, 40u);
}

// The lists a first read publishes on its way are searched only until the next: none is laid
// out for searching beside the one before it, which the panel still holds. The list it ends
// with is, and so are those of a later read, which mostly hand the one before out again.
TEST_F(SessionIndexTest, OnlyTheListAFirstReadEndsWithIsLaidOut)
{
    writeTranscripts(40);
    makeIndex();
    clock.set(start, 0.01);
    Updates first;
    index->open(snapshot(), start, first.publish());
    const std::vector<SearchIndexUpdate> read = first.waitForDone();
    ASSERT_GT(read.size(), 3u);
    for (std::size_t i = 0; i + 1 < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(read[i].isReading);
        EXPECT_EQ(read[i].entries->layout(), nullptr);
    }
    const SearchEntries& last = *read.back().entries;
    ASSERT_EQ(last.size(), 40u);
    ASSERT_NE(last.layout(), nullptr);
    EXPECT_EQ(last.layout()->rows.size(), 40u);
    index->close();

    writeTranscripts(1, 40);
    clock.set(start + 20, 0.01);
    Updates again;
    index->open(snapshot(), start + 20, again.publish());
    const std::vector<SearchIndexUpdate> reread = again.waitForDone();
    ASSERT_GE(reread.size(), 2u);
    for (const SearchIndexUpdate& u : reread)
        EXPECT_NE(u.entries->layout(), nullptr);
    EXPECT_EQ(reread.back().entries->size(), 41u);
}

TEST_F(SessionIndexTest, UpdatesComeRarerAsTheMergeGrowsCostly)
{
    // Every transcript in a folder of its own; each folder test takes a millisecond, so a
    // merge costs a millisecond per entry: 400 entries make one take 0.4 s, far past the 50 ms
    // wait. Reading a transcript takes about 2 ms.
    const QString folder = home.path() + QStringLiteral("/.claude/projects/-home-u-app");
    QDir().mkpath(folder);
    constexpr int count = 400;
    for (int i = 0; i < count; ++i) {
        QFile file(folder + u'/' + uuid(i) + QStringLiteral(".jsonl"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(transcript(i, QStringLiteral("/home/u/app-%1").arg(i)));
    }
    makeIndex([this](const QString&) {
        clock.advance(0.001);
        return true;
    });
    clock.set(start, 0.001);
    Updates updates;
    index->open(snapshot(), start, updates.publish());
    const std::vector<SearchIndexUpdate> all = updates.waitForDone();
    ASSERT_FALSE(all.empty());
    EXPECT_FALSE(all.back().isReading);
    EXPECT_EQ(all.back().entries->size(), std::size_t(count));
    // The results still grow on screen, but the merges stay a small share of the read rather
    // than following every transcript once one outlasts 50 ms.
    EXPECT_GE(all.size(), 4u);
    EXPECT_LT(all.size(), 20u);
}

TEST_F(SessionIndexTest, ClosingMidReadStopsAndPublishesNothingMore)
{
    writeTranscripts(2000);
    makeIndex();
    clock.set(start, 0.01);
    std::atomic<int> readingUpdates{0};
    std::atomic<bool> closed{false};
    std::atomic<int> afterClose{0};
    Updates updates;
    const SearchIndexPublish record = updates.publish();
    index->open(snapshot(), start, [&](const SearchIndexUpdate& u) {
        if (closed)
            ++afterClose;
        record(u);
        // The panel closes while the read is under way, as the third batch is shown.
        if (u.isReading && ++readingUpdates == 3) {
            closed = true;
            index->close();
        }
    });
    settle();
    EXPECT_EQ(afterClose.load(), 0);
    ASSERT_EQ(readingUpdates.load(), 3);
    const QRegularExpressionMatch stopped =
        QRegularExpression(
            QStringLiteral("^search index: stopped after (\\d+) of 2000 transcripts$"))
            .match(log().back());
    ASSERT_TRUE(stopped.hasMatch()) << log().back().toStdString();
    const int done = stopped.captured(1).toInt();
    EXPECT_GT(done, 0);
    EXPECT_LT(done, 100);

    // What was read is kept; no complete read was done, so the next opening reads again.
    Updates again;
    clock.set(start + 1, 0);
    index->open(snapshot(), start + 1, again.publish());
    const std::vector<SearchIndexUpdate> next = again.waitForDone();
    ASSERT_GE(next.size(), 2u);
    EXPECT_TRUE(next.front().isReading);
    EXPECT_EQ(next.front().entries->size(), static_cast<std::size_t>(done));
    EXPECT_EQ(next.back().entries->size(), 2000u);
}

TEST_F(SessionIndexTest, MemoryShortageReleasesAtOnceWhileClosedAndOnClosingWhileOpen)
{
    writeTranscripts(3);
    makeIndex();
    // Nothing watches memory before the first opening.
    EXPECT_FALSE(test::FakeMemoryPressure::shortage(*shortage));

    Updates first;
    index->open(snapshot(), start, first.publish());
    first.waitForDone();
    index->close();

    // Closed: released at once, so an opening within ten seconds reads everything again.
    ASSERT_TRUE(test::FakeMemoryPressure::shortage(*shortage));
    EXPECT_EQ(log().back(), QStringLiteral("search index: released under memory pressure"));
    const qint64 readsBefore = headReads();
    Updates second;
    clock.set(start + 2, 0);
    index->open(snapshot(), start + 2, second.publish());
    std::vector<SearchIndexUpdate> updates = second.waitForDone();
    EXPECT_TRUE(updates.front().isReading);
    EXPECT_TRUE(updates.front().entries->empty());
    EXPECT_EQ(updates.back().entries->size(), 3u);
    EXPECT_EQ(headReads(), readsBefore + 3);

    // Open: only noted; the entries stay while the user searches.
    ASSERT_TRUE(test::FakeMemoryPressure::shortage(*shortage));
    EXPECT_EQ(
        log().back(),
        QStringLiteral("search index: memory ran short while open; kept until the panel closes"));
    Updates refreshed;
    index->refresh(snapshot(), refreshed.publish());
    EXPECT_EQ(refreshed.waitFor(1).at(0).entries->size(), 3u);

    // On closing it is released; the next opening reads everything again.
    index->close();
    EXPECT_EQ(
        log().back(),
        QStringLiteral("search index: released on closing, after memory ran short while open"));
    Updates third;
    clock.set(start + 4, 0);
    index->open(snapshot(), start + 4, third.publish());
    updates = third.waitForDone();
    EXPECT_TRUE(updates.front().isReading);
    EXPECT_TRUE(updates.front().entries->empty());
    EXPECT_EQ(updates.back().entries->size(), 3u);
    EXPECT_EQ(shortage->starts, 1); // one watch for the life of the index
}

TEST_F(SessionIndexTest, CompleteReadDropsVanishedTranscriptsAndPrunesTheStores)
{
    writeTranscripts(3);
    HostIDStore& hostIDs = HostIDStore::at(HostIDStore::file(home.paths()));
    T3ThreadStore& threads = T3ThreadStore::at(T3ThreadStore::file(home.paths()));
    const QString thread = QStringLiteral("7e7e7e7e-0000-4000-8000-000000000001");
    for (int i : {0, 2, 7, 8}) {
        hostIDs.record(uuid(i), QStringLiteral("local_%1").arg(i));
        threads.record(uuid(i), thread);
    }
    // Session 8 has no transcript, but the Claude Code source knows it.
    SearchSnapshot live = snapshot();
    live.histories.insert(code, {HistoricSession::make({.session = test::session(uuid(8))})});
    makeIndex();
    Updates first;
    index->open(live, start, first.publish());
    first.waitForDone();
    index->close();

    // Transcript 2 is deleted; transcript 0 is still there but gives no summary this time.
    const QString folder = home.path() + QStringLiteral("/.claude/projects/-home-u-app/");
    QFile::remove(folder + uuid(2) + QStringLiteral(".jsonl"));
    QFile::resize(folder + uuid(0) + QStringLiteral(".jsonl"), 0);
    Updates second;
    clock.set(start + 20, 0);
    index->open(live, start + 20, second.publish());
    const std::vector<SearchIndexUpdate> updates = second.waitForDone();
    QStringList ids;
    for (const SearchEntry& e : *updates.back().entries)
        ids << e.session->id;
    ids.sort();
    EXPECT_EQ(ids, (QStringList{uuid(1), uuid(8)}));
    // A transcript that is there keeps its marks, read or not.
    QStringList kept = hostIDs.all().keys();
    kept.sort();
    EXPECT_EQ(kept, (QStringList{uuid(0), uuid(8)}));
    kept = threads.all().keys();
    kept.sort();
    EXPECT_EQ(kept, (QStringList{uuid(0), uuid(8)}));
    EXPECT_TRUE(home.exists(HostIDStore::file(home.paths())));
}

// The index finds what it holds of a transcript by the id of its summary's session: a read
// after transcripts came and went must hold each that is there once, and none that is gone,
// as a fresh index reading the same files does.
TEST_F(SessionIndexTest, ARereadHoldsWhatAFreshReadHolds)
{
    writeTranscripts(4);
    makeIndex();
    Updates first;
    index->open(snapshot(), start, first.publish());
    first.waitForDone();
    index->close();

    const QString folder = home.path() + QStringLiteral("/.claude/projects/-home-u-app/");
    QFile::remove(folder + uuid(3) + QStringLiteral(".jsonl"));
    writeTranscripts(1, 5);
    const auto published = [&] {
        Updates updates;
        index->open(snapshot(), start + 20, updates.publish());
        return updates.waitForDone().back().entries;
    };
    clock.set(start + 20, 0);
    const std::shared_ptr<const SearchEntries> reread = published();
    index->close();
    index.reset();
    makeIndex();
    const std::shared_ptr<const SearchEntries> fresh = published();

    QStringList ids;
    for (const SearchEntry& e : *reread)
        ids << e.session->id;
    ids.sort();
    EXPECT_EQ(ids, (QStringList{uuid(0), uuid(1), uuid(2), uuid(5)}));
    EXPECT_EQ(*reread, *fresh);
}

TEST_F(SessionIndexTest, RefreshDuringAReadComesAfterItsLastUpdate)
{
    writeTranscripts(30);
    makeIndex();
    clock.set(start, 0.01);
    Updates updates;
    std::atomic<bool> refreshed{false};
    const SearchIndexPublish record = updates.publish();
    index->open(snapshot(), start, [&](const SearchIndexUpdate& u) {
        record(u);
        if (u.isReading && !refreshed.exchange(true))
            index->refresh(snapshot(), record);
    });
    updates.waitForDone();
    settle(); // queued after the refresh, which was queued during the read
    const std::vector<SearchIndexUpdate> final = updates.all();
    ASSERT_GE(final.size(), 3u);
    // The read's last update, then the refresh's, both complete and not reading.
    EXPECT_FALSE(final[final.size() - 2].isReading);
    EXPECT_FALSE(final.back().isReading);
    EXPECT_EQ(final.back().entries->size(), 30u);
}

TEST_F(SessionIndexTest, AnIdleOpenPanelMergesNothingUntilWhatItShowsCanChange)
{
    // 300 past transcripts, and another source's session active half an hour before the
    // opening: its mark turns from idle to quiet 30 minutes into it. (A past transcript's
    // session has ended: its mark never turns.)
    writeTranscripts(300);
    std::atomic<bool> folderThere{true};
    makeIndex([&](const QString& folder) { return folderThere && folder == u"/home/u/app"; });
    const QString chat = QStringLiteral("claude-chat");
    SearchSnapshot quiet = snapshot({code, chat});
    quiet.histories[chat] = {HistoricSession::make({
        .session = test::keyed(chat, u"chat-1", QStringLiteral("/home/u/app")),
        .folder = QStringLiteral("/home/u/app"),
        .lastActive = start - 1800,
    })};
    const auto chatEntry = [](const SearchEntries& entries) {
        for (const SearchEntry& entry : entries) {
            if (entry.session->id == u"chat-1")
                return entry;
        }
        return SearchEntry();
    };

    Updates updates;
    index->open(quiet, start, updates.publish());
    const std::shared_ptr<const SearchEntries> read = updates.waitForDone().back().entries;
    ASSERT_EQ(read->size(), 301u);
    EXPECT_EQ(chatEntry(*read).mark, SearchMark::idle);
    EXPECT_TRUE(chatEntry(*read).folderExists);
    const std::int64_t merges = index->merges();

    // A refresh as the model sends it: the board and histories as they are, at a moment.
    const auto refreshAt = [&](double seconds, SearchSnapshot s) {
        s.takenAt = start + seconds;
        Updates one;
        index->refresh(std::move(s), one.publish());
        const std::vector<SearchIndexUpdate> got = one.waitFor(1);
        EXPECT_EQ(got.size(), 1u);
        EXPECT_FALSE(got.back().isReading);
        return got.back().entries;
    };

    // Thirty seconds of refreshes every five: each publishes the very list again, unmerged.
    for (double seconds = 5; seconds <= 30; seconds += 5)
        EXPECT_EQ(refreshAt(seconds, quiet), read) << seconds;
    // Up to the last moment the chat is still idle.
    EXPECT_EQ(refreshAt(1800, quiet), read);
    EXPECT_EQ(index->merges(), merges);

    // Each change of what is shown merges again, and only then.
    std::shared_ptr<const SearchEntries> shown = refreshAt(1800.5, quiet);
    EXPECT_EQ(index->merges(), merges + 1);
    EXPECT_EQ(chatEntry(*shown).mark, SearchMark::quiet);
    EXPECT_EQ(refreshAt(1805, quiet), shown);
    EXPECT_EQ(index->merges(), merges + 1);

    folderThere = false;
    shown = refreshAt(1810, quiet);
    EXPECT_EQ(index->merges(), merges + 2);
    EXPECT_FALSE(chatEntry(*shown).folderExists);
    EXPECT_EQ(refreshAt(1815, quiet), shown);

    SearchSnapshot hiding = quiet;
    hiding.hidden.keys.insert(QStringLiteral("claude-chat:chat-1"));
    shown = refreshAt(1820, hiding);
    EXPECT_EQ(index->merges(), merges + 3);
    EXPECT_TRUE(chatEntry(*shown).isHidden);
    EXPECT_EQ(refreshAt(1825, hiding), shown);

    SearchSnapshot board = hiding;
    board.board.push_back(TrackedSession{.session = test::session(u"live-1")});
    refreshAt(1830, board);
    EXPECT_EQ(index->merges(), merges + 4);

    // A moment before the last merge's may turn a mark back: it merges.
    EXPECT_EQ(chatEntry(*refreshAt(1000, board)).mark, SearchMark::idle);
    EXPECT_EQ(index->merges(), merges + 5);
    refreshAt(1001, board);
    EXPECT_EQ(index->merges(), merges + 5);

    // A new summary merges: a transcript written and read at the next opening.
    index->close();
    writeTranscripts(1, 300);
    clock.set(start + 2000, 0);
    board.takenAt = start + 2000;
    Updates reopened;
    index->open(board, start + 2000, reopened.publish());
    ASSERT_EQ(reopened.waitForDone().back().entries->size(), 302u);
    const std::int64_t afterRead = index->merges();
    EXPECT_EQ(refreshAt(2005, board)->size(), 302u);
    EXPECT_EQ(index->merges(), afterRead);
}

TEST_F(SessionIndexTest, LiveTilesWhoseAgesMoveOnMergeNothing)
{
    // Three live sessions that stay as they are: the model's board gives each tile its age
    // anew at every settle, and no entry shows an age.
    writeTranscripts(30);
    makeIndex([](const QString&) { return true; });
    SearchSnapshot live = snapshot({code});
    for (int i = 1; i <= 3; ++i) {
        const Session session =
            test::keyed(code, QStringLiteral("live-%1").arg(i), QStringLiteral("/home/u/app"));
        live.board.push_back(TrackedSession{
            .session = session,
            .state = i == 1 ? TriageState::working : TriageState::blocked,
            .since = start - 60.0 * i,
            .age = 60.0 * i,
        });
        // The Claude Code source knows its live sessions in its history too.
        live.histories[code].push_back(HistoricSession::make({
            .session = session,
            .isRunning = true,
            .folder = QStringLiteral("/home/u/app"),
            .lastActive = start - 60.0 * i,
        }));
    }
    Updates updates;
    index->open(live, start, updates.publish());
    const std::shared_ptr<const SearchEntries> read = updates.waitForDone().back().entries;
    ASSERT_EQ(read->size(), 33u);
    const std::int64_t merges = index->merges();

    const auto refreshAt = [&](double seconds, SearchSnapshot s) {
        s.takenAt = start + seconds;
        for (TrackedSession& tile : s.board)
            tile.age += seconds;
        Updates one;
        index->refresh(std::move(s), one.publish());
        const std::vector<SearchIndexUpdate> got = one.waitFor(1);
        EXPECT_EQ(got.size(), 1u);
        return got.back().entries;
    };
    // Thirty seconds of refreshes every five, as the open panel sends them.
    for (double seconds = 5; seconds <= 30; seconds += 5)
        EXPECT_EQ(refreshAt(seconds, live), read) << seconds;
    EXPECT_EQ(index->merges(), merges);

    // A tile that changes what search shows of it merges again.
    SearchSnapshot changed = live;
    changed.board[1].state = TriageState::working;
    const std::shared_ptr<const SearchEntries> shown = refreshAt(35, changed);
    EXPECT_EQ(index->merges(), merges + 1);
    EXPECT_NE(shown, read);
    EXPECT_EQ(refreshAt(40, changed), shown);
    EXPECT_EQ(index->merges(), merges + 1);
}
