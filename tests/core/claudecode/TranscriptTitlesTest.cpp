#include "core/claudecode/TranscriptTitles.h"

#include "TranscriptFiles.h"
#include "core/base/DisplayText.h"
#include "support/HostileText.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

using namespace purrlot;
using namespace purrlot::test;

namespace {

QByteArray ai(const QString& t)
{
    return titleLine("ai-title", "aiTitle", t);
}
QByteArray custom(const QString& t)
{
    return titleLine("custom-title", "customTitle", t);
}

using Found = TranscriptTitles::Found;

Found found(std::optional<QString> aiTitle, std::optional<QString> customTitle)
{
    return Found{std::move(aiTitle), std::move(customTitle)};
}

} // namespace

TEST(TranscriptTitles, FindsTrailingTitlesInFixtures)
{
    TranscriptTitles reader(TranscriptTitles::sharedFirstLook, false);
    EXPECT_EQ(reader.titles(fixture(QStringLiteral("transcripts/trailing-titles.jsonl"))),
              found(QStringLiteral("Login bug"), std::nullopt));
    EXPECT_EQ(reader.titles(fixture(QStringLiteral("transcripts/bridged.jsonl"))),
              found(QStringLiteral("Planning a release"), QStringLiteral("Release plan")));
    EXPECT_EQ(reader.titles(fixture(QStringLiteral("transcripts/offsets.jsonl"))), std::nullopt);
    EXPECT_EQ(reader.titles(fixture(QStringLiteral("transcripts/missing.jsonl"))), std::nullopt);
}

// A title is shown on a tile and in search: what another program wrote comes out without
// controls, bidi overrides or floods, and a title of controls alone is no title.
TEST(TranscriptTitles, HostileTitlesComeOutClean)
{
    QByteArray bytes = fixtureBytes(QStringLiteral("transcripts/trailing-titles.jsonl"));
    const QByteArray aiLine = R"({"type":"ai-title","aiTitle":"Login bug","sessionId":"x"})";
    ASSERT_TRUE(bytes.contains(aiLine));
    bytes.replace(aiLine, ai(test::hostileTitle()).trimmed());
    TempHome home;
    const QString path = home.write(QStringLiteral("t.jsonl"), bytes);
    TranscriptTitles reader(TranscriptTitles::sharedFirstLook, false);
    EXPECT_EQ(reader.titles(path), found(test::cleanHostileTitle(), std::nullopt));

    const QString custom = home.write(
        QStringLiteral("u.jsonl"),
        bytes + titleLine("custom-title", "customTitle", QStringLiteral("\u202E\x1B\u2066")));
    EXPECT_EQ(reader.titles(custom), found(test::cleanHostileTitle(), std::nullopt));
}

TEST(TranscriptTitles, ReadsOnlyWhatWasAppended)
{
    TempHome home;
    const QString path =
        home.write(QStringLiteral("t.jsonl"),
                   userLine(QStringLiteral("hi"), QStringLiteral("2025-10-09T08:00:00Z")) +
                       ai(QStringLiteral("First")));
    TranscriptTitles reader(TranscriptTitles::sharedFirstLook, false);
    EXPECT_EQ(reader.titles(path), found(QStringLiteral("First"), std::nullopt));
    const std::uint64_t afterFirst = reader.bytesRead();
    EXPECT_EQ(afterFirst, std::uint64_t(QFileInfo(path).size()));

    // Unchanged: nothing is read.
    EXPECT_EQ(reader.titles(path), found(QStringLiteral("First"), std::nullopt));
    EXPECT_EQ(reader.bytesRead(), afterFirst);

    // An appended custom title is found by reading only the new bytes.
    const QByteArray added = custom(QStringLiteral("Mine"));
    appendFile(path, added);
    EXPECT_EQ(reader.titles(path), found(QStringLiteral("First"), QStringLiteral("Mine")));
    EXPECT_EQ(reader.bytesRead(), afterFirst + std::uint64_t(added.size()));

    // A line without its line feed waits for it.
    const QByteArray pending = custom(QStringLiteral("Later"));
    appendFile(path, pending.chopped(1));
    EXPECT_EQ(reader.titles(path), found(QStringLiteral("First"), QStringLiteral("Mine")));
    appendFile(path, "\n");
    EXPECT_EQ(reader.titles(path), found(QStringLiteral("First"), QStringLiteral("Later")));

    // An empty or non-string title keeps the earlier one; the last non-empty one wins.
    appendFile(path, ai(QString()) +
                         R"({"type":"ai-title","aiTitle":5})"
                         "\n" +
                         ai(QStringLiteral("Second")) + ai(QStringLiteral("Third")) +
                         ai(QString()));
    EXPECT_EQ(reader.titles(path), found(QStringLiteral("Third"), QStringLiteral("Later")));

    // Rewritten shorter: the earlier titles are dropped and the new end is scanned afresh.
    writeFile(path, ai(QStringLiteral("New")));
    EXPECT_EQ(reader.titles(path), found(QStringLiteral("New"), std::nullopt));
    writeFile(path, "{}\n");
    EXPECT_EQ(reader.titles(path), std::nullopt);
}

