#include "core/claudecode/TranscriptActivity.h"

#include "TranscriptFiles.h"
#include "core/base/IsoTimestamp.h"
#include "core/claudecode/ClaudeCodeRecord.h"
#include "core/claudecode/ClaudeCodeTranscript.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace purrlot;
using namespace purrlot::test;

namespace {

OptionalDate at(const char16_t* text)
{
    return IsoTimestamp::parse(text);
}

} // namespace

TEST(TranscriptActivity, LastConversationLineOfFixtures)
{
    TranscriptActivity cache;
    const struct {
        const char* file;
        OptionalDate expected;
    } cases[] = {
        // Titles and a summary after the last conversation line.
        {"trailing-titles.jsonl", at(u"2025-10-09T08:00:05.250Z")},
        // A last line cut while being written: the line above answers.
        {"cut-last-line.jsonl", at(u"2025-10-09T08:01:00Z")},
        // A system line without a fraction counts.
        {"offsets.jsonl", at(u"2025-10-09T08:45:00Z")},
        {"spaced.jsonl", at(u"2025-10-09T08:00:00Z")},
        {"no-conversation.jsonl", at(u"2025-10-09T08:00:00Z")},
        // A side conversation still moves the session.
        {"sidechain.jsonl", at(u"2025-10-09T08:00:01Z")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            cache.lastActivity(fixture(QStringLiteral("transcripts/") + QLatin1String(c.file))),
            c.expected)
            << c.file;
}

TEST(TranscriptActivity, LastTimestampWalksUpFromTheEnd)
{
    EXPECT_EQ(TranscriptActivity::lastTimestamp(
                  R"({"type":"assistant","timestamp":"2025-10-09T10:30:00+0200"})"
                  "\n"),
              at(u"2025-10-09T08:30:00Z"));
    EXPECT_EQ(TranscriptActivity::lastTimestamp(
                  R"({"type":"user","timestamp":"2025-10-09T10:30:00+02:00"})"
                  "\n"
                  R"({"type":"user","timestamp":1760000000})"
                  "\n"
                  R"({"type":"user","timestamp":"yesterday"})"
                  "\n"
                  R"({"type":"attachment","timestamp":"2025-10-09T11:00:00Z"})"
                  "\n"
                  R"({"type" : "summary", "timestamp":"2025-10-09T12:00:00Z"})"
                  "\n"
                  "[1]\n\n"),
              at(u"2025-10-09T08:30:00Z"));
    // Bytes that are not UTF-8 do not hide a line.
    EXPECT_EQ(TranscriptActivity::lastTimestamp(
                  "{\"type\":\"user\",\"timestamp\":\"2025-10-09T08:00:00Z\",\"t\":\"\xff\"}"),
              at(u"2025-10-09T08:00:00Z"));
    EXPECT_EQ(TranscriptActivity::lastTimestamp(""), std::nullopt);
    EXPECT_EQ(TranscriptActivity::lastTimestamp(R"({"type":"summary"})"), std::nullopt);
}

TEST(TranscriptActivity, ReadsAgainOnlyWhenSizeOrTimeChanges)
{
    TempHome home;
    const QString path = home.write(QStringLiteral("t.jsonl"),
                                    fillerLine(200) + titleLine("summary", "summary", "s"));
    TranscriptActivity cache;

    // A short file without conversation answers none after one read, cached.
    EXPECT_EQ(cache.lastActivity(path), std::nullopt);
    const std::uint64_t once = cache.bytesRead();
    EXPECT_EQ(once, std::uint64_t(QFileInfo(path).size()));
    EXPECT_EQ(cache.lastActivity(path), std::nullopt);
    EXPECT_EQ(cache.bytesRead(), once);

    // An appended line changes the stamp.
    appendFile(path, userLine(QStringLiteral("hi"), QStringLiteral("2025-10-09T08:00:00Z")));
    EXPECT_EQ(cache.lastActivity(path), at(u"2025-10-09T08:00:00Z"));
    const std::uint64_t twice = cache.bytesRead();
    EXPECT_EQ(cache.lastActivity(path), at(u"2025-10-09T08:00:00Z"));
    EXPECT_EQ(cache.bytesRead(), twice);

    // Same size, new modification time: read again.
    const QByteArray same = userLine(QStringLiteral("hi"), QStringLiteral("2025-10-09T09:00:00Z"));
    writeFile(path, fillerLine(200) + titleLine("summary", "summary", "s") + same);
    setModified(path, 1700000000);
    EXPECT_EQ(cache.lastActivity(path), at(u"2025-10-09T09:00:00Z"));

    // Truncated: starts over.
    writeFile(path, assistantLine(QStringLiteral("2025-10-09T07:00:00Z")));
    EXPECT_EQ(cache.lastActivity(path), at(u"2025-10-09T07:00:00Z"));

    // Gone: nothing, and nothing cached.
    QFile::remove(path);
    EXPECT_EQ(cache.lastActivity(path), std::nullopt);
}

TEST(TranscriptActivity, WindowsGrowUpTo4MiB)
{
    TempHome home;
    // The only conversation line lies 300 KiB before the end: the third window finds it.
    QByteArray bytes = userLine(QStringLiteral("old"), QStringLiteral("2025-10-09T08:00:00Z"));
    while (bytes.size() < 300 * 1024)
        bytes += fillerLine(4000);
    const QString near = home.write(QStringLiteral("near.jsonl"), bytes);
    TranscriptActivity cache;
    EXPECT_EQ(cache.lastActivity(near), at(u"2025-10-09T08:00:00Z"));
    EXPECT_EQ(cache.bytesRead(), 16384u + 262144u + std::uint64_t(bytes.size()));

    // More than 4 MiB back: none, after at most 4 MiB from the end.
    while (bytes.size() < 4 * 1024 * 1024 + 10000)
        bytes += fillerLine(4000);
    const QString far = home.write(QStringLiteral("far.jsonl"), bytes);
    TranscriptActivity farCache;
    EXPECT_EQ(farCache.lastActivity(far), std::nullopt);
    EXPECT_EQ(farCache.bytesRead(), 16384u + 262144u + 4194304u);
}

TEST(TranscriptActivity, NotARegularFile)
{
    TempHome home;
    const QString fifo = home.path() + QStringLiteral("/f.jsonl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(home.path() + QStringLiteral("/d.jsonl"));
    TranscriptActivity cache;
    EXPECT_EQ(cache.lastActivity(fifo), std::nullopt);
    EXPECT_EQ(cache.lastActivity(home.path() + QStringLiteral("/d.jsonl")), std::nullopt);
    EXPECT_EQ(cache.bytesRead(), 0u);
}

TEST(ClaudeCodeTranscript, ProjectSlugs)
{
    const struct {
        const char16_t* cwd;
        const char16_t* slug;
    } cases[] = {
        {u"/Users/a/my_app.beta", u"-Users-a-my-app-beta"},
        {u"/home/ü/Café 2", u"-home-ü-Café-2"},
        {u"/home/été", u"-home-été"}, // a combining accent stays
        {u"/w/👍🏽x", u"-w--x"},  // one character, one dash
        {u"/日本/٣", u"-日本-٣"},
        {u"", u""},
        // Plain ASCII takes a shorter road to the same answer; a CR LF pair is one grapheme.
        {u"/a b/C-9_z~", u"-a-b-C-9-z-"},
        {u"/x\r\ny\n\rz\r", u"-x-y--z-"},
        {u"/x\r\ny/é", u"-x-y-é"},
    };
    for (const auto& c : cases) {
        const QString slug = QString::fromUtf16(c.slug);
        EXPECT_EQ(ClaudeCodeTranscript::projectSlug(c.cwd), slug)
            << QString::fromUtf16(c.cwd).toStdString();
        // The comparison that builds no slug agrees, and refuses a slug one character off.
        EXPECT_TRUE(ClaudeCodeTranscript::isProjectSlug(c.cwd, slug));
        EXPECT_FALSE(ClaudeCodeTranscript::isProjectSlug(c.cwd, slug + u'x'));
        if (!slug.isEmpty()) {
            EXPECT_FALSE(ClaudeCodeTranscript::isProjectSlug(c.cwd, slug.chopped(1)));
            EXPECT_FALSE(ClaudeCodeTranscript::isProjectSlug(c.cwd, u'x' + slug.mid(1)));
        }
    }
}

TEST(ClaudeCodeTranscript, RecordsFindTheirTranscript)
{
    TempHome home;
    ClaudeCodeRecord record;
    record.sessionId = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    EXPECT_EQ(ClaudeCodeTranscript::transcriptPath(home.path(), record), std::nullopt);

    record.cwd = QStringLiteral("/home/u/my app");
    const QString expected = home.path() + QStringLiteral("/.claude/projects/-home-u-my-app/") +
                             record.sessionId + QStringLiteral(".jsonl");
    EXPECT_EQ(ClaudeCodeTranscript::transcriptPath(home.path(), record), expected);

    home.write(expected.mid(home.path().size() + 1),
               fixtureBytes(QStringLiteral("transcripts/bridged.jsonl")));
    TranscriptActivity cache;
    TranscriptTitles titles(TranscriptTitles::sharedFirstLook, false);
    EXPECT_EQ(ClaudeCodeTranscript::lastActivity(home.path(), record, cache),
              at(u"2025-10-09T08:00:02Z"));
    EXPECT_EQ(ClaudeCodeTranscript::transcriptTitle(home.path(), record, titles)->custom,
              QStringLiteral("Release plan"));

    // An id that could leave its folder is never put in a path.
    for (const char16_t* id : {u"../../etc/passwd", u"..", u".", u"", u"a/b"}) {
        record.sessionId = QString::fromUtf16(id);
        EXPECT_EQ(ClaudeCodeTranscript::transcriptPath(home.path(), record), std::nullopt);
    }
    record.sessionId = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    EXPECT_EQ(ClaudeCodeTranscript::transcriptPath(home.path(), record), std::nullopt);

    // Without a cwd there is neither activity nor title.
    record.sessionId = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    record.cwd.reset();
    EXPECT_EQ(ClaudeCodeTranscript::lastActivity(home.path(), record, cache), std::nullopt);
    EXPECT_EQ(ClaudeCodeTranscript::transcriptTitle(home.path(), record, titles), std::nullopt);
}
