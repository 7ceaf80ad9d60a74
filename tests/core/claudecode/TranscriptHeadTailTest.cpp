/*
 * Checks how the head and tail of a transcript are read, at two levels. Some tests pass a window
 * of bytes straight to the parsers; others write a file in a temporary home, list it, and compare
 * the result with the windows and bytes counted on the way. A slow reference reader parses the
 * lines in plain order, and seeded random transcripts must give the same values from both readers.
 * A listed file carries the size it had when it was listed, so the order of writing, listing and
 * appending matters in the file tests.
 */
#include "core/claudecode/TranscriptHeadTail.h"

#include "TranscriptFiles.h"
#include "core/base/DisplayText.h"
#include "core/base/IsoTimestamp.h"
#include "core/claudecode/TranscriptLines.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace purrlot;
using namespace purrlot::test;
using namespace purrlot::TranscriptHeadTail;

namespace {

// Expected times go through the ISO parser, so they are compared as dates and not as text.
OptionalDate at(const char16_t* text)
{
    return IsoTimestamp::parse(text);
}

// Adds up the windows a read reports and the bytes in them, so that a test can check the cost of a
// read as well as its answer.
struct Reads {
    int windows = 0;
    std::uint64_t bytes = 0;
    // The returned function holds a pointer to this object, so the object must stay in place and
    // outlive the read that calls it. Each call stands for one window, and its argument is the
    // number of bytes of that window.
    WindowCounter counter()
    {
        return [this](std::uint64_t n) {
            ++windows;
            bytes += n;
        };
    }
};

// Builds the entry that a listing would give for the path: "p/t.jsonl" becomes the name "t" in the
// folder "p". The size is taken at the moment of the call and does not follow later appends, which
// the tests on recorded sizes depend on. The date stays at its default.
TranscriptFile listed(const QString& path)
{
    const QFileInfo info(path);
    return TranscriptFile{path, info.completeBaseName(), info.dir().dirName(),
                          std::uint64_t(info.size()), Date{}};
}

// The whole fixture is one window that reaches the end of the file, so its last line is parsed as
// a full line even without a line feed, and the scan for cut lines stays out of it.
TranscriptHead headOf(const QString& fixtureName)
{
    return parseHead(fixtureBytes(QStringLiteral("transcripts/") + fixtureName), true);
}

// The window starts at the beginning of the file, so the first line is kept and not dropped as the
// rest of a cut one.
TranscriptTail tailOf(const QString& fixtureName)
{
    return parseTail(fixtureBytes(QStringLiteral("transcripts/") + fixtureName), true);
}

} // namespace

// One fixture for each way a head can be written or be misleading. The same fixtures are partly
// read again as tails further down, where some answers differ on purpose.
TEST(TranscriptHeadTail, HeadsOfFixtures)
{
    const TranscriptHead spaced = headOf(QStringLiteral("spaced.jsonl"));
    EXPECT_EQ(spaced.folders, QStringList{QStringLiteral("/home/u/spaced")});
    EXPECT_EQ(spaced.branch, QStringLiteral("dev"));
    EXPECT_EQ(spaced.entrypoint, QStringLiteral("cli"));
    EXPECT_EQ(spaced.startedAt, at(u"2025-10-09T08:00:00Z"));
    EXPECT_EQ(spaced.firstPrompt, QStringLiteral("Spaced out"));
    EXPECT_TRUE(spaced.hasConversation);

    const TranscriptHead offsets = headOf(QStringLiteral("offsets.jsonl"));
    EXPECT_EQ(offsets.startedAt, at(u"2025-10-09T08:00:00Z"));
    EXPECT_EQ(offsets.lastActive, at(u"2025-10-09T08:45:00Z"));

    const TranscriptHead scheduled = headOf(QStringLiteral("scheduled.jsonl"));
    EXPECT_EQ(scheduled.firstPrompt, QStringLiteral("Run the nightly checks"));
    EXPECT_TRUE(scheduled.isScheduled);

    // Command and reminder blocks are passed over to the first real prompt.
    const TranscriptHead commands = headOf(QStringLiteral("command-blocks.jsonl"));
    EXPECT_EQ(commands.firstPrompt, QStringLiteral("Explain a.c"));
    EXPECT_FALSE(commands.isScheduled);

    // Side conversations and meta lines count for nothing in the head.
    const TranscriptHead side = headOf(QStringLiteral("sidechain.jsonl"));
    EXPECT_EQ(side.firstPrompt, QStringLiteral("Main question"));
    EXPECT_EQ(side.folders, QStringList{QStringLiteral("/home/u/app")});
    EXPECT_EQ(side.startedAt, at(u"2025-10-09T08:00:00Z"));
    // The same time as the start: the head leaves out the side conversation that moves the tail of
    // this fixture on to 08:00:01.
    EXPECT_EQ(side.lastActive, at(u"2025-10-09T08:00:00Z"));

    const TranscriptHead bridged = headOf(QStringLiteral("bridged.jsonl"));
    EXPECT_EQ(bridged.bridgeID, QStringLiteral("cse_abc123"));
    EXPECT_EQ(bridged.startedAt, at(u"2025-10-09T08:00:00Z"));

    const TranscriptHead none = headOf(QStringLiteral("no-conversation.jsonl"));
    // A system line gives a time but does not make a conversation, so the two answers are
    // independent of each other.
    EXPECT_FALSE(none.hasConversation);
    EXPECT_EQ(none.lastActive, at(u"2025-10-09T08:00:00Z")); // system lines are activity
    EXPECT_EQ(none.firstPrompt, std::nullopt);
}

TEST(TranscriptHeadTail, HeadPassesOverOtherTypesAndFollowsTheUsablePrompt)
{
    // The summary and snapshot lines are skipped by type, so neither "/skipped" nor 07:00 shows
    // up. The attachment gives the start and the first folder, and the command line repeats that
    // folder without a second entry. That command line is also marked as scheduled but has no
    // usable prompt, so the next user line decides both the prompt and the scheduled flag.
    const TranscriptHead head = parseHead(
        R"({"type":"summary","cwd":"/skipped","timestamp":"2025-10-09T07:00:00Z"})"
        "\n"
        R"({"type":"file-history-snapshot","cwd":"/skipped"})"
        "\n"
        R"({"type":"attachment","cwd":"/first","timestamp":"2025-10-09T07:30:00Z"})"
        "\n"
        R"({"type":"user","cwd":"/first","origin":{"subkind":"scheduled-trigger"},"message":{"content":"<command-name>x</command-name>"}})"
        "\n"
        R"({"type":"user","cwd":"/second","gitBranch":"b","message":{"content":"Real"}})"
        "\n"
        R"({"type":"user","message":{"content":"Later"}})"
        "\n"
        R"({"isSidechain":"true","type":"user"})"
        "\n",
        true);
    EXPECT_EQ(head.folders, (QStringList{QStringLiteral("/first"), QStringLiteral("/second")}));
    EXPECT_EQ(head.startedAt, at(u"2025-10-09T07:30:00Z"));
    // The user lines here carry no timestamp, so nothing else could set the last activity either.
    EXPECT_EQ(head.lastActive, std::nullopt); // an attachment is no conversation
    EXPECT_EQ(head.firstPrompt, QStringLiteral("Real"));
    EXPECT_FALSE(head.isScheduled); // follows the line the prompt came from
    EXPECT_EQ(head.branch, QStringLiteral("b"));

    // A window that ends just after a line feed has no cut line to scan.
    const TranscriptHead whole = parseHead(R"({"type":"user","message":{"content":"Hi"}})"
                                           "\n",
                                           false);
    EXPECT_EQ(whole.firstPrompt, QStringLiteral("Hi"));
    EXPECT_FALSE(whole.firstPromptCut);
}

