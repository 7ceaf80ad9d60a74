#include "core/claudecode/ClaudeCodeHistory.h"

#include "TranscriptFiles.h"
#include "core/base/IsoTimestamp.h"
#include "support/HostileText.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace purrlot;
using namespace purrlot::test;

namespace {

constexpr const char* idA = "0a1b2c3d-0000-4000-8000-00000000000a";
constexpr const char* idB = "0a1b2c3d-0000-4000-8000-00000000000b";
constexpr const char* idC = "0a1b2c3d-0000-4000-8000-00000000000c";

OptionalDate at(const char16_t* text)
{
    return IsoTimestamp::parse(text);
}

QString transcript(const char* slug, const char* id)
{
    return QStringLiteral(".claude/projects/%1/%2.jsonl")
        .arg(QLatin1String(slug), QLatin1String(id));
}

// The catalogue driven the way search drives it: no remembered ids, folders never exist.
struct Catalogue {
    explicit Catalogue(const TempHome& home) : history(home.path()) {}

    std::optional<HistoricSession> session(const ClaudeCodeHistory::File& file)
    {
        return history.session(file, hostID, appID, threadID, [](const QString&) { return false; });
    }
    std::optional<HistoricSession> session(const QString& path)
    {
        for (const ClaudeCodeHistory::File& file : history.files()) {
            if (file.url == path)
                return session(file);
        }
        ADD_FAILURE() << "not listed: " << path.toStdString();
        return std::nullopt;
    }
    std::vector<std::optional<HistoricSession>> scan()
    {
        std::vector<std::optional<HistoricSession>> all;
        for (const ClaudeCodeHistory::File& file : history.files())
            all.push_back(session(file));
        return all;
    }
    // The catalogue's count and the title reader's own: a scan that reads nothing moves neither.
    std::uint64_t bytes() const
    {
        return std::uint64_t(history.stats().bytesRead) + history.titles().bytesRead();
    }

    ClaudeCodeHistory history;
    ClaudeCodeHistory::Lookup hostID = [](const QString&) { return std::optional<QString>(); };
    ClaudeCodeHistory::Lookup appID = hostID;
    ClaudeCodeHistory::Lookup threadID = hostID;
};

QByteArray conversation(const char* prompt = "Hello")
{
    return userLine(QString::fromUtf8(prompt), QStringLiteral("2025-10-09T08:00:00Z")) +
           assistantLine(QStringLiteral("2025-10-09T08:01:00Z"));
}

} // namespace

TEST(ClaudeCodeHistory, ListsOnlyLowerCaseUuidTranscriptsNewestFirst)
{
    TempHome home;
    const QString a = home.write(transcript("-p1", idA), conversation());
    const QString b = home.write(transcript("-p2", idB), conversation());
    const QString c = home.write(transcript("-p1", idC), conversation());
    setModified(a, 1700000100);
    setModified(b, 1700000300);
    setModified(c, 1700000200);
    home.write(transcript("-p1", "0A1B2C3D-0000-4000-8000-00000000000A"), conversation());
    home.write(transcript("-p1", "0a1b2c3d-0000-4000-8000-00000000000a.old"), conversation());
    home.write(QStringLiteral(".claude/projects/-p1/%1.json").arg(QLatin1String(idB)),
               conversation());
    home.write(transcript("-p1", "notes"), conversation());
    home.write(transcript(".hidden-project", idA), conversation());
    home.write(QStringLiteral(".claude/projects/-p1/.%1.jsonl").arg(QLatin1String(idB)),
               conversation());
    home.write(QStringLiteral(".claude/projects/loose.jsonl"), conversation());
    QDir().mkpath(home.path() + u'/' + transcript("-p3", idA)); // a folder named like one
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(home.path() + u'/' + transcript("-p2", idA)).constData(), 0600),
        0);

    ClaudeCodeHistory history(home.path());
    const std::optional<std::vector<ClaudeCodeHistory::File>> listed = history.listing();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 3u);
    EXPECT_EQ((*listed)[0].url, b);
    EXPECT_EQ((*listed)[1].url, c);
    EXPECT_EQ((*listed)[2].url, a);
    EXPECT_EQ((*listed)[0].sessionID, QLatin1String(idB));
    EXPECT_EQ((*listed)[0].slug, QStringLiteral("-p2"));
    EXPECT_EQ((*listed)[0].size, std::uint64_t(conversation().size()));
    EXPECT_EQ((*listed)[0].modified, Date::fromUnix(1700000300));

    TempHome empty;
    EXPECT_FALSE(ClaudeCodeHistory(empty.path()).listing());
    EXPECT_TRUE(ClaudeCodeHistory(empty.path()).files().empty());
}

// A project folder untouched for a while is not read again on a rescan, but what changes in
// it still shows: a file that grew, and files added or removed.
TEST(ClaudeCodeHistory, ARescanOfAnUnchangedFolderSeesWhatChanged)
{
    TempHome home;
    const QString a = home.write(transcript("-p1", idA), conversation());
    const QString b = home.write(transcript("-p1", idB), conversation());
    setModified(a, 1700000100);
    setModified(b, 1700000200);
    const QString folder = QFileInfo(a).path();
    const auto age = [&folder] {
        struct timespec times[2]{};
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    };
    age();

    ClaudeCodeHistory history(home.path());
    const std::vector<ClaudeCodeHistory::File> first = history.files();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(history.files(), first);
    EXPECT_EQ(first[0].url, b);
    EXPECT_EQ(first[1].sessionID, QLatin1String(idA));

    const QByteArray longer = conversation() + conversation();
    home.write(transcript("-p1", idA), longer);
    setModified(a, 1700000300);
    std::vector<ClaudeCodeHistory::File> files = history.files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].url, a);
    EXPECT_EQ(files[0].size, std::uint64_t(longer.size()));
    EXPECT_EQ(files[1], first[0]);

    ASSERT_TRUE(QFile::remove(b));
    const QString c = home.write(transcript("-p1", idC), conversation());
    setModified(c, 1700000400);
    age();
    files = history.files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].url, c);
    EXPECT_EQ(files[0].sessionID, QLatin1String(idC));
    EXPECT_EQ(files[1].url, a);
}