TEST(TranscriptTitles, FirstLookAndBoundedGrowth)
{
    TempHome home;
    const QByteArray early = ai(QStringLiteral("Early")) + custom(QStringLiteral("Early custom"));
    const QString path = home.write(QStringLiteral("t.jsonl"), early + fillerLine(3000));

    // Titles before the last firstLook bytes are never found; the cut line is ignored.
    TranscriptTitles bounded(1000, true);
    EXPECT_EQ(bounded.titles(path), std::nullopt);
    EXPECT_EQ(bounded.bytesRead(), 1000u);

    TranscriptTitles unbounded(1000, false);
    EXPECT_EQ(unbounded.titles(path), std::nullopt);

    // More than firstLook appended: the bounded reader scans only the newest bytes.
    appendFile(path, ai(QStringLiteral("Skipped")) + fillerLine(2000) + ai(QStringLiteral("Seen")) +
                         fillerLine(100));
    EXPECT_EQ(bounded.titles(path), found(QStringLiteral("Seen"), std::nullopt));
    EXPECT_EQ(bounded.bytesRead(), 2000u);
    // The unbounded reader scans all of the growth.
    EXPECT_EQ(unbounded.titles(path), found(QStringLiteral("Seen"), std::nullopt));

    // Forgetting everything makes the next call a first look again.
    bounded.forget({});
    EXPECT_EQ(bounded.titles(path), found(QStringLiteral("Seen"), std::nullopt));
    EXPECT_EQ(bounded.bytesRead(), 3000u);

    // forget(except:) keeps only the listed paths.
    const QString other = home.write(QStringLiteral("o.jsonl"), ai(QStringLiteral("Other")));
    EXPECT_TRUE(bounded.titles(other));
    bounded.forget({other});
    const std::uint64_t before = bounded.bytesRead();
    EXPECT_TRUE(bounded.titles(other));
    EXPECT_EQ(bounded.bytesRead(), before); // still known: nothing read
    EXPECT_TRUE(bounded.titles(path));
    EXPECT_EQ(bounded.bytesRead(), before + 1000u); // forgotten: a first look again
}

TEST(TranscriptTitles, NoLineFeedAtAllMovesNothing)
{
    TempHome home;
    const QString path = home.write(QStringLiteral("t.jsonl"), ai(QStringLiteral("A")).chopped(1));
    TranscriptTitles reader(TranscriptTitles::sharedFirstLook, false);
    EXPECT_EQ(reader.titles(path), std::nullopt);
    appendFile(path, "\n");
    EXPECT_EQ(reader.titles(path), found(QStringLiteral("A"), std::nullopt));
}

TEST(TranscriptTitles, VeryLongLinesArePassedOverUpToTheirLineFeed)
{
    TempHome home;
    const QString path = home.write(QStringLiteral("t.jsonl"), ai(QStringLiteral("A")));
    TranscriptTitles reader(1000, false);
    EXPECT_TRUE(reader.titles(path));

    // A line of 3 MiB still being written: its start is where the next call goes on.
    appendFile(path, fillerLine(3 * 1024 * 1024).chopped(1));
    EXPECT_EQ(reader.titles(path), found(QStringLiteral("A"), std::nullopt));
    appendFile(path, "\n" + custom(QStringLiteral("After")) + fillerLine(3 * 1024 * 1024) +
                         ai(QStringLiteral("Last")));
    EXPECT_EQ(reader.titles(path), found(QStringLiteral("Last"), QStringLiteral("After")));
}