// The scan is for a last line that the window cut, which is no valid JSON any more. The calls
// share one head, so each step also shows what the scan adds to or leaves alone in what is there
// already.
TEST(TranscriptHeadTail, CutLineScan)
{
    TranscriptHead head;
    tolerantScan(R"({"type":"user","isSidechain":true,"message":{"content":"side)", head);
    // Side conversations and assistant lines must leave the head exactly as it was, the
    // conversation flag included.
    EXPECT_EQ(head, TranscriptHead{});
    tolerantScan(R"({"type":"assistant","cwd":"/a","message":{"content":"x)", head);
    EXPECT_EQ(head, TranscriptHead{});

    // The strings are raw, so the backslashes are part of the JSON. The quote in the folder is
    // escaped and must not end the value early. The first text is a command block, so the scan has
    // to go on to the second one, which has no closing quote and runs to the end of the piece.
    tolerantScan(R"({"type":"user","cwd":"/w\"q","gitBranch":"main","entrypoint":"cli",)"
                 R"("timestamp":"2025-10-09T08:00:00.5Z","origin":{"subkind":"scheduled-trigger"},)"
                 R"("message":{"content":[{"type":"text","text":"<command-name>c</command-name>"},)"
                 R"({"type":"text","text":"Tab\there caf\u00e9 and more that is cu)",
                 head);
    EXPECT_TRUE(head.hasConversation);
    EXPECT_EQ(head.folders, QStringList{QStringLiteral("/w\"q")});
    EXPECT_EQ(head.branch, QStringLiteral("main"));
    EXPECT_EQ(head.entrypoint, QStringLiteral("cli"));
    EXPECT_EQ(head.startedAt, at(u"2025-10-09T08:00:00.5Z"));
    EXPECT_TRUE(head.firstPromptCut);
    EXPECT_TRUE(head.isScheduled);
    EXPECT_EQ(head.firstPrompt, QStringLiteral("Tab\there café and more that is cu"));
    // The scan takes the timestamp as the start only; the last activity stays unset although the
    // cut line is a user line with a time.
    EXPECT_EQ(head.lastActive, std::nullopt);

    // A later cut line leaves what is known in place.
    tolerantScan(R"({"type":"user","cwd":"/other","gitBranch":"dev","message":{"content":"New)",
                 head);
    // Folders add up over the lines, while the branch and the prompt keep the first value found.
    EXPECT_EQ(head.folders, (QStringList{QStringLiteral("/w\"q"), QStringLiteral("/other")}));
    EXPECT_EQ(head.branch, QStringLiteral("main"));
    EXPECT_EQ(head.firstPrompt, QStringLiteral("Tab\there café and more that is cu"));
}

// Tails look for the latest values, so titles and prompts written after the last message count,
// while time and folder come from a conversation line.
TEST(TranscriptHeadTail, TailsOfFixtures)
{
    const TranscriptTail titles = tailOf(QStringLiteral("trailing-titles.jsonl"));
    EXPECT_EQ(titles.lastPrompt, QStringLiteral("Fix the login bug"));
    EXPECT_EQ(titles.aiTitle, QStringLiteral("Login bug"));
    EXPECT_EQ(titles.lastActive, at(u"2025-10-09T08:00:05.250Z"));
    EXPECT_EQ(titles.folders, QStringList{QStringLiteral("/home/u/app")});
    EXPECT_TRUE(titles.hasConversation);

    const TranscriptTail cut = tailOf(QStringLiteral("cut-last-line.jsonl"));
    EXPECT_EQ(cut.lastActive, at(u"2025-10-09T08:01:00Z"));

    // A side conversation gives the last activity, but not the folder.
    const TranscriptTail side = tailOf(QStringLiteral("sidechain.jsonl"));
    EXPECT_TRUE(side.hasConversation);
    EXPECT_EQ(side.lastActive, at(u"2025-10-09T08:00:01Z"));
    EXPECT_TRUE(side.folders.isEmpty());

    const TranscriptTail bridged = tailOf(QStringLiteral("bridged.jsonl"));
    EXPECT_EQ(bridged.bridgeID, QStringLiteral("cse_abc123"));
    EXPECT_EQ(bridged.customTitle, QStringLiteral("Release plan"));
    EXPECT_EQ(bridged.aiTitle, QStringLiteral("Planning a release"));
    EXPECT_EQ(bridged.entrypoint, std::nullopt); // the assistant line carries none

    const TranscriptTail none = tailOf(QStringLiteral("no-conversation.jsonl"));
    EXPECT_FALSE(none.hasConversation);
    EXPECT_EQ(none.lastActive, at(u"2025-10-09T08:00:00Z"));
}