// A folder settled long enough is listed from what the last listing kept of its files, which
// gives the same files, each id the very one listed before; one that holds something named
// like a transcript that is no file is read whole each time, and lists the same.
TEST(ClaudeCodeHistory, ASettledFolderListsTheSameFilesAgain)
{
    TempHome home;
    const QString a = home.write(transcript("-p1", idA), conversation());
    const QString b = home.write(transcript("-p1", idB), conversation());
    const QString c = home.write(transcript("-p2", idC), conversation());
    QDir().mkpath(home.path() + u'/' + transcript("-p2", idA)); // a folder named like one
    setModified(c, 1700000000);
    setModified(a, 1700000100);
    setModified(b, 1700000200);
    for (const char* slug : {"-p1", "-p2"}) {
        const QString folder = home.path() + QStringLiteral("/.claude/projects/") + slug;
        ASSERT_TRUE(test::waitUntil(
            [&] { return FolderEntries::folderStamp(folder, false)->settled; }, 10000));
    }

    ClaudeCodeHistory history(home.path());
    const std::vector<ClaudeCodeHistory::File> first = history.files();
    ASSERT_EQ(first.size(), 3u);
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<ClaudeCodeHistory::File> again = history.files();
        EXPECT_EQ(again, first);
        for (std::size_t i = 0; i < again.size() && i < first.size(); ++i)
            EXPECT_EQ(again[i].sessionID.constData(), first[i].sessionID.constData());
    }

    // A file that grew in a settled folder is seen as it is now.
    const QByteArray longer = conversation() + conversation();
    home.write(transcript("-p1", idA), longer);
    setModified(a, 1700000300);
    const std::vector<ClaudeCodeHistory::File> grown = history.files();
    ASSERT_EQ(grown.size(), 3u);
    EXPECT_EQ(grown[0].url, a);
    EXPECT_EQ(grown[0].size, std::uint64_t(longer.size()));
}

// The title, the branch and both prompts are shown in search and on tiles: what another
// program wrote there comes out without controls, bidi overrides or floods; prompts keep
// their lines.
TEST(ClaudeCodeHistory, HostileTextsComeOutClean)
{
    const auto json = [](const QString& text) {
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return array.sliced(1, array.size() - 2);
    };
    QByteArray bytes = fixtureBytes(QStringLiteral("transcripts/trailing-titles.jsonl"));
    const struct {
        QByteArray from;
        QByteArray to;
    } swaps[] = {
        {R"("gitBranch":"main")",
         "\"gitBranch\":" + json(QStringLiteral("main\n\x1B[2J\u202Eevil"))},
        {R"("content":"Fix the login bug")", "\"content\":" + json(test::hostileTitle())},
        {R"("aiTitle":"Login bug")", "\"aiTitle\":" + json(test::hostileTitle())},
        {R"("lastPrompt":"Fix the login bug")",
         "\"lastPrompt\":" + json(QStringLiteral("go\r\n\x1B[2J\u202Eon\u0085"))},
    };
    for (const auto& swap : swaps) {
        ASSERT_TRUE(bytes.contains(swap.from)) << swap.from.toStdString();
        bytes.replace(swap.from, swap.to);
    }
    TempHome home;
    const QString path = home.write(transcript("-home-u-app", idA), bytes);

    Catalogue catalogue(home);
    const std::optional<HistoricSession> found = catalogue.session(path);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->session.title, test::cleanHostileTitle());
    EXPECT_EQ(found->session.branch, QStringLiteral("main [2Jevil"));
    QString prompt = test::cleanHostileTitle();
    prompt[3] = u'\n';
    prompt[21] = u'\n';
    EXPECT_EQ(found->firstPrompt, prompt);
    EXPECT_EQ(found->lastPrompt, QStringLiteral("go\n[2Jon"));
}

TEST(ClaudeCodeHistory, EqualDatesKeepTheirOrder)
{
    std::vector<ClaudeCodeHistory::File> files;
    for (int i = 0; i < 6; ++i)
        files.push_back({QString::number(i), {}, {}, 0, Date{double(i % 2)}});
    ClaudeCodeHistory::sortNewestFirst(files);
    QStringList order;
    for (const auto& f : files)
        order << f.url;
    EXPECT_EQ(order, (QStringList{u"1"_qs, u"3"_qs, u"5"_qs, u"0"_qs, u"2"_qs, u"4"_qs}));
}