TEST(TranscriptTitles, NotARegularFile)
{
    TempHome home;
    const QString fifo = home.path() + QStringLiteral("/f.jsonl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TranscriptTitles reader(TranscriptTitles::sharedFirstLook, false);
    EXPECT_EQ(reader.titles(fifo), std::nullopt);
    EXPECT_EQ(reader.titles(home.path()), std::nullopt);
}

TEST(TranscriptTitles, ScanHandlesEachLineOnce)
{
    Found f;
    // Both markers on one line: an ai-title line.
    TranscriptTitles::scan(
        R"({"type":"ai-title","aiTitle":"A","x":{"type":"custom-title"},"customTitle":"C"})"
        "\n",
        f);
    EXPECT_EQ(f, found(QStringLiteral("A"), std::nullopt));
    // A cut first line and a broken line are ignored.
    TranscriptTitles::scan(R"(-title","customTitle":"cut"})"
                           "\n"
                           R"({"type":"custom-title","customTitle":"C")"
                           "\n"
                           R"({"type":"custom-title","customTitle":"Good"})"
                           "\n",
                           f);
    EXPECT_EQ(f, found(QStringLiteral("A"), QStringLiteral("Good")));
}

TEST(TranscriptTitles, OnePassFindsWhatEachMarkerSearchFinds)
{
    // The titles as a search for each marker on its own, then the lines in offset order, gives
    // them; markers fall at every place of a 16-byte stride and inside other lines' strings.
    const auto reference = [](QByteArrayView block) {
        static constexpr QByteArrayView markers[] = {"\"type\":\"ai-title\"",
                                                     "\"type\":\"custom-title\""};
        std::vector<qsizetype> offsets;
        for (const QByteArrayView marker : markers) {
            for (qsizetype at = block.indexOf(marker); at >= 0;
                 at = block.indexOf(marker, at + marker.size()))
                offsets.push_back(at);
        }
        std::stable_sort(offsets.begin(), offsets.end());
        Found result;
        qsizetype previous = -1;
        for (const qsizetype offset : offsets) {
            const qsizetype start = block.first(offset).lastIndexOf('\n') + 1;
            if (start == previous)
                continue;
            previous = start;
            qsizetype end = block.indexOf('\n', offset);
            end = end < 0 ? block.size() : end;
            const QByteArrayView line = block.sliced(start, end - start);
            const bool isAi = line.contains(markers[0]);
            const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray());
            const QJsonValue title = document.object().value(isAi ? QStringLiteral("aiTitle")
                                                                  : QStringLiteral("customTitle"));
            const QString shown = DisplayText::clean(title.toString());
            if (!document.isObject() || !title.isString() || shown.isEmpty())
                continue;
            (isAi ? result.ai : result.custom) = shown;
        }
        return result;
    };
    std::mt19937 random(7);
    const QByteArray pieces[] = {
        ai(QStringLiteral("First")),
        custom(QStringLiteral("Named")),
        "{\"type\":\"user\",\"text\":\"-title\\\" and \\\"type\\\":\\\"ai-title\\\"\"}\n",
        "{\"type\":\"ai-title\",\"type\":\"custom-title\",\"aiTitle\":\"Both\"}\n",
        "{\"type\":\"custom-title\",\"customTitle\":\"\"}\n",
        "{\"type\":\"ai-title\",\"aiTitle\":\"cut",
        "\"type\":\"ai-title\"\"type\":\"custom-title\"-title\"\n",
        "x-title\"",
    };
    for (int round = 0; round < 2000; ++round) {
        QByteArray block(int(random() % 40), 'a');
        const int count = int(random() % 6);
        for (int k = 0; k < count; ++k) {
            block += pieces[random() % std::size(pieces)];
            block += QByteArray(int(random() % 20), k % 2 ? '-' : ' ');
        }
        Found found;
        TranscriptTitles::scan(block, found);
        EXPECT_EQ(found, reference(block)) << block.toStdString();
    }
    // A title line at every place of the widest stride and of the narrower loops that
    // finish a block, in blocks of every length around those strides.
    for (int lead = 0; lead < 140; ++lead) {
        for (const int trail : {0, 1, 5, 6, 7, 31, 63}) {
            const QByteArray block =
                QByteArray(lead, ' ') + "\n" + ai(QStringLiteral("Swept")) + QByteArray(trail, '-');
            Found found;
            TranscriptTitles::scan(block, found);
            EXPECT_EQ(found, reference(block)) << lead << ' ' << trail;
            EXPECT_EQ(found.ai, QStringLiteral("Swept")) << lead << ' ' << trail;
        }
    }
}