// Each usable value is followed by one that must not replace it: a blank title after "Second", a
// command after "Do it".
TEST(TranscriptHeadTail, TailKeepsTheLastUsableValues)
{
    const QByteArray window =
        R"(cut first line","type":"custom-title","customTitle":"Cut"})"
        "\n"
        R"({"type":"custom-title","customTitle":"First"})"
        "\n"
        R"({"type":"custom-title","customTitle":"Second"})"
        "\n"
        R"({"type":"custom-title","customTitle":"   "})"
        "\n"
        R"({"type":"last-prompt","lastPrompt":"Do it"})"
        "\n"
        R"({"type":"last-prompt","lastPrompt":"<command-name>/clear</command-name>"})"
        "\n"
        R"({"type":"ai-title","aiTitle":"Side","isSidechain":true})"
        "\n"
        R"({"type" : "user", "timestamp":"2025-10-09T08:00:00Z", "cwd":"/main"})"
        "\n"
        R"({"type":"assistant","timestamp":"2025-10-09T08:05:00Z","isMeta":true,"cwd":"/meta"})"
        "\n"
        R"({"type":"user","timestamp":"not a time","cwd":"/broken"})"
        "\n"
        R"({"type":"summary","timestamp":"2025-10-09T09:00:00Z"})"
        "\n";
    // The window does not start the file, so the piece before the first line feed is dropped. For
    // the time, the lines count from the end: the summary at 09:00 is no conversation, the user
    // line has a time that cannot be read, and the meta line at 08:05 is the first that fits. The
    // search ends there, so "/main" further up is not used as a folder.
    const TranscriptTail tail = parseTail(window, false);
    EXPECT_EQ(tail.customTitle, QStringLiteral("Second"));
    EXPECT_EQ(tail.lastPrompt, QStringLiteral("Do it"));
    EXPECT_EQ(tail.aiTitle, std::nullopt);
    EXPECT_EQ(tail.lastActive, at(u"2025-10-09T08:05:00Z"));
    EXPECT_TRUE(tail.folders.isEmpty()); // the meta line gave the time, not the folder
    EXPECT_TRUE(tail.hasConversation);

    // From the start of the file the first line counts.
    EXPECT_EQ(parseTail(R"({"type":"custom-title","customTitle":"Only"})", true).customTitle,
              QStringLiteral("Only"));
    // The same bytes as a window from the middle of a file: the only line may be the rest of a
    // longer one, so it gives nothing.
    EXPECT_EQ(parseTail(R"({"type":"custom-title","customTitle":"Only"})", false).customTitle,
              std::nullopt);
}

// A file shorter than the first window is read whole from either end, so a second, wider window
// could add nothing and must not be asked for.
TEST(TranscriptHeadTail, SmallFilesAreReadOnceAtEachEnd)
{
    TempHome home;
    QByteArray bytes =
        userLine(QStringLiteral("Start here"), QStringLiteral("2025-10-09T08:00:00Z"));
    while (bytes.size() < 10000)
        bytes += fillerLine(500);
    // The user line has 120 bytes and twenty fillers of 500 bring the total to 10120, so cutting
    // at 10000 also leaves an unfinished last line.
    const QString path = home.write(QStringLiteral("p/t.jsonl"), bytes.left(10000));
    const TranscriptFile file = listed(path);
    ASSERT_EQ(file.size, 10000u);

    Reads headReads, tailReads;
    const auto head = readHeadUntimed(file, headReads.counter());
    ASSERT_TRUE(head);
    // The second member is the size of the window that was asked for, not the 10000 bytes the file
    // could give.
    EXPECT_EQ(head->second, 16384);
    EXPECT_EQ(head->first.firstPrompt, QStringLiteral("Start here"));
    EXPECT_EQ(headReads.windows, 1);
    EXPECT_EQ(headReads.bytes, 10000u);

    const TranscriptTail tail = readTailUntimed(file, tailReads.counter());
    EXPECT_EQ(tailReads.windows, 1); // starts at offset 0: no second window
    EXPECT_EQ(tail.folders, QStringList{QStringLiteral("/home/u/app")}); // the first line counts
    EXPECT_EQ(tail.lastActive, at(u"2025-10-09T08:00:00Z"));

    // Empty and unreadable files: no head, an empty tail.
    const TranscriptFile empty = listed(home.write(QStringLiteral("p/e.jsonl"), QByteArray()));
    EXPECT_FALSE(readHeadUntimed(empty, {}));
    EXPECT_EQ(readTailUntimed(empty, {}), TranscriptTail{});
    // The copy keeps the recorded size of 10000, so it is the missing file that gives the empty
    // answer and not a size of zero. The empty counter shows that counting is optional.
    TranscriptFile missing = file;
    missing.url += QStringLiteral(".gone");
    EXPECT_FALSE(readHeadUntimed(missing, {}));
    EXPECT_EQ(readTailUntimed(missing, {}), TranscriptTail{});
}

// A prompt that the first window cuts is not good enough for the head: the reader starts again
// with the wider window and replaces the cut text with the whole one.
TEST(TranscriptHeadTail, AFirstPromptCutAt16KiBIsReadAgainWhole)
{
    TempHome home;
    // The attachment line takes 16087 bytes. In the user line after it the prompt starts 92 bytes
    // in, since JSON objects are written with sorted keys and "content" comes before "role". The
    // prompt of 300 characters thus starts at 16179 and the window ends 205 characters into it.
    // The two assertions on offsets guard this layout: a longer folder or another key in either
    // line could move the cut out of the prompt.
    QByteArray bytes = line({{"type", QStringLiteral("attachment")},
                             {"cwd", QStringLiteral("/home/u/app")},
                             {"timestamp", QStringLiteral("2025-10-09T07:59:00Z")},
                             {"data", QString(16000, u'a')}});
    const QString prompt = QStringLiteral("word ").repeated(59) + QStringLiteral("last!");
    bytes += userLine(prompt, QStringLiteral("2025-10-09T08:00:00Z"));
    ASSERT_LT(bytes.indexOf("word"), 16384);
    ASSERT_GT(bytes.indexOf("last!"), 16384); // the window cuts the prompt itself
    while (bytes.size() < 30000)
        bytes += fillerLine(1000);
    const TranscriptFile file = listed(home.write(QStringLiteral("p/t.jsonl"), bytes));

    // The first window alone: a cut prompt, marked as such.
    const TranscriptHead first = parseHead(QByteArrayView(bytes).first(16384), false);
    EXPECT_TRUE(first.firstPromptCut);
    ASSERT_TRUE(first.firstPrompt);
    // A cut prompt is a true beginning of the full one, without a piece of JSON or a broken
    // character at its end.
    EXPECT_TRUE(prompt.startsWith(*first.firstPrompt));
    EXPECT_LT(first.firstPrompt->size(), prompt.size());

    Reads reads;
    const auto head = readHeadUntimed(file, reads.counter());
    ASSERT_TRUE(head);
    EXPECT_EQ(reads.windows, 2);
    // The second window starts at offset 0 again, so the first 16384 bytes are counted twice. The
    // file is shorter than 65536 bytes, so the second read adds just its size.
    EXPECT_EQ(reads.bytes, 16384u + std::uint64_t(bytes.size()));
    EXPECT_EQ(head->second, 65536);
    EXPECT_EQ(head->first.firstPrompt, prompt);
    // The mark from the first window must not survive in the head of the second.
    EXPECT_FALSE(head->first.firstPromptCut);
    EXPECT_EQ(head->first.startedAt, at(u"2025-10-09T07:59:00Z"));
}