TEST(ClaudeCodeHistory, RecordOfABridgedTranscript)
{
    TempHome home;
    const QString path = home.write(transcript("-home-u-app", idA),
                                    fixtureBytes(QStringLiteral("transcripts/bridged.jsonl")));
    setModified(path, 1760000000);
    Catalogue catalogue(home);
    catalogue.hostID = [](const QString&) { return std::optional<QString>(u"local_host"_qs); };
    catalogue.appID = [](const QString& id) {
        return id == QLatin1String(idA) ? std::optional<QString>(u"local_app"_qs) : std::nullopt;
    };
    catalogue.threadID = [](const QString&) {
        return std::optional<QString>(u"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"_qs);
    };
    const std::optional<HistoricSession> h = catalogue.session(path);
    ASSERT_TRUE(h);
    const Session& s = h->session;
    EXPECT_EQ(s.providerID, u"claude-code");
    EXPECT_EQ(s.id, QLatin1String(idA));
    EXPECT_EQ(s.title, u"Release plan"_qs); // the custom title wins
    EXPECT_FALSE(s.titleIsDerived);
    EXPECT_EQ(s.workingDirectory, u"/home/u/app"_qs);
    EXPECT_EQ(s.host, SessionHost::desktop);
    EXPECT_EQ(s.status, SessionStatus::idle);
    EXPECT_EQ(s.hostSessionID, u"session_abc123"_qs); // the bridge id beats hostID
    EXPECT_EQ(s.startedAt, *at(u"2025-10-09T08:00:00Z"));
    EXPECT_EQ(s.lastActivityAt, at(u"2025-10-09T08:00:02Z"));
    EXPECT_EQ(s.statusUpdatedAt, at(u"2025-10-09T08:00:02Z"));
    EXPECT_EQ(s.branch, u"main"_qs);
    EXPECT_EQ(s.processID, std::nullopt);
    EXPECT_FALSE(h->isRunning);
    EXPECT_EQ(h->firstPrompt, u"Plan the release"_qs);
    EXPECT_EQ(h->lastPrompt, std::nullopt);
    EXPECT_EQ(h->folder, u"/home/u/app"_qs);
    EXPECT_FALSE(h->folderExists);
    EXPECT_EQ(h->candidateFolders, QStringList{u"/home/u/app"_qs});
    EXPECT_EQ(h->entrypoint, u"claude-desktop"_qs);
    EXPECT_EQ(h->transcript, path);
    EXPECT_EQ(h->transcriptModified, Date::fromUnix(1760000000));
    EXPECT_TRUE(h->titleIsReal);
    EXPECT_EQ(h->claudeAppID, u"local_app"_qs);
    EXPECT_EQ(h->t3ThreadID, std::nullopt); // not a T3 Code session
    EXPECT_EQ(h->startedAt, s.startedAt);
}

TEST(ClaudeCodeHistory, RecordsFromLessCompleteTranscripts)
{
    TempHome home;
    Catalogue catalogue(home);
    catalogue.hostID = [](const QString&) { return std::optional<QString>(u"local_host"_qs); };
    catalogue.appID = [](const QString&) { return std::optional<QString>(u"app_1"_qs); };
    catalogue.threadID = [](const QString&) {
        return std::optional<QString>(u"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"_qs);
    };

    // No cwd anywhere, a T3 Code entry point, no titles.
    const QString bare = home.write(
        transcript("-x", idA),
        R"({"type":"user","entrypoint":"t3-code","timestamp":"2025-10-09T08:00:00Z","message":{"content":"Hi"}})"
        "\n");
    const std::optional<HistoricSession> h = catalogue.session(bare);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->folder, std::nullopt);
    EXPECT_FALSE(h->folderExists);
    EXPECT_TRUE(h->candidateFolders.isEmpty());
    EXPECT_EQ(h->session.title, std::nullopt);
    EXPECT_TRUE(h->session.titleIsDerived);
    EXPECT_FALSE(h->titleIsReal);
    EXPECT_EQ(h->session.host, SessionHost::t3Code);
    EXPECT_EQ(h->session.hostSessionID, u"local_host"_qs); // no bridge id: from hostID
    EXPECT_EQ(h->claudeAppID, std::nullopt);               // not "local_"
    EXPECT_EQ(h->t3ThreadID, u"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"_qs);
    EXPECT_EQ(h->lastActive, *at(u"2025-10-09T08:00:00Z"));

    // Several folders: the one whose project name is the folder's slug wins; unknown entry
    // points are terminal sessions; the transcript's date stands in for missing times.
    const QString many = home.write(
        transcript("-home-u-b", idB),
        R"({"type":"user","cwd":"/home/u/a","entrypoint":"sdk-py","message":{"content":"x"}})"
        "\n"
        R"({"type":"assistant","cwd":"/home/u/b"})"
        "\n");
    setModified(many, 1760000000);
    const std::optional<HistoricSession> m = catalogue.session(many);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->folder, u"/home/u/b"_qs);
    EXPECT_EQ(m->candidateFolders, (QStringList{u"/home/u/a"_qs, u"/home/u/b"_qs}));
    EXPECT_EQ(m->session.host, SessionHost::terminal);
    EXPECT_EQ(m->lastActive, Date::fromUnix(1760000000));
    EXPECT_EQ(m->session.startedAt, Date::fromUnix(1760000000));
    EXPECT_EQ(m->t3ThreadID, std::nullopt);
}

TEST(ClaudeCodeHistory, NoRecordWithoutConversationOrForT3CodesOwnRuns)
{
    TempHome home;
    const QString quiet =
        home.write(transcript("-home-u-app", idA),
                   fixtureBytes(QStringLiteral("transcripts/no-conversation.jsonl")));
    const QString titleRun = home.write(
        transcript("-tmp-t3code-claude-title-1", idB),
        R"({"type":"user","cwd":"/tmp/t3code-claude-title-1","message":{"content":"Name this"}})"
        "\n");
    const QString ownFolder = home.write(
        transcript("-home-u--t3-w", idC),
        QStringLiteral(
            R"({"type":"user","entrypoint":"t3-code","cwd":"%1/.t3/w","message":{"content":"x"}})"
            "\n")
            .arg(home.path())
            .toUtf8());
    Catalogue catalogue(home);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_FALSE(catalogue.session(quiet)) << pass;
        EXPECT_FALSE(catalogue.session(titleRun)) << pass;
        EXPECT_FALSE(catalogue.session(ownFolder)) << pass;
    }
    // They are cached like any other: the second pass read nothing.
    EXPECT_EQ(catalogue.history.stats().headReads, 3);
}

