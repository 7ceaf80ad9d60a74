/*
 * Runs CoworkProvider against a temporary home, with the catalogue, the clock, the source window
 * and the ways to open a task replaced by test values. A read takes in the catalogue and the task
 * events found in Local Storage, passes them through the shared CoworkMemory and makes sessions of
 * what is remembered. History takes a second path: it merges the memory with a peek at the
 * catalogue. Because the memory outlives a single read, several tests depend on the order of their
 * reads.
 */
#include "core/claudeapp/CoworkProvider.h"

#include "core/base/IsoTimestamp.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "support/LevelDBFolder.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

using namespace purrlot;
using Entry = CoworkCatalogue::Entry;

namespace {

const QString fixtures = QStringLiteral(PURRLOT_FIXTURES "/claudeapp/cowork/Local Storage/leveldb");

// The stamp has to be one that parses, since the result is taken without a check.
Date at(const char* stamp)
{
    return *IsoTimestamp::parse(QString::fromLatin1(stamp));
}

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

// Unlike status, running is a flag of its own here: a test that wants both has to pass both. The
// device stays unset.
Entry entry(const char* id, std::optional<QString> status, OptionalDate activity,
            std::optional<QString> title = {}, bool archived = false, bool running = false)
{
    return {text(id), std::move(title), std::move(status), archived, activity, running, {}};
}

// Declaration order matters, as members are initialised in that order: home gives the paths,
// memoryFile is loaded into memory, and provider comes last because options() uses what stands
// above it. The callbacks capture this, so a board must stay where it was made and not be copied
// or moved.
struct CoworkBoard {
    test::TempHome home;
    QString storage = ClaudeAppCache::localStorageRoot(home.paths());
    QString memoryFile = CoworkMemory::defaultFile(home.paths());
    std::vector<Entry> catalogue;
    std::vector<Entry> peeked;
    Date now = at("2025-03-01T13:00:00Z");
    SourceWindow window = SourceWindow::day;
    bool claudeOpens = true;
    QStringList opened;
    QStringList revealed;
    // Shared with the provider, so a test can look at what a read has remembered.
    std::shared_ptr<CoworkMemory> memory =
        std::make_shared<CoworkMemory>(CoworkMemory::load(memoryFile));
    CoworkProvider provider{storage, memory, options()};

    CoworkProvider::Options options()
    {
        CoworkProvider::Options o;
        o.blobDirectory = CoworkCatalogue::blobDirectory(home.paths());
        // The callbacks look at the board's members when they are called, so a test can change
        // catalogue, now or window between two reads without building a new provider.
        o.readCatalogue = [this](const QString&) { return catalogue; };
        // Kept apart from catalogue so that a test can tell which of the two the provider asked.
        o.peekCatalogue = [this] { return peeked; };
        o.now = [this] { return now; };
        o.window = [this] { return window; };
        o.openInClaude = [this](const QString& id) {
            opened.append(id);
            return claudeOpens;
        };
        o.reveal = [this](const Session& s) {
            revealed.append(s.id);
            return QString();
        };
        return o;
    }

    // Sorts by id, so tests can use positions and compare whole lists without relying on the
    // provider's order.
    std::vector<Session> read()
    {
        std::vector<Session> sessions = provider.read().sessions;
        std::sort(sessions.begin(), sessions.end(),
                  [](const Session& a, const Session& b) { return a.id < b.id; });
        return sessions;
    }
    // The pointer goes into the list passed in, so it holds only while that list lives and is not
    // assigned again. It is null when no session has the id.
    const Session* find(const std::vector<Session>& sessions, const char* id)
    {
        for (const Session& s : sessions)
            if (s.id == text(id))
                return &s;
        return nullptr;
    }
    // Works on a copy because the tests change file times and rename the folder. The ASSERT leaves
    // this method alone, not the test that called it.
    void copyFixtures()
    {
        QDirIterator it(fixtures, QDir::Files);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            // write() is given a path relative to the home, so the absolute storage path is cut
            // down first.
            home.write(QDir(home.path()).relativeFilePath(storage) + u'/' + it.fileName(),
                       in.readAll());
        }
    }
};

} // namespace

TEST(CoworkProvider, IdentityAndWatchedFolders)
{
    CoworkBoard s;
    EXPECT_EQ(s.provider.id(), text("claude-cowork"));
    EXPECT_EQ(s.provider.name(), text("Claude Cowork"));
    EXPECT_EQ(s.provider.watchPaths(),
              (QStringList{CoworkCatalogue::blobDirectory(s.home.paths()), s.storage}));
    const ProviderSnapshot snapshot = s.provider.read();
    EXPECT_TRUE(snapshot.sessions.empty());
    // An empty result from a home where nothing has been put yet is marked as degraded, so it can
    // be told from a full read that found no tasks.
    EXPECT_TRUE(snapshot.degraded);
    EXPECT_FALSE(QFile::exists(s.memoryFile)) << "nothing remembered, nothing written";
}