// A head that lies before the kept end, as the catalogue reads a long transcript, gives what its
// windows give and counts each window it looked at, whether the first prompt ends in the narrow
// window, in the wide one, or past both.
TEST(TranscriptHeadTail, AHeadBeforeTheKeptEndGivesWhatItsWindowsGive)
{
    TempHome home;
    // The file is filled to at least 200000 bytes, so the last 100000 start behind the widest head
    // window and the head cannot be answered from them.
    constexpr std::uint64_t keptEnd = 100000;
    // The repeated text has 15 characters, so the prompts really have 195, 15990, 30000 and 69990.
    // With about 110 bytes of JSON around them, the first two end within 16384 bytes, the third
    // within 65536, and the fourth in neither.
    for (const int promptLength : {200, 16000, 30000, 70000}) {
        const QString prompt = QStringLiteral("fix the parser ").repeated(promptLength / 15);
        QByteArray bytes = userLine(prompt, QStringLiteral("2025-10-09T08:00:00Z"));
        while (bytes.size() < qsizetype(keptEnd) * 2)
            bytes += fillerLine(3000);
        const TranscriptFile file =
            listed(home.write(QStringLiteral("p/t%1.jsonl").arg(promptLength), bytes));

        // The expected head comes from parsing each window by itself, narrow to wide, up to the
        // first with an uncut prompt. If none has one, the head of the last window stands, cut
        // prompt included. Each head replaces the one before and is not merged with it.
        TranscriptHead expected;
        std::uint64_t expectedWindow = 0;
        Reads expectedReads;
        for (const std::uint64_t window : headWindows) {
            expectedWindow = window;
            ++expectedReads.windows;
            // The file is longer than every window, so each one counts with its full size.
            expectedReads.bytes += window;
            expected = parseHead(QByteArrayView(bytes).first(qsizetype(window)), false);
            if (expected.firstPrompt && !expected.firstPromptCut)
                break;
        }
        // One handle serves both reads below, so the second also shows that the first left nothing
        // behind that changes the answer.
        TranscriptBytes handle(file.url, keptEnd);
        Reads reads;
        const auto head = readHeadUntimed(file, handle, reads.counter());
        ASSERT_TRUE(head) << promptLength;
        EXPECT_EQ(head->first, expected) << promptLength;
        EXPECT_EQ(std::uint64_t(head->second), expectedWindow) << promptLength;
        EXPECT_EQ(reads.windows, expectedReads.windows) << promptLength;
        EXPECT_EQ(reads.bytes, expectedReads.bytes) << promptLength;
        // Read again, as the catalogue does when the end gave no last activity: the same head.
        const auto again = readHeadUntimed(file, handle, {});
        ASSERT_TRUE(again) << promptLength;
        EXPECT_EQ(again->first, head->first) << promptLength;
    }
}

// The tail is settled once a window gives both a last activity and a last prompt. Here the
// activity is in the last 16384 bytes but the only prompt is at the very start, some 40000 bytes
// earlier.
TEST(TranscriptHeadTail, TailReadsASecondWindowOnlyForAMissingLastPrompt)
{
    TempHome home;
    QByteArray bytes = titleLine("last-prompt", "lastPrompt", QStringLiteral("Earlier prompt"));
    while (bytes.size() < 40000)
        bytes += fillerLine(1000);
    bytes += assistantLine(QStringLiteral("2025-10-09T08:00:00Z"));
    const TranscriptFile file = listed(home.write(QStringLiteral("p/t.jsonl"), bytes));

    Reads reads;
    const TranscriptTail tail = readTailUntimed(file, reads.counter());
    EXPECT_EQ(reads.windows, 2);
    // The second window also ends at the end of the file and is wide enough to reach its start, so
    // it counts with the whole size.
    EXPECT_EQ(reads.bytes, 16384u + std::uint64_t(bytes.size()));
    EXPECT_EQ(tail.lastPrompt, QStringLiteral("Earlier prompt"));
    EXPECT_EQ(tail.lastActive, at(u"2025-10-09T08:00:00Z"));

    // With both in the first window, one read is enough.
    appendFile(file.url, titleLine("last-prompt", "lastPrompt", QStringLiteral("Now")));
    Reads again;
    // The file is listed again because the old entry still has the size from before the append,
    // and its window would end ahead of the new line.
    const TranscriptTail fresh = readTailUntimed(listed(file.url), again.counter());
    EXPECT_EQ(again.windows, 1);
    EXPECT_EQ(fresh.lastPrompt, QStringLiteral("Now"));
}

// A transcript can grow between being listed and being read. The two halves of the test fix what
// happens then, for a window that starts inside the file and for one that starts at its beginning.
TEST(TranscriptHeadTail, WindowsFollowTheRecordedSize)
{
    TempHome home;
    // More than 16384 bytes are needed, or the first window would start at offset 0 and follow the
    // other rule, checked at the end.
    QByteArray bytes;
    while (bytes.size() < 20000)
        bytes += fillerLine(1000);
    bytes += assistantLine(QStringLiteral("2025-10-09T08:00:00Z")) +
             titleLine("last-prompt", "lastPrompt", QStringLiteral("Listed"));
    const QString path = home.write(QStringLiteral("p/t.jsonl"), bytes);
    const TranscriptFile file = listed(path);
    // Lines appended after the listing lie beyond a window that ends at the recorded size.
    appendFile(path, assistantLine(QStringLiteral("2025-10-09T09:00:00Z")) +
                         titleLine("last-prompt", "lastPrompt", QStringLiteral("Appended")));
    const TranscriptTail tail = readTailUntimed(file, {});
    EXPECT_EQ(tail.lastPrompt, QStringLiteral("Listed"));
    EXPECT_EQ(tail.lastActive, at(u"2025-10-09T08:00:00Z"));

    // A window from offset 0 reads up to its own size, appended bytes included.
    const QString small = home.write(QStringLiteral("p/s.jsonl"),
                                     assistantLine(QStringLiteral("2025-10-09T08:00:00Z")));
    const TranscriptFile smallFile = listed(small);
    appendFile(small, titleLine("last-prompt", "lastPrompt", QStringLiteral("Appended")));
    EXPECT_EQ(readTailUntimed(smallFile, {}).lastPrompt, QStringLiteral("Appended"));
}