TEST(ClaudeCodeHistory, AWarmRescanReadsNothing)
{
    TempHome home;
    for (int i = 0; i < 5; ++i) {
        const QString id = QStringLiteral("0a1b2c3d-0000-4000-8000-%1").arg(i, 12, 10, QChar(u'0'));
        home.write(QStringLiteral(".claude/projects/-p/%1.jsonl").arg(id),
                   conversation() + titleLine("ai-title", "aiTitle", QStringLiteral("T%1").arg(i)));
    }
    Catalogue catalogue(home);
    const auto cold = catalogue.scan();
    ASSERT_EQ(cold.size(), 5u);
    const std::uint64_t coldBytes = catalogue.bytes();
    const ClaudeCodeHistory::Stats coldStats = catalogue.history.stats();
    EXPECT_GT(coldBytes, 0u);
    EXPECT_EQ(coldStats.headReads, 5);
    EXPECT_EQ(coldStats.tailReads, 5);

    EXPECT_EQ(catalogue.scan(), cold);
    EXPECT_EQ(catalogue.bytes(), coldBytes);
    const ClaudeCodeHistory::Stats warm = catalogue.history.stats();
    EXPECT_EQ(warm.headReads, coldStats.headReads);
    EXPECT_EQ(warm.tailReads, coldStats.tailReads);
    EXPECT_EQ(warm.bytesRead, coldStats.bytesRead);
}

// A first read counts, and reads, each byte the summaries need once: the head's windows, the
// tail's and the title reader's look at the end overlap, and a wider head window follows a
// narrower one from the same place. A transcript no longer than the look is needed whole; a
// longer one, its head window and its last mebibyte.
TEST(ClaudeCodeHistory, AFirstReadReadsEachByteItNeedsOnce)
{
    const auto body = [](qsizetype size) {
        QByteArray out;
        while (out.size() < size)
            out += fillerLine(4000) + assistantLine(QStringLiteral("2025-10-09T08:01:00Z"));
        return out;
    };
    const QByteArray ending = titleLine("last-prompt", "lastPrompt", QStringLiteral("and then"));
    constexpr std::uint64_t look = TranscriptTitles::catalogueFirstLook;
    const QByteArray small = conversation("Small") + ending;
    const QByteArray middling = conversation("Middling") +
                                titleLine("ai-title", "aiTitle", QStringLiteral("Early title")) +
                                body(40000) + ending;
    // A first prompt the narrow head window holds, and one it cuts, which the wide one holds.
    const QByteArray longNarrow = conversation("Long") + body(qsizetype(look) + 300000) + ending;
    const QByteArray longWide =
        userLine(QString(20000, u'p'), QStringLiteral("2025-10-09T08:00:00Z")) +
        body(qsizetype(look) + 300000) + ending;
    TempHome home;
    home.write(transcript("-p", idA), small);
    home.write(transcript("-p", idB), middling);
    home.write(transcript("-p", idC), longNarrow);
    home.write(transcript("-p", "0a1b2c3d-0000-4000-8000-00000000000d"), longWide);
    const std::uint64_t needed = std::uint64_t(small.size()) + std::uint64_t(middling.size()) +
                                 (16384 + look) + (65536 + look);

    Catalogue catalogue(home);
    for (const std::optional<HistoricSession>& record : catalogue.scan())
        ASSERT_TRUE(record);
    EXPECT_EQ(std::uint64_t(catalogue.history.stats().bytesRead), needed);
    catalogue.scan();
    EXPECT_EQ(std::uint64_t(catalogue.history.stats().bytesRead), needed); // nothing changed
}

// A transcript changed between its listing and its read gives the record of the bytes it then
// holds, as a catalogue that listed it so would: grown, replaced by other bytes of the listed
// size, or cut to nothing, which gives no record.
TEST(ClaudeCodeHistory, AFileChangedAfterItsListingIsReadAsItThenIs)
{
    const QByteArray listed =
        conversation("First prompt") + titleLine("ai-title", "aiTitle", QStringLiteral("Listed"));
    const QByteArray replaced =
        conversation("Other prompt") + titleLine("ai-title", "aiTitle", QStringLiteral("Others"));
    ASSERT_EQ(listed.size(), replaced.size());
    const QByteArray grown =
        listed + userLine(QStringLiteral("Later prompt"), QStringLiteral("2025-10-09T09:00:00Z"));
    struct Case {
        const char* what;
        QByteArray after;
    };
    const Case cases[] = {
        {"unchanged", listed}, {"grown", grown}, {"replaced", replaced}, {"cut to nothing", ""}};
    for (const Case& c : cases) {
        TempHome home;
        const QString path = home.write(transcript("-home-u-app", idA), listed);
        setModified(path, 1760000000);
        Catalogue catalogue(home);
        const std::vector<ClaudeCodeHistory::File> files = catalogue.history.files();
        ASSERT_EQ(files.size(), 1u) << c.what;
        home.write(transcript("-home-u-app", idA), c.after);
        setModified(path, 1760000000);
        const std::optional<HistoricSession> got = catalogue.session(files.front());
        if (c.after.isEmpty()) {
            EXPECT_FALSE(got) << c.what;
            continue;
        }
        Catalogue fresh(home);
        const std::vector<ClaudeCodeHistory::File> now = fresh.history.files();
        ASSERT_EQ(now.size(), 1u) << c.what;
        EXPECT_EQ(got, fresh.session(now.front())) << c.what;
    }
}