TEST(CoworkProvider, SessionsFromRememberedStatuses)
{
    CoworkBoard s;
    // Ten minutes before now, well inside the one-day window, so the window hides none of the
    // four.
    const Date t = s.now - 600;
    s.catalogue = {
        entry("cse_wait", text("awaiting"), t, text("Waiting")),
        entry("cse_done", text("completed"), t, text("Done")),
        entry("cse_busy", text("running"), t, text("Busy")),
        entry("cse_0123456789abcdef", {}, t),
    };
    const std::vector<Session> sessions = s.read();
    ASSERT_EQ(sessions.size(), 4u);

    // The whole session is compared, so a field not set here must come back with its default.
    // titleIsDerived is true even though the catalogue supplied the title.
    Session waiting;
    waiting.providerID = "claude-cowork";
    waiting.id = "cse_wait";
    waiting.title = text("Waiting");
    waiting.host = SessionHost::desktop;
    waiting.status = SessionStatus::waiting;
    waiting.waitingFor = text("waiting on you");
    waiting.startedAt = t;
    waiting.statusUpdatedAt = t;
    waiting.titleIsDerived = true;
    waiting.lastActivityAt = t;
    EXPECT_EQ(*s.find(sessions, "cse_wait"), waiting);
    EXPECT_EQ(s.find(sessions, "cse_done")->status, SessionStatus::idle);
    EXPECT_EQ(s.find(sessions, "cse_done")->waitingFor, std::nullopt);
    EXPECT_EQ(s.find(sessions, "cse_busy")->status, SessionStatus::busy);
    // Without a title, one is built from the last six characters of the id: "cse_0123456789abcdef"
    // gives "abcdef".
    EXPECT_EQ(s.find(sessions, "cse_0123456789abcdef")->title, text("Cowork abcdef"));

    // What was read is remembered in the file, for the next launch.
    EXPECT_EQ(CoworkMemory::load(s.memoryFile).known().size(), 4);
}

// startedAt marks the start of the present run, not the latest activity. Running at 10:00 and
// again at 10:04 keeps 10:00; completed at 10:05 moves it to 10:05; running at 10:06 begins a new
// run at 10:06. The provider has to carry this from read to read, so the order of the four reads
// is the test.
TEST(CoworkProvider, ABusyTaskKeepsItsFirstBusyMoment)
{
    CoworkBoard s;
    const Date ten = at("2025-03-01T10:00:00Z");
    s.now = ten + 3600;
    s.catalogue = {entry("cse_a", text("running"), ten)};
    EXPECT_EQ(s.read().at(0).startedAt, ten);
    s.catalogue = {entry("cse_a", text("running"), ten + 240)};
    EXPECT_EQ(s.read().at(0).startedAt, ten);
    s.catalogue = {entry("cse_a", text("completed"), ten + 300)};
    EXPECT_EQ(s.read().at(0).startedAt, ten + 300);
    s.catalogue = {entry("cse_a", text("running"), ten + 360)};
    EXPECT_EQ(s.read().at(0).startedAt, ten + 360);
}

TEST(CoworkProvider, SourceWindowAndArchive)
{
    CoworkBoard s;
    // With now at 13:00 on 1 March, the day window begins at 13:00 on 28 February. A finished task
    // exactly on that moment is out and one a second later is in; a running task is shown even
    // though its last activity is an hour too old.
    const Date cutoff = s.now - 86400;
    s.catalogue = {
        entry("cse_oldRunning", text("running"), cutoff - 3600),
        entry("cse_atCutoff", text("completed"), cutoff),
        entry("cse_inside", text("completed"), cutoff + 1),
        entry("cse_archived", text("completed"), s.now - 60, text("Filed"), true),
    };
    std::vector<Session> sessions = s.read();
    EXPECT_TRUE(s.find(sessions, "cse_oldRunning"));
    EXPECT_FALSE(s.find(sessions, "cse_atCutoff"));
    EXPECT_TRUE(s.find(sessions, "cse_inside"));
    EXPECT_FALSE(s.find(sessions, "cse_archived"));

    s.window = SourceWindow::everything;
    sessions = s.read();
    // The wider window brings back the task at the cutoff, but the archived one stays hidden:
    // archiving is a separate test from age.
    EXPECT_EQ(sessions.size(), 3u);
    EXPECT_TRUE(s.find(sessions, "cse_atCutoff"));

    // peeked is empty here, so the archived task can reach the history only through the memory
    // that the reads above filled.
    const std::vector<HistoricSession> history = s.provider.history();
    const auto archived = std::find_if(history.begin(), history.end(), [](const auto& h) {
        return h.session.id == u"cse_archived";
    });
    ASSERT_NE(archived, history.end());
    EXPECT_TRUE(archived->isArchived);
}