// Places another reader found stand for a look over the bytes they cover: with every place of
// each covered part given, the titles are those of a look over the whole block, wherever the
// parts begin and end (a marker across a part's edge, parts too short for a marker, parts
// that overlap or reach past the block); and the bytes of a covered part are not looked at
// again, so a part given without its places hides them.
TEST(TranscriptTitles, KnownPlacesStandForALookOverTheirBytes)
{
    const auto placesIn = [](QByteArrayView bytes) {
        std::vector<qsizetype> places;
        for (qsizetype at = bytes.indexOf("-title\""); at >= 0;
             at = bytes.indexOf("-title\"", at + 1))
            places.push_back(at);
        return places;
    };
    const auto known = [&placesIn](QByteArrayView block,
                                   const std::vector<std::pair<qsizetype, qsizetype>>& parts) {
        TranscriptTitles::Places places;
        for (const auto& [from, to] : parts) {
            const QByteArrayView covered(block.data() + from, to - from);
            places.lookedOver(covered);
            for (const qsizetype at : placesIn(covered))
                places.place(covered.data() + at);
        }
        return places;
    };
    std::mt19937 random(11);
    const QByteArray pieces[] = {
        ai(QStringLiteral("First")),
        custom(QStringLiteral("Named")),
        "{\"type\":\"user\",\"text\":\"-title\\\" and \\\"type\\\":\\\"ai-title\\\"\"}\n",
        "{\"type\":\"custom-title\",\"customTitle\":\"\"}\n",
        "{\"type\":\"ai-title\",\"aiTitle\":\"cut",
        "x-title\"",
        "\n",
    };
    for (int round = 0; round < 3000; ++round) {
        QByteArray block(int(random() % 20), 'a');
        const int count = int(random() % 8);
        for (int k = 0; k < count; ++k) {
            block += pieces[random() % std::size(pieces)];
            block += QByteArray(int(random() % 90), k % 2 ? '-' : ' ');
        }
        // Up to three parts; a part reaching past the block is given with the block's
        // bytes and more.
        const QByteArray wider = block + ai(QStringLiteral("Past"));
        std::vector<std::pair<qsizetype, qsizetype>> parts;
        for (int k = int(random() % 4); k > 0; --k) {
            const qsizetype from = qsizetype(random() % std::size_t(block.size() + 1));
            const qsizetype to = std::min<qsizetype>(
                wider.size(), from + qsizetype(random() % std::size_t(block.size() + 20)));
            parts.emplace_back(from, to);
        }
        Found whole;
        TranscriptTitles::scan(wider.first(block.size()), whole);
        Found withPlaces;
        TranscriptTitles::scan(QByteArrayView(wider).first(block.size()), withPlaces,
                               known(wider, parts));
        EXPECT_EQ(withPlaces, whole) << block.toStdString();
    }
    // A title line at every place around a part's edges.
    for (int lead = 0; lead < 80; ++lead) {
        const QByteArray block =
            QByteArray(lead, ' ') + "\n" + ai(QStringLiteral("Edge")) + QByteArray(70, '-') + "\n";
        for (const qsizetype edge : {0, 20, 33, 40, 60, 64, 90}) {
            for (const auto& part : std::vector<std::pair<qsizetype, qsizetype>>{
                     {0, edge}, {edge, block.size()}, {edge, edge + 7}, {edge, edge + 6}}) {
                if (part.second > block.size())
                    continue;
                Found found;
                TranscriptTitles::scan(block, found, known(block, {part}));
                EXPECT_EQ(found.ai, QStringLiteral("Edge")) << lead << ' ' << edge;
            }
        }
    }
    // A covered part given without its places: its title is not found.
    const QByteArray block = ai(QStringLiteral("Hidden")) + ai(QStringLiteral("Seen"));
    TranscriptTitles::Places hiding;
    hiding.lookedOver(QByteArrayView(block).sliced(ai(QStringLiteral("Hidden")).size()));
    Found found;
    TranscriptTitles::scan(block, found, hiding);
    EXPECT_EQ(found.ai, QStringLiteral("Hidden"));
}