// What is kept of a transcript tells it unchanged, and changed, by its listed size however
// large, as a file system that reports a huge one would list it.
TEST(ClaudeCodeHistory, AnyListedSizeTellsAnUnchangedTranscript)
{
    TempHome home;
    const QString path = home.write(transcript("-home-u-app", idA), conversation("First"));
    setModified(path, 1760000000);
    for (const std::uint64_t size :
         {std::uint64_t(1) << 47, (std::uint64_t(1) << 48) - 2, (std::uint64_t(1) << 48) - 1,
          std::uint64_t(1) << 48, (std::uint64_t(1) << 62) + 3}) {
        SCOPED_TRACE(size);
        Catalogue catalogue(home);
        const std::vector<ClaudeCodeHistory::File> files = catalogue.history.files();
        ASSERT_EQ(files.size(), 1u);
        ClaudeCodeHistory::File file = files.front();
        file.size = size;
        const std::optional<HistoricSession> first = catalogue.session(file);
        ASSERT_TRUE(first);
        const ClaudeCodeHistory::Stats before = catalogue.history.stats();
        EXPECT_EQ(catalogue.session(file), first);
        EXPECT_EQ(catalogue.history.stats(), before);
        --file.size;
        catalogue.session(file);
        EXPECT_NE(catalogue.history.stats(), before);
    }
}

TEST(ClaudeCodeHistory, AGrownFileRereadsOnlyItsTailAndTitleBytes)
{
    TempHome home;
    const QString path = home.write(transcript("-home-u-app", idA), conversation("First prompt"));
    setModified(path, 1760000000);
    Catalogue catalogue(home);
    ASSERT_TRUE(catalogue.session(path));
    const ClaudeCodeHistory::Stats before = catalogue.history.stats();
    const std::uint64_t titleBytesBefore = catalogue.history.titles().bytesRead();

    const QByteArray added =
        userLine(QStringLiteral("Second prompt"), QStringLiteral("2025-10-09T09:00:00Z")) +
        titleLine("ai-title", "aiTitle", QStringLiteral("Grown")) +
        titleLine("last-prompt", "lastPrompt", QStringLiteral("Second prompt"));
    appendFile(path, added);
    setModified(path, 1760000100);
    const std::optional<HistoricSession> h = catalogue.session(path);
    ASSERT_TRUE(h);
    const ClaudeCodeHistory::Stats after = catalogue.history.stats();
    EXPECT_EQ(after.headReads, before.headReads); // the head is kept
    EXPECT_EQ(after.tailReads, before.tailReads + 1);
    // The title reader was asked on the first read (no custom title), so it is asked again
    // and reads only the appended bytes.
    EXPECT_EQ(catalogue.history.titles().bytesRead() - titleBytesBefore,
              std::uint64_t(added.size()));
    const std::uint64_t size = std::uint64_t(QFileInfo(path).size());
    // The tail window holds the appended bytes the title reader looks at: read once.
    EXPECT_EQ(after.bytesRead - before.bytesRead, qint64(size));
    EXPECT_EQ(h->firstPrompt, u"First prompt"_qs);
    EXPECT_EQ(h->lastPrompt, u"Second prompt"_qs);
    EXPECT_EQ(h->session.title, u"Grown"_qs);
    EXPECT_EQ(h->lastActive, *at(u"2025-10-09T09:00:00Z"));

    // A custom title appended later is taken from the tail.
    appendFile(path, titleLine("custom-title", "customTitle", QStringLiteral("Mine")));
    setModified(path, 1760000200);
    EXPECT_EQ(catalogue.session(path)->session.title, u"Mine"_qs);
}

TEST(ClaudeCodeHistory, IncompleteHeadsTruncationAndRewritesStartOver)
{
    TempHome home;
    // No first prompt yet and the head window not full: a later prompt must be found.
    const QString path = home.write(
        transcript("-home-u-app", idA),
        R"({"type":"user","cwd":"/home/u/app","message":{"content":"<command-name>/init</command-name>"}})"
        "\n");
    setModified(path, 1760000000);
    Catalogue catalogue(home);
    EXPECT_EQ(catalogue.session(path)->firstPrompt, std::nullopt);
    appendFile(path,
               userLine(QStringLiteral("Now a prompt"), QStringLiteral("2025-10-09T08:00:00Z")));
    setModified(path, 1760000100);
    EXPECT_EQ(catalogue.session(path)->firstPrompt, u"Now a prompt"_qs);
    EXPECT_EQ(catalogue.history.stats().headReads, 2);

    // Truncated: from scratch.
    writeFile(path, conversation("Rewritten A"));
    setModified(path, 1760000200);
    EXPECT_EQ(catalogue.session(path)->firstPrompt, u"Rewritten A"_qs);
    EXPECT_EQ(catalogue.history.stats().headReads, 3);

    // Same size, new date: from scratch.
    writeFile(path, conversation("Rewritten B"));
    setModified(path, 1760000300);
    EXPECT_EQ(catalogue.session(path)->firstPrompt, u"Rewritten B"_qs);
    EXPECT_EQ(catalogue.history.stats().headReads, 4);
}