TEST(CoworkProvider, HistoryMergesMemoryAndCatalogue)
{
    const Date now = at("2025-03-01T13:00:00Z");
    const Date nine = at("2025-03-01T09:00:00Z");
    const Date ten = at("2025-03-01T10:00:00Z");
    // cse_past and cse_pastRunning have no real time. The idle one cannot be placed and is
    // dropped; the running one is taken as active now.
    const std::vector<Entry> remembered = {
        entry("cse_both", text("completed"), nine, text("Remembered")),
        entry("cse_past", text("idle"), Date::distantPast()),
        entry("cse_pastRunning", text("running"), Date::distantPast(), {}, false, true),
    };
    const std::vector<Entry> catalogue = {
        entry("cse_both", text("running"), ten, {}, false, true),
        entry("cse_new", text("awaiting"), ten, text("")),
    };
    std::vector<HistoricSession> history =
        CoworkProvider::history(remembered, catalogue, "claude-cowork", now);
    std::sort(history.begin(), history.end(),
              [](const auto& a, const auto& b) { return a.session.id < b.session.id; });
    // Four different ids go in and three come out, as cse_past is left out and the two entries for
    // cse_both become one.
    ASSERT_EQ(history.size(), 3u);

    // The catalogue's entry is the newer, 10:00 against 09:00, so status and times come from it.
    // It has no title, so the remembered one fills the gap and still counts as real.
    const HistoricSession& both = history[0];
    EXPECT_EQ(both.session.id, text("cse_both"));
    EXPECT_EQ(both.session.status, SessionStatus::busy);
    EXPECT_EQ(both.session.title, text("Remembered"));
    EXPECT_TRUE(both.isRunning);
    EXPECT_TRUE(both.titleIsReal);
    EXPECT_EQ(both.lastActive, ten);
    EXPECT_EQ(both.startedAt, ten);
    EXPECT_EQ(both.session.startedAt, ten);

    const HistoricSession& fresh = history[1];
    EXPECT_EQ(fresh.session.id, text("cse_new"));
    EXPECT_EQ(fresh.session.status, SessionStatus::waiting);
    EXPECT_EQ(fresh.session.waitingFor, text("waiting on you"));
    EXPECT_FALSE(fresh.titleIsReal);
    // The entry's own running flag is false; a task that waits on the user still counts as running
    // in the history.
    EXPECT_TRUE(fresh.isRunning);

    EXPECT_EQ(history[2].session.id, text("cse_pastRunning"));
    EXPECT_EQ(history[2].lastActive, now);

    // The older remembered entry is the base when the catalogue's is older still.
    const std::vector<HistoricSession> older = CoworkProvider::history(
        {entry("cse_a", text("completed"), ten, text("Kept"))},
        {entry("cse_a", text("running"), nine, {}, false, true)}, "claude-cowork", now);
    // Here the 10:00 memory beats the 09:00 catalogue, so the task is idle although the
    // catalogue's entry has its running flag set.
    ASSERT_EQ(older.size(), 1u);
    EXPECT_EQ(older[0].session.status, SessionStatus::idle);
    EXPECT_EQ(older[0].session.title, text("Kept"));
}

TEST(CoworkProvider, HistoryReadsNoFile)
{
    CoworkBoard s;
    // The two lists hold different ids, so the id in the result shows that history() used the peek
    // and not the full read.
    s.peeked = {entry("cse_peeked", text("completed"), s.now - 60, text("Peeked"))};
    s.catalogue = {entry("cse_unread", text("completed"), s.now - 60)};
    const std::vector<HistoricSession> history = s.provider.history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].session.id, text("cse_peeked"));
    // Building the history does not put the peeked task into the memory either.
    EXPECT_TRUE(s.memory->known().isEmpty());
}