namespace {

// The head and tail as a plain forward reading of every line with the JSON parser gives them:
// the fast paths (types read from the members, lines passed over from the end backwards, two
// windows read as one) must answer exactly as this does.
bool isTrueIn(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() && value.toBool();
}

// A missing member and one of another type both give no value, while an empty string is a value
// and is left for the caller to judge.
std::optional<QString> stringIn(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Splits at line feeds and keeps empty pieces: "a\nb\n" gives "a", "b" and "". There is at least
// one piece even for empty input, so the callers can take the last or drop the first without a
// check. The pieces are views, so the bytes must outlive them.
std::vector<QByteArrayView> allPieces(QByteArrayView bytes)
{
    std::vector<QByteArrayView> result;
    qsizetype start = 0;
    for (qsizetype lineFeed; (lineFeed = bytes.indexOf('\n', start)) >= 0; start = lineFeed + 1)
        result.push_back(bytes.sliced(start, lineFeed - start));
    result.push_back(bytes.sliced(start));
    return result;
}

// The cut line's scan as the decoded text gives it: the byte reading must find the same values.
void referenceTolerantScan(QByteArrayView piece, TranscriptHead& head)
{
    // Only user lines are of use here, since the scan is mainly after the first prompt.
    if (TranscriptLines::quickType(piece) != QStringLiteral("user"))
        return;
    // The flags and the short members are looked for in the first 4096 bytes only. The limit can
    // fall inside a character, which the decoding then turns into a replacement character.
    const QString text = QString::fromUtf8(piece.first(std::min<qsizetype>(piece.size(), 4096)));
    if (text.contains(u"\"isSidechain\":true") || text.contains(u"\"isMeta\":true"))
        return;
    head.hasConversation = true;
    if (std::optional<QString> cwd = TranscriptLines::value(u"cwd", text);
        cwd && !head.folders.contains(*cwd))
        head.folders.append(*cwd);
    if (!head.branch) {
        if (const std::optional<QString> branch = TranscriptLines::value(u"gitBranch", text)) {
            // A branch with nothing left to show after cleaning stays unset, so that a later line
            // can still give one.
            if (QString shown = DisplayText::clean(*branch); !shown.isEmpty())
                head.branch = std::move(shown);
        }
    }
    if (!head.entrypoint)
        head.entrypoint = TranscriptLines::value(u"entrypoint", text);
    if (!head.startedAt) {
        if (const std::optional<QString> stamp = TranscriptLines::value(u"timestamp", text))
            head.startedAt = TranscriptLines::timestamp(QJsonValue(*stamp));
    }
    if (head.firstPrompt)
        return;
    // Set before the search, so a cut user line marks the head even when no usable prompt is found
    // in it. A head that already has its prompt has returned above and keeps its mark.
    head.firstPromptCut = true;
    // The marker is looked for in the whole piece, not only in the first 4096 bytes.
    if (piece.contains(TranscriptLines::scheduledMarker))
        head.isScheduled = true;
    // The prompt may start far behind the short members, so this look is longer, up to 65536
    // bytes.
    const QString prefix = QString::fromUtf8(piece.first(std::min<qsizetype>(piece.size(), 65536)));
    const QStringList patterns{QStringLiteral("\"text\":\""), QStringLiteral("\"content\":\"")};
    qsizetype from = 0;
    while (const auto found = TranscriptLines::firstStringValue(patterns, prefix, from)) {
        if (std::optional<QString> cleaned =
                TranscriptLines::cleanPrompt(TranscriptLines::unescape(found->value))) {
            head.firstPrompt = std::move(cleaned);
            return;
        }
        // Goes on only when the search has moved forward, as the loop would otherwise find the
        // same value for ever.
        if (found->end <= from)
            return;
        from = found->end;
    }
}

// Reads the lines from first to last. The start, the prompt, the branch and the entry point settle
// early, while the last activity and the bridge take the latest value. Only the last piece can be
// cut, and only when the window stops before the end of the file.
TranscriptHead referenceHead(QByteArrayView window, bool reachesEnd)
{
    static const QStringList headTypes{"user", "assistant", "system", "attachment",
                                       "bridge-session"};
    TranscriptHead head;
    const std::vector<QByteArrayView> all = allPieces(window);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const QByteArrayView piece = all[i];
        if (i + 1 == all.size() && !reachesEnd) {
            // The piece is empty when the window ends just behind a line feed; then there is
            // nothing to scan.
            if (!piece.isEmpty())
                referenceTolerantScan(piece, head);
            continue;
        }
        if (piece.isEmpty())
            continue;
        // A line is passed over unparsed only if its type can be read and is of no use. Where the
        // quick look finds none, as it may with an escaped type, the parser decides.
        if (const std::optional<QString> quick = TranscriptLines::quickType(piece);
            quick && !headTypes.contains(*quick))
            continue;
        const std::optional<QJsonObject> line = TranscriptLines::parse(piece);
        if (!line || isTrueIn(*line, "isSidechain") || isTrueIn(*line, "isMeta"))
            continue;
        const std::optional<QString> type = stringIn(*line, "type");
        // Comes before the check for a type, so a line without one still gives its folder, branch
        // and entry point.
        TranscriptLines::note(*line, head.folders, head.branch, head.entrypoint);
        if (const OptionalDate stamp = TranscriptLines::timestamp(line->value("timestamp"))) {
            if (!head.startedAt)
                head.startedAt = stamp;
            // An attachment or a bridge line can set the start, but the last activity needs a
            // conversation type.
            if (type && TranscriptLines::isConversationType(*type))
                head.lastActive = stamp;
        }
        if (!type)
            continue;
        if (*type == u"user" || *type == u"assistant")
            head.hasConversation = true;
        if (*type == u"user" && !head.firstPrompt && line->contains(QLatin1String("message"))) {
            head.firstPrompt = TranscriptLines::prompt(line->value(QLatin1String("message")));
            // Written together with the prompt, and again for each user line until one has a
            // usable prompt, so the flag ends up describing the line the prompt came from.
            head.isScheduled = TranscriptLines::isScheduledTrigger(*line);
        }
        if (*type == u"bridge-session") {
            if (std::optional<QString> bridge = stringIn(*line, "bridgeSessionId"))
                head.bridgeID = std::move(bridge);
        }
    }
    return head;
}

// Goes forward through the tail lines so that later values replace earlier ones, and sets the
// conversation lines aside to be searched from the end afterwards. The code under test works from
// the end backwards, so the two reach the same answer by different ways.
TranscriptTail referenceTail(QByteArrayView window, bool fromStart)
{
    static const QStringList tailTypes{"last-prompt", "bridge-session", "custom-title", "ai-title"};
    TranscriptTail tail;
    std::vector<QByteArrayView> all = allPieces(window);
    // The first piece may be the rest of a line that began before the window. There is always a
    // piece to drop, even in an empty window.
    if (!fromStart)
        all.erase(all.begin());
    std::vector<QJsonObject> conversation;
    for (const QByteArrayView piece : all) {
        if (piece.isEmpty())
            continue;
        const std::optional<QJsonObject> line = TranscriptLines::parse(piece);
        // The raw bytes are asked first, since a broken line can still show its type there though
        // it cannot be parsed.
        std::optional<QString> type = TranscriptLines::quickType(piece);
        if (!type && line)
            type = stringIn(*line, "type");
        if (!type)
            continue;
        if (tailTypes.contains(*type)) {
            // Side conversations give no titles or prompts. The meta flag is not looked at for
            // these types.
            if (!line || isTrueIn(*line, "isSidechain"))
                continue;
            if (*type == u"last-prompt") {
                if (const std::optional<QString> text = stringIn(*line, "lastPrompt")) {
                    if (std::optional<QString> cleaned = TranscriptLines::cleanPrompt(*text))
                        tail.lastPrompt = std::move(cleaned);
                }
            } else if (*type == u"bridge-session") {
                if (std::optional<QString> bridge = stringIn(*line, "bridgeSessionId"))
                    tail.bridgeID = std::move(bridge);
            } else {
                const bool custom = *type == u"custom-title";
                std::optional<QString> title = stringIn(*line, custom ? "customTitle" : "aiTitle");
                if (title)
                    title = DisplayText::clean(*title);
                // A title of blanks only must not replace an earlier one that can be shown.
                if (title && !title->trimmed().isEmpty())
                    (custom ? tail.customTitle : tail.aiTitle) = std::move(title);
            }
        } else if (TranscriptLines::isConversationType(*type)) {
            // Comes before the check that the line parsed: a broken user or assistant line still
            // proves that there is a conversation, but it cannot give a time.
            if (*type != u"system")
                tail.hasConversation = true;
            if (line)
                conversation.push_back(*line);
        }
    }
    // The latest line with a readable time settles the last activity and ends the search. Folder,
    // branch and entry point come from that same line or from none; a meta or side line gives the
    // time alone, and no earlier line is asked in its place.
    for (auto it = conversation.rbegin(); it != conversation.rend(); ++it) {
        const OptionalDate stamp = TranscriptLines::timestamp(it->value("timestamp"));
        if (!stamp)
            continue;
        tail.lastActive = stamp;
        if (!isTrueIn(*it, "isMeta") && !isTrueIn(*it, "isSidechain"))
            TranscriptLines::note(*it, tail.folders, tail.branch, tail.entrypoint);
        break;
    }
    return tail;
}

// Lines that stress the fast paths: every type (tail types too), types written with a space
// or an escape, or after a long message, markers and escaped quotes inside strings, broken
// lines, sidechains and meta lines.
QByteArray randomLine(std::mt19937& random)
{
    const char* const types[] = {"user",           "assistant",   "system",   "attachment",
                                 "bridge-session", "last-prompt", "ai-title", "custom-title",
                                 "progress",       "summary"};
    // Some bodies hold escaped quotes and so look like members without being any. The one with
    // plain quotes ends its string early and makes the line invalid JSON. The one with a plain
    // command name is no usable prompt.
    const char* const bodies[] = {
        "plain words",
        R"(say \"type\":\"last-prompt\" and -title\" here)",
        R"(\"type\":\"custom-title\",\"customTitle\":\"x\")",
        R"(back\\slash\\u0041 \u00e9\u4e2d)",
        "caf\xc3\xa9 \xf0\x9f\x98\x80",
        "<command-name>x</command-name>",
        "",
        "\"type\":\"user\"",
        R"(a \"cwd\":\"/elsewhere\" and \"gitBranch\":\"x\")",
    };
    const auto body = [&] { return QByteArray(bodies[random() % std::size(bodies)]); };
    const QByteArray type = types[random() % std::size(types)];
    // The value now and then spells one character as an escape, the name now and then has
    // a space before its colon: either way the raw bytes no longer say the type plainly.
    QByteArray value = type;
    if (random() % 4 == 0) {
        const qsizetype at = qsizetype(random() % std::size_t(type.size()));
        value = type.left(at) + "\\u00" + QByteArray::number(int(type[at]), 16) + type.mid(at + 1);
    }
    const QByteArray typeMember =
        (random() % 4 == 0 ? "\"type\" :\"" : "\"type\":\"") + value + "\"";
    // The text grows by 0, 700 or 1400 bytes, which moves what follows it far along the line.
    const QByteArray message = "\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"text\","
                               "\"text\":\"" +
                               body() + QByteArray(int(random() % 3) * 700, 'm') + "\"}]}";
    // With the type behind the message, anything in the text that looks like a type comes first in
    // the bytes.
    const bool late = random() % 3 == 0;
    QByteArray line = "{\"parentUuid\":null";
    if (random() % 5 == 0)
        line += ",\"isSidechain\":true";
    if (random() % 6 == 0)
        line += ",\"isMeta\":true";
    // Now and then the folder's name is escaped, written last, after the type.
    const bool escapedFolder = random() % 10 == 0;
    if (!escapedFolder)
        line += ",\"cwd\":\"/home/dev/p" + QByteArray::number(int(random() % 3)) + "\"";
    // The branch and the entry point now and then first appear on a later line.
    if (random() % 3 != 0)
        line += ",\"gitBranch\":\"" + body() + "\"";
    if (random() % 3 != 0)
        line += ",\"entrypoint\":\"cli\"";
    // A folder named again, once more plainly, once with a space, once escaped: the last
    // of repeated names is the one the parser keeps.
    const char* const repeats[] = {",\"cwd\":\"/home/dev/p7\"", ",\"cwd\" : \"/home/dev/p8\"",
                                   ",\"c\\u0077d\":\"/home/dev/p9\"", ",\"cwd\":\"/home/dev/p1\""};
    // Comes after the usual folder, so the two readers must agree on which of two names in one
    // line counts.
    if (random() % 8 == 0)
        line += repeats[random() % std::size(repeats)];
    line += late ? "," + message + "," + typeMember : "," + typeMember + "," + message;
    line += ",\"lastPrompt\":\"" + body() + "\",\"aiTitle\":\"" + body() + "\"";
    line += ",\"customTitle\":\"T" + body() + "\",\"bridgeSessionId\":\"cse_" +
            QByteArray::number(int(random() % 100)) + "\"";
    if (random() % 4 != 0)
        line += ",\"timestamp\":\"2025-10-09T08:" + QByteArray::number(10 + int(random() % 50)) +
                ":00.000Z\"";
    if (escapedFolder)
        line += ",\"c\\u0077d\":\"/home/dev/p5\"";
    line += "}";
    if (random() % 12 == 0)
        line.chop(int(random() % 30) + 1); // cut short
    return line;
}

// Joins random lines until the size is reached, so the result can be longer than asked by most of
// a line. A size of zero gives no bytes at all. Doubled line feeds leave empty lines between the
// others.
QByteArray randomTranscript(std::mt19937& random, qsizetype size)
{
    QByteArray bytes;
    while (bytes.size() < size) {
        bytes += randomLine(random);
        bytes += random() % 20 == 0 ? "\n\n" : "\n";
    }
    if (random() % 3 == 0)
        bytes.chop(1); // no final line feed
    return bytes;
}

} // namespace