TEST(ClaudeCodeHistory, AVanishedFileKeepsItsSummaryAndForgetDropsThem)
{
    TempHome home;
    const QString a = home.write(transcript("-p", idA), conversation());
    const QString b = home.write(transcript("-p", idB), conversation());
    Catalogue catalogue(home);
    const std::vector<ClaudeCodeHistory::File> files = catalogue.history.files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_TRUE(catalogue.session(files[0]));
    ASSERT_TRUE(catalogue.session(files[1]));

    // Gone after it was listed with a new date: no record, the cached summary stays.
    QFile::remove(a);
    ClaudeCodeHistory::File stale = files[0].url == a ? files[0] : files[1];
    stale.modified = stale.modified + 5;
    EXPECT_FALSE(catalogue.session(stale));
    ClaudeCodeHistory::File original = files[0].url == a ? files[0] : files[1];
    const qint64 reads = catalogue.history.stats().headReads;
    EXPECT_TRUE(catalogue.session(original));
    EXPECT_EQ(catalogue.history.stats().headReads, reads);

    // forget(except:) drops the others; forget() drops everything.
    catalogue.history.forget(
        std::vector<ClaudeCodeHistory::File>{files[0].url == b ? files[0] : files[1]});
    EXPECT_FALSE(catalogue.session(original)); // forgotten, and the file is gone
    const ClaudeCodeHistory::File bFile = files[0].url == b ? files[0] : files[1];
    EXPECT_TRUE(catalogue.session(bFile));
    EXPECT_EQ(catalogue.history.stats().headReads, reads);
    catalogue.history.forget();
    EXPECT_TRUE(catalogue.session(bFile));
    EXPECT_EQ(catalogue.history.stats().headReads, reads + 1);
}

// Many transcripts, some of one session id in two project folders: each keeps its own record,
// found again by its path while its file is unchanged, through the table's growth and after
// others are forgotten or replaced.
TEST(ClaudeCodeHistory, EachTranscriptKeepsItsOwnRecordByPath)
{
    TempHome home;
    const auto idOf = [](int i) {
        return QStringLiteral("0a1b2c3d-0000-4000-8000-%1").arg(i, 12, 10, QChar(u'0'));
    };
    const auto promptOf = [](const QString& slug, int i) {
        return QStringLiteral("Prompt %1 in %2").arg(i).arg(slug);
    };
    const auto write = [&](const QString& slug, int i, const QString& prompt) {
        return home.write(QStringLiteral(".claude/projects/%1/%2.jsonl").arg(slug, idOf(i)),
                          conversation(prompt.toUtf8().constData()));
    };
    for (int i = 0; i < 60; ++i) {
        const QString slug = QStringLiteral("-p%1").arg(i % 3);
        write(slug, i, promptOf(slug, i));
        if (i < 12)
            write(QStringLiteral("-q"), i, promptOf(QStringLiteral("-q"), i));
    }
    Catalogue catalogue(home);
    const auto shared = [&](const ClaudeCodeHistory::File& file) {
        return catalogue.history.sharedSession(file, catalogue.hostID, catalogue.appID,
                                               catalogue.threadID,
                                               [](const QString&) { return false; });
    };
    const std::vector<ClaudeCodeHistory::File> files = catalogue.history.files();
    ASSERT_EQ(files.size(), 72u);
    std::vector<std::shared_ptr<const HistoricSession>> first;
    for (const ClaudeCodeHistory::File& file : files) {
        first.push_back(shared(file));
        ASSERT_TRUE(first.back()) << file.url.toStdString();
        const int i = file.sessionID.right(12).toInt();
        EXPECT_EQ(first.back()->firstPrompt, promptOf(file.slug, i)) << file.url.toStdString();
        EXPECT_EQ(first.back()->transcript, file.url);
    }
    const auto reads = [&] { return catalogue.history.stats().headReads; };
    const qint64 cold = reads();
    EXPECT_EQ(cold, 72);
    for (std::size_t k = 0; k < files.size(); ++k)
        EXPECT_EQ(shared(files[k]), first[k]) << files[k].url.toStdString();
    EXPECT_EQ(reads(), cold);

    // Every other one forgotten: the rest stand, the forgotten are read again as they were.
    std::vector<ClaudeCodeHistory::File> kept;
    for (std::size_t k = 0; k < files.size(); k += 2)
        kept.push_back(files[k]);
    catalogue.history.forget(kept);
    for (std::size_t k = 0; k < files.size(); k += 2)
        EXPECT_EQ(shared(files[k]), first[k]) << files[k].url.toStdString();
    EXPECT_EQ(reads(), cold);
    for (std::size_t k = 1; k < files.size(); k += 2) {
        const std::shared_ptr<const HistoricSession> again = shared(files[k]);
        ASSERT_TRUE(again);
        EXPECT_NE(again, first[k]);
        EXPECT_EQ(*again, *first[k]) << files[k].url.toStdString();
        first[k] = again;
    }
    EXPECT_EQ(reads(), cold + 36);

    // A listing whose paths were let go as its files were read keeps the same records.
    std::vector<ClaudeCodeHistory::File> readOnce = files;
    for (ClaudeCodeHistory::File& file : readOnce) {
        ClaudeCodeHistory::letGoOfPath(file);
        EXPECT_TRUE(file.url.isEmpty());
    }
    catalogue.history.forget(readOnce);
    for (std::size_t k = 0; k < files.size(); ++k)
        EXPECT_EQ(shared(files[k]), first[k]) << files[k].url.toStdString();
    EXPECT_EQ(reads(), cold + 36);

    // One of the session ids held twice, rewritten shorter in one of its folders (a longer one
    // would be read as grown): that record alone
    // is made again.
    const auto inQ = std::find_if(files.begin(), files.end(), [](const auto& file) {
        return file.slug == u"-q" && file.sessionID.endsWith(u"000000000005");
    });
    ASSERT_NE(inQ, files.end());
    write(QStringLiteral("-q"), 5, QStringLiteral("Rewritten"));
    const std::vector<ClaudeCodeHistory::File> now = catalogue.history.files();
    ASSERT_EQ(now.size(), files.size());
    for (const ClaudeCodeHistory::File& file : now) {
        const auto was = std::find_if(files.begin(), files.end(),
                                      [&](const auto& other) { return other.url == file.url; });
        ASSERT_NE(was, files.end());
        const std::shared_ptr<const HistoricSession> record = shared(file);
        ASSERT_TRUE(record);
        if (file.url == inQ->url) {
            EXPECT_EQ(record->firstPrompt, QStringLiteral("Rewritten"));
            EXPECT_EQ(shared(file), record);
        } else {
            EXPECT_EQ(record, first[std::size_t(was - files.begin())]) << file.url.toStdString();
        }
    }
    EXPECT_EQ(reads(), cold + 37);
}