TEST(CoworkProvider, TaskEventsFromLocalStorage)
{
    CoworkBoard s;
    s.copyFixtures();
    std::vector<Session> sessions = s.read();
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(s.find(sessions, "cse_latin10000000001")->status, SessionStatus::busy);
    EXPECT_EQ(s.find(sessions, "cse_utf160000000001")->status, SessionStatus::idle);
    EXPECT_EQ(s.find(sessions, "cse_table0000000001")->title, text("Cowork 000001"));
    // filesRead() is a running total over the provider's life, so the checks below compare it with
    // this first count.
    const int files = s.provider.filesRead();
    EXPECT_EQ(files, 3); // the log, the table and the MANIFEST that names the table

    // Unchanged files are not read again.
    EXPECT_EQ(s.read(), sessions);
    EXPECT_EQ(s.provider.filesRead(), files);

    // Touching one file reads that file again, once.
    QFile log(s.storage + "/000004.log");
    ASSERT_TRUE(log.open(QIODevice::ReadWrite));
    ASSERT_TRUE(log.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60),
                                QFileDevice::FileModificationTime));
    log.close();
    s.read();
    EXPECT_EQ(s.provider.filesRead(), files + 1);
    s.read();
    EXPECT_EQ(s.provider.filesRead(), files + 1);

    // A folder that cannot be listed gives nothing and keeps what the last scan found.
    const QString aside = s.storage + ".aside";
    ASSERT_TRUE(QDir().rename(s.storage, aside));
    s.read();
    ASSERT_TRUE(QDir().rename(aside, s.storage));
    s.read();
    EXPECT_EQ(s.provider.filesRead(), files + 1);
}

TEST(CoworkProvider, TaskEventsAsLocalStorageHoldsThemNow)
{
    CoworkBoard s;
    test::LevelDBFolder db(s.storage);
    const auto event = [](const char* id, const char* status, const char* stamp) {
        return "\x01" + QByteArray(R"({"eventName":"claudeai.cowork.cloud_task_notification",)") +
               R"("eventTimestamp":")" + stamp + R"(","properties":{"session_id":")" + id +
               R"(","raw_status":")" + status + R"("}})";
    };
    // The length is given because the key contains a zero byte, which would otherwise end the
    // string: 18 characters of text and two bytes make 20.
    const QByteArray key("_https://claude.ai\x00\x01", 20);
    // All writes come before the first read. Had the 12:00 "running" event been read and
    // remembered, the 11:00 "completed" one would be older than the memory and be ignored.
    db.put(key + "cowork-a", event("cse_a00000000000001", "running", "2025-03-01T12:00:00Z"));
    db.put(key + "cowork-b", event("cse_b00000000000001", "running", "2025-03-01T12:00:00Z"));
    // The app replaces one task's event with an older-stamped one, and removes the other's;
    // the log still holds what they were.
    db.put(key + "cowork-a", event("cse_a00000000000001", "completed", "2025-03-01T11:00:00Z"));
    db.remove(key + "cowork-b");
    // The first pass reads the folder as the writes left it, the second after compact(); both must
    // give the same single session. Picking the newest stamp from old log records would show the
    // first task as busy and bring the removed one back.
    for (int compacted = 0; compacted < 2; ++compacted) {
        const std::vector<Session> sessions = s.read();
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].id, QStringLiteral("cse_a00000000000001"));
        EXPECT_EQ(sessions[0].status, SessionStatus::idle);
        db.compact();
    }
}

TEST(CoworkProvider, EventsAndTheCatalogueOverTwoReads)
{
    CoworkBoard s;
    s.copyFixtures();
    // The catalogue still calls the task running as of 10:30: the newer notification
    // (12:00, requires_action) shows for the read that first records it, then the catalogue's
    // word comes back, since the same notification no longer counts.
    s.catalogue = {entry("cse_utf160000000001", text("running"), at("2025-03-01T10:30:00Z"))};
    // The catalogue's task is one of the three in the fixtures, so it adds no fourth session.
    EXPECT_EQ(s.read().size(), 3u);
    const CoworkMemory::Known first = s.memory->known().value("cse_utf160000000001");
    EXPECT_EQ(first.rawStatus, text("requires_action"));
    EXPECT_EQ(first.lastChange, at("2025-03-01T12:00:00.500Z"));
    // Nothing changes between the reads except the memory, whose last change now equals the
    // notification's time. record() takes only later events, so the status that observe() has just
    // set stands.
    s.read();
    EXPECT_EQ(s.memory->known().value("cse_utf160000000001").rawStatus, text("running"));
}

TEST(CoworkProvider, FocusAsksClaudeFirst)
{
    CoworkBoard s;
    Session task;
    task.id = "cse_a";
    s.provider.focus(task);
    // A true answer from openInClaude ends the matter; reveal is the fallback for a false one, as
    // the second focus() shows.
    EXPECT_EQ(s.opened, QStringList{"cse_a"});
    EXPECT_TRUE(s.revealed.isEmpty());
    s.claudeOpens = false;
    s.provider.focus(task);
    EXPECT_EQ(s.revealed, QStringList{"cse_a"});
}