// Compares the parsers with the reference on short transcripts, where each is taken as a whole
// window. The seed is fixed, and the failing bytes are printed with the message.
TEST(TranscriptHeadTail, WindowsAnswerAsTheParserReadsEveryLine)
{
    std::mt19937 random(21);
    for (int round = 0; round < 600; ++round) {
        const QByteArray bytes = randomTranscript(random, qsizetype(random() % 6000));
        // The one flag serves both parsers: for the head it says that the window reaches the end
        // of the file, for the tail that it begins at the start.
        for (const bool edge : {false, true}) {
            const TranscriptHead whole = referenceHead(bytes, edge);
            ASSERT_EQ(parseHead(bytes, edge), whole) << bytes.toStdString();
            // Told the last activity is not wanted, the head leaves out only that.
            TranscriptHead partial = parseHead(bytes, edge, false);
            // A head that left out the last activity must say so and leave it empty. Both are then
            // filled in from the full answer, so that the comparison covers all the other values.
            // Where the mark is not set, the last activity itself must be right.
            if (partial.lastActiveLeftOut) {
                EXPECT_FALSE(partial.lastActive);
                partial.lastActive = whole.lastActive;
                partial.lastActiveLeftOut = false;
            }
            ASSERT_EQ(partial, whole) << bytes.toStdString();
            ASSERT_EQ(parseTail(bytes, edge), referenceTail(bytes, edge)) << bytes.toStdString();
        }
    }
}