TEST(ClaudeCodeHistory, IsFolder)
{
    TempHome home;
    EXPECT_TRUE(ClaudeCodeHistory::isFolder(home.path()));
    EXPECT_FALSE(ClaudeCodeHistory::isFolder(home.write(QStringLiteral("f"), "x")));
    EXPECT_FALSE(ClaudeCodeHistory::isFolder(home.path() + QStringLiteral("/missing")));
}

TEST(ClaudeCodeHistory, ACustomTitleInTheTailSparesTheTitleReader)
{
    TempHome home;
    const QString path = home.write(
        transcript("-home-u-app", idA),
        conversation() + titleLine("custom-title", "customTitle", QStringLiteral("Named")) +
            titleLine("ai-title", "aiTitle", QStringLiteral("Guessed")));
    setModified(path, 1760000000);
    Catalogue catalogue(home);
    EXPECT_EQ(catalogue.session(path)->session.title, u"Named"_qs);
    EXPECT_EQ(catalogue.history.titles().bytesRead(), 0u);
    // Kept for every transcript of a long history, a title takes a byte a character.
    EXPECT_EQ(catalogue.session(path)->session.title.heldBytes(), 5u);

    // The custom title scrolls out of the tail window: it is remembered, a newer AI title is
    // taken from the tail, and the title reader is still not asked.
    QByteArray more;
    while (more.size() < 70000)
        more += fillerLine(1000);
    more += assistantLine(QStringLiteral("2025-10-09T09:00:00Z")) +
            titleLine("ai-title", "aiTitle", QStringLiteral("Newer guess")) +
            titleLine("last-prompt", "lastPrompt", QStringLiteral("Go on"));
    appendFile(path, more);
    setModified(path, 1760000100);
    const std::optional<HistoricSession> h = catalogue.session(path);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->session.title, u"Named"_qs);
    EXPECT_TRUE(h->titleIsReal);
    EXPECT_EQ(h->lastPrompt, u"Go on"_qs);
    EXPECT_EQ(catalogue.history.titles().bytesRead(), 0u);

    // Once rewritten from scratch without the title in the tail, the reader is asked.
    const QByteArray rewritten = more + conversation();
    writeFile(path, rewritten);
    setModified(path, 1760000200);
    EXPECT_EQ(catalogue.session(path)->session.title, u"Newer guess"_qs);
    EXPECT_EQ(catalogue.session(path)->session.title.heldBytes(), 11u);
    EXPECT_EQ(catalogue.history.titles().bytesRead(), std::uint64_t(rewritten.size()));
}

TEST(ClaudeCodeHistory, ConcurrentScansAgreeWithASingleOne)
{
    TempHome home;
    for (int i = 0; i < 20; ++i) {
        const QString id = QStringLiteral("0a1b2c3d-0000-4000-8000-%1").arg(i, 12, 10, QChar(u'0'));
        home.write(QStringLiteral(".claude/projects/-p/%1.jsonl").arg(id),
                   conversation() + titleLine("ai-title", "aiTitle", QStringLiteral("T%1").arg(i)));
    }
    Catalogue reference(home);
    const auto expected = reference.scan();

    Catalogue shared(home);
    std::vector<std::thread> threads;
    std::vector<std::vector<std::optional<HistoricSession>>> results(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared, &results, t] {
            for (int round = 0; round < 5; ++round) {
                results[t] = shared.scan();
                if (t == 0 && round == 2)
                    shared.history.forget();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}

// The head's last activity is read only when the end of the transcript has none, as when it
// ends in a long run of lines that are not turns; a file that grows that way keeps finding it.
TEST(ClaudeCodeHistory, TheHeadGivesTheLastActivityWhenTheEndHasNone)
{
    TempHome home;
    QByteArray bytes = userLine(QStringLiteral("Start"), QStringLiteral("2025-10-09T08:00:00Z")) +
                       assistantLine(QStringLiteral("2025-10-09T08:01:00Z")) +
                       assistantLine(QStringLiteral("2025-10-09T08:02:00Z"));
    for (int i = 0; i < 40; ++i)
        bytes += fillerLine(2000);
    const QString path = home.write(transcript("-home-u-app", idA), bytes);
    setModified(path, 1760000000);
    Catalogue catalogue(home);
    std::optional<HistoricSession> h = catalogue.session(path);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->lastActive, *at(u"2025-10-09T08:02:00Z"));

    QByteArray more;
    for (int i = 0; i < 10; ++i)
        more += fillerLine(2000);
    appendFile(path, more);
    setModified(path, 1760000100);
    h = catalogue.session(path);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->lastActive, *at(u"2025-10-09T08:02:00Z"));

    // With a turn at its end, the tail's own time counts.
    appendFile(path, assistantLine(QStringLiteral("2025-10-09T09:00:00Z")));
    setModified(path, 1760000200);
    EXPECT_EQ(catalogue.session(path)->lastActive, *at(u"2025-10-09T09:00:00Z"));

    // The head's time was hidden behind the tail's, not lost: once the turn scrolls out of the
    // end again, it counts again.
    appendFile(path, more + more + more + more + more + more + more);
    setModified(path, 1760000300);
    EXPECT_EQ(catalogue.session(path)->lastActive, *at(u"2025-10-09T08:02:00Z"));
}