// The same comparison through a file, where the choice of windows is tested too.
TEST(TranscriptHeadTail, TheTailOfAFileAnswersAsTheParserReadsEachWindow)
{
    TempHome home;
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        QByteArray bytes = randomTranscript(random, qsizetype(4000 + random() % 90000));
        // Now and then a last prompt near the end settles the tail in the first window.
        if (round % 4 == 0)
            bytes += "\n{\"type\":\"last-prompt\",\"lastPrompt\":\"go on\"}\n" +
                     randomLine(random) + '\n';
        const QString path = home.write(QStringLiteral("p/t%1.jsonl").arg(round), bytes);
        const TranscriptFile file = listed(path);

        TranscriptTail expected;
        int expectedWindows = 0;
        // Each window ends at the end of the file and is judged alone, the wider one replacing the
        // narrower. A start of 0 ends the loop whatever was found, as there is nothing more to
        // read.
        for (const std::uint64_t window : tailWindows) {
            const std::uint64_t start = window < file.size ? file.size - window : 0;
            ++expectedWindows;
            expected = referenceTail(QByteArrayView(bytes).sliced(qsizetype(start)), start == 0);
            if (start == 0 || (expected.lastActive && expected.lastPrompt))
                break;
        }
        // Zero keeps nothing of the end, and 1 MiB is more than any of these files has. Answer and
        // window count must not depend on it.
        for (const std::uint64_t kept : {std::uint64_t(0), std::uint64_t(1024 * 1024)}) {
            TranscriptBytes handle(path, kept);
            Reads reads;
            EXPECT_EQ(readTailUntimed(file, handle, reads.counter()), expected) << round;
            EXPECT_EQ(reads.windows, expectedWindows) << round;
        }
        // What the tail notes for the title reader: parts of the kept end, each with every
        // place of "-title\"" in it; the titles read with them are those read without.
        for (const bool whole : {false, true}) {
            TranscriptBytes handle(path, 1024 * 1024);
            if (whole)
                handle.keepWholeEnd();
            TranscriptTitles::Places places;
            EXPECT_EQ(readTailUntimed(file, handle, {}, &places), expected) << round;
            // The file is smaller than the kept end, so all of it must lie there. The ranges and
            // places are pointers into these bytes and are used only while the handle lives.
            const QByteArrayView end = *handle.readAt(0, file.size);
            ASSERT_TRUE(handle.isKept(end));
            for (const TranscriptTitles::Places::Range& range : places.ranges) {
                const QByteArrayView part(range.from, range.to - range.from);
                ASSERT_TRUE(handle.isKept(part)) << round;
                // The wanted places come from a plain search of the part. Text with a backslash
                // before the quote, as in some random bodies, is a near miss and must not be
                // listed.
                std::vector<const char*> want;
                for (qsizetype at = part.indexOf("-title\""); at >= 0;
                     at = part.indexOf("-title\"", at + 1))
                    want.push_back(part.data() + at);
                // The places of all ranges are in one list, and each range names its share by a
                // first index and a count.
                const std::vector<const char*> got(places.places.begin() + range.first,
                                                   places.places.begin() + range.first +
                                                       range.count);
                EXPECT_EQ(got, want) << round;
            }
            // Two separate readers, so that the one without the places cannot draw on what the
            // other has read.
            TranscriptTitles reader(TranscriptTitles::catalogueFirstLook, true);
            TranscriptTitles plain(TranscriptTitles::catalogueFirstLook, true);
            EXPECT_EQ(reader.titles(path, handle, &places), plain.titles(path)) << round;
        }
    }
}

// The code under test scans the raw bytes and the reference scans decoded text. They could part
// where bytes are no valid UTF-8, where an escape is cut, or at the limits of the two looks, so
// the lines are damaged in just these ways.
TEST(TranscriptHeadTail, TheCutLineIsReadFromItsBytesAsFromItsText)
{
    std::mt19937 random(5);
    // Bytes that are not UTF-8, or only the start of a character, where the text has a
    // replacement character instead.
    const char* const broken[] = {"\xc3", "\xf0\x9f", "\xff", "\xe4\xb8", "\\\xc3\"", "\x80\x80"};
    for (int round = 0; round < 3000; ++round) {
        QByteArray line = randomLine(random);
        // Turns plainly written assistant lines into user lines, since the scan leaves other types
        // alone and the round would test little.
        line.replace("\"type\":\"assistant\"", "\"type\":\"user\"");
        for (int n = int(random() % 4); n > 0; --n)
            line.insert(qsizetype(random() % std::size_t(line.size())),
                        broken[random() % std::size(broken)]);
        // Up to 4999 bytes in front, so the members can lie before, across or behind the limit of
        // 4096.
        if (random() % 3 == 0)
            line = QByteArray(int(random() % 5000), 'q') + line; // values past the 4 KiB look
        // Any length from nothing to the full line, so the cut can fall within a name, an escape
        // or a character.
        line.truncate(qsizetype(random() % std::size_t(line.size() + 1)));
        TranscriptHead fromBytes;
        TranscriptHead fromText;
        // Half of the rounds start from a head with a prompt, which the scan must keep. Its folder
        // is one that the random lines also use, so a repeated folder is tried as well.
        if (random() % 2 == 0) {
            fromBytes.firstPrompt = fromText.firstPrompt = QStringLiteral("Earlier");
            fromBytes.folders = fromText.folders = QStringList{QStringLiteral("/home/dev/p1")};
            // A head that has everything else already.
            if (random() % 2 == 0) {
                fromBytes.hasConversation = fromText.hasConversation = true;
                fromBytes.branch = fromText.branch = QStringLiteral("main");
                fromBytes.entrypoint = fromText.entrypoint = QStringLiteral("cli");
                fromBytes.startedAt = fromText.startedAt = at(u"2025-10-09T07:00:00Z");
            }
        }
        tolerantScan(line, fromBytes);
        referenceTolerantScan(line, fromText);
        ASSERT_EQ(fromBytes, fromText) << line.toStdString();
    }
}

// A first prompt of many KB, as pasted logs make them, read from a file: the head is the one
// the parser gives for each window read, whether the prompt ends in the first window, in the
// second, or past both, and wherever its characters, escapes and broken bytes fall.
TEST(TranscriptHeadTail, ALongFirstPromptGivesTheHeadThatTheWindowsGive)
{
    TempHome home;
    const QStringList pieces = {
        QStringLiteral("error: the parser stops at line 12 "),
        QStringLiteral("\n"),
        QStringLiteral("\"quoted\" \\path\\ "),
        QStringLiteral("\t   "),
        QStringLiteral("caf\u00e9 "),
        QStringLiteral("e\u0301\u0301"),
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
        QStringLiteral("\u4E2D\u6587"),
        QStringLiteral("\x01\u202E"),
        QStringLiteral("<system-reminder>"),
        QStringLiteral("</system-reminder>"),
        QStringLiteral("<scheduled-task>"),
        QStringLiteral("</scheduled-task>"),
    };
    std::mt19937 random(29);
    for (int round = 0; round < 60; ++round) {
        QString content;
        const qsizetype length = 2000 + qsizetype(random() % 100000);
        // The main piece is one of the first nine, the ones without tags, and makes up most of the
        // text. About every fifth piece is drawn from the whole list, which scatters tags through
        // it, often without their partners.
        const QString& main = pieces[qsizetype(random() % 9)];
        while (content.size() < length) {
            content +=
                random() % 5 == 0 ? pieces[qsizetype(random() % std::size_t(pieces.size()))] : main;
        }
        QByteArray user = userLine(content, QStringLiteral("2025-10-09T08:00:00Z"));
        // Now and then a byte that is not UTF-8, which makes the line no JSON when whole and
        // a replacement character when cut.
        if (random() % 4 == 0)
            user.insert(qsizetype(60 + random() % std::size_t(user.size() - 80)), "\xff");
        QByteArray bytes = R"({"type":"summary","summary":"Earlier work","leafUuid":"x"})"
                           "\n" +
                           user;
        // The file has at least 92000 bytes, so both windows can be taken in full from it.
        while (bytes.size() < length + 90000)
            bytes += fillerLine(3000);
        const TranscriptFile file =
            listed(home.write(QStringLiteral("p/t%1.jsonl").arg(round), bytes));

        TranscriptHead expected;
        std::uint64_t expectedWindow = 0;
        for (const std::uint64_t window : headWindows) {
            expectedWindow = window;
            // The expected head comes from the reference and not from the parser under test, so a
            // fault shared by file reading and window parsing would still show.
            expected = referenceHead(QByteArrayView(bytes).first(qsizetype(window)), false);
            if (expected.firstPrompt && !expected.firstPromptCut)
                break;
        }
        const auto head = readHeadUntimed(file, {});
        ASSERT_TRUE(head);
        EXPECT_EQ(head->first, expected) << round;
        EXPECT_EQ(std::uint64_t(head->second), expectedWindow) << round;
    }
}

// Once the start has given the other values, later lines matter for little more than new folders.
// These cases make sure that a quick look for a folder finds each valid spelling and is not misled
// by text inside a string.
TEST(TranscriptHeadTail, LinesPastTheStartStillGiveFoldersTheyNameInAnyWay)
{
    const QByteArray start =
        R"({"type":"user","cwd":"/p0","gitBranch":"main","entrypoint":"cli","timestamp":"2025-10-09T08:00:00Z","message":{"role":"user","content":"Fix it"}})"
        "\n";
    // The added members follow the message, and the closing brace is put on last.
    const auto assistant = [](const char* members) {
        return R"({"type":"assistant","timestamp":"2025-10-09T08:01:00Z","message":{"content":"ok"})" +
               QByteArray(members) + "}\n";
    };
    const struct {
        QByteArray later;
        QStringList folders;
    } cases[] = {
        {assistant(R"(,"cwd":"/p0")"), {"/p0"}},
        {assistant(R"(,"cwd":"/p1")"), {"/p0", "/p1"}},
        {assistant(R"(,"c\u0077d":"/p5")"), {"/p0", "/p5"}},
        {assistant(R"(,"cwd" : "/p6")"), {"/p0", "/p6"}},
        {assistant(R"(,"cwd":"/p\u0037")"), {"/p0", "/p7"}},
        {assistant(R"(,"note":"say \"cwd\":\"/p8\" here","cwd":"/p0")"), {"/p0"}},
    };
    for (const auto& c : cases) {
        const TranscriptHead head = parseHead(start + c.later, true);
        EXPECT_EQ(head.folders, c.folders) << c.later.toStdString();
        EXPECT_EQ(head.lastActive, at(u"2025-10-09T08:01:00Z")) << c.later.toStdString();
        EXPECT_EQ(head, referenceHead(start + c.later, true)) << c.later.toStdString();
        // Without the last activity, the lines past the start are looked over together: the
        // line among them that names a folder still gives it.
        const QByteArray among = start + assistant("") + "\n" + c.later + assistant("");
        const TranscriptHead partial = parseHead(among, true, false);
        EXPECT_EQ(partial.folders, c.folders) << c.later.toStdString();
        EXPECT_TRUE(partial.lastActiveLeftOut) << c.later.toStdString();
    }
}

// The counterpart for values the start did not give: the later lines must still be searched for
// them, even though prompt and start time are known.
TEST(TranscriptHeadTail, LinesPastTheStartGiveABranchOrEntryPointTheStartLacked)
{
    const QByteArray start =
        R"({"type":"user","cwd":"/p0","timestamp":"2025-10-09T08:00:00Z","message":{"role":"user","content":"Fix it"}})"
        "\n";
    // Each member is moved through every place of the pass's blocks.
    for (const char* member : {R"("gitBranch":"dev")", R"("entrypoint":"sdk-ts")"}) {
        // Each step moves the member one byte on. Forty steps in a row cover every position within
        // a block of up to 40 bytes, including those where the name lies across the border of two
        // blocks.
        for (int shift = 0; shift < 40; ++shift) {
            const QByteArray later =
                R"({"type":"assistant","timestamp":"2025-10-09T08:01:00Z","note":")" +
                QByteArray(shift, 'x') + "\"," + member + R"(,"message":{"content":"ok"}})" + "\n";
            const TranscriptHead head = parseHead(start + later, true);
            if (QByteArrayView(member).contains("gitBranch"))
                EXPECT_EQ(head.branch, QStringLiteral("dev")) << later.toStdString();
            else
                EXPECT_EQ(head.entrypoint, QStringLiteral("sdk-ts")) << later.toStdString();
            EXPECT_EQ(head, referenceHead(start + later, true)) << later.toStdString();
        }
    }
}