// A transcript caught halfway through writing a line: the title reader goes on from the last
// whole line it read, so a title line finished later is found.
TEST(ClaudeCodeHistory, ATitleLineFinishedAfterARead)
{
    TempHome home;
    const QByteArray line = titleLine("ai-title", "aiTitle", QStringLiteral("Finished later"));
    const qsizetype cut = line.size() / 2;
    const QString path =
        home.write(transcript("-home-u-app", idA), conversation("First") + line.first(cut));
    setModified(path, 1760000000);
    Catalogue catalogue(home);
    std::optional<HistoricSession> h = catalogue.session(path);
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->session.title);

    appendFile(path, line.sliced(cut));
    setModified(path, 1760000100);
    h = catalogue.session(path);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->session.title, u"Finished later"_qs);
    EXPECT_EQ(h->firstPrompt, u"First"_qs);
    EXPECT_EQ(h->startedAt, *at(u"2025-10-09T08:00:00Z"));
}

// The end's folder, branch and entry point stand in for those the head does not name, and only
// for those; a grown transcript whose new end alone is read keeps to the same rule.
TEST(ClaudeCodeHistory, TheEndNamesOnlyWhatTheHeadLacks)
{
    struct Case {
        bool folder;
        bool branch;
        bool entrypoint;
    };
    const Case cases[] = {{true, true, true},
                          {false, false, false},
                          {false, true, true},
                          {true, false, true},
                          {true, true, false}};
    const auto end = [](const char* name, const char* entrypoint, const char* time) {
        return QByteArray(R"({"type":"assistant","timestamp":")") + time + R"(","cwd":"/home/u/)" +
               name + R"(","gitBranch":")" + name + R"(","entrypoint":")" + entrypoint +
               R"(","message":{"content":"ok"}})" + "\n";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.folder << c.branch << c.entrypoint);
        TempHome home;
        QByteArray bytes = R"({"type":"user","timestamp":"2025-10-09T08:00:00Z")";
        if (c.folder)
            bytes += R"(,"cwd":"/home/u/early")";
        if (c.branch)
            bytes += R"(,"gitBranch":"early")";
        if (c.entrypoint)
            bytes += R"(,"entrypoint":"claude-desktop")";
        bytes += R"(,"message":{"role":"user","content":"Start"}})"
                 "\n";
        // Past the head's window: only the end's look sees what follows.
        for (int i = 0; i < 20; ++i)
            bytes += fillerLine(2000);
        bytes += end("late", "claude-vscode", "2025-10-09T09:00:00Z");
        const QString path = home.write(transcript("-home-u-x", idA), bytes);
        setModified(path, 1760000000);
        Catalogue catalogue(home);
        const auto expect = [&](const char* name, const char* entrypoint) {
            const std::optional<HistoricSession> h = catalogue.session(path);
            ASSERT_TRUE(h);
            EXPECT_EQ(h->candidateFolders,
                      QStringList{c.folder ? u"/home/u/early"_qs
                                           : QStringLiteral("/home/u/") + QLatin1String(name)});
            EXPECT_EQ(h->session.branch, c.branch ? u"early"_qs : QString::fromLatin1(name));
            EXPECT_EQ(h->entrypoint,
                      c.entrypoint ? u"claude-desktop"_qs : QString::fromLatin1(entrypoint));
        };
        expect("late", "claude-vscode");
        appendFile(path, fillerLine(2000) + end("later", "sdk-py", "2025-10-09T10:00:00Z"));
        setModified(path, 1760000100);
        expect("later", "sdk-py");
    }
}

// Transcripts are opened through the projects folder the listing held; what is not a regular
// file by the time it is read is still refused without waiting, and a file named by a path
// outside that folder is opened by its path.
TEST(ClaudeCodeHistory, ReadsThroughTheListedFolderAndRefusesWhatIsNoLongerAFile)
{
    TempHome home;
    const QString a = home.write(transcript("-p1", idA), conversation("First"));
    const QString b = home.write(transcript("-p2", idB), conversation("Second"));
    // A folder named beyond ASCII, as the slug of a folder with accents is.
    const QString accented =
        home.write(QStringLiteral(".claude/projects/-home-caf\u00e9-\u00fcber/%1.jsonl")
                       .arg(QLatin1String(idC)),
                   conversation("Fourth"));
    Catalogue catalogue(home);
    const std::vector<ClaudeCodeHistory::File> files = catalogue.history.files();
    ASSERT_EQ(files.size(), 3u);
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_EQ(::mkfifo(QFile::encodeName(b).constData(), 0600), 0);
    for (const ClaudeCodeHistory::File& file : files) {
        const std::optional<HistoricSession> record = catalogue.session(file);
        if (file.url == a || file.url == accented) {
            ASSERT_TRUE(record);
            EXPECT_EQ(record->firstPrompt,
                      file.url == a ? QStringLiteral("First") : QStringLiteral("Fourth"));
        } else {
            EXPECT_FALSE(record);
        }
    }

    TempHome elsewhere;
    const QString c = elsewhere.write(QStringLiteral("kept/%1.jsonl").arg(QLatin1String(idC)),
                                      conversation("Third"));
    ClaudeCodeHistory::File outside = files.front();
    outside.url = c;
    outside.sessionID = QLatin1String(idC);
    outside.size = std::uint64_t(QFileInfo(c).size());
    const std::optional<HistoricSession> record = catalogue.session(outside);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->firstPrompt, QStringLiteral("Third"));
}
