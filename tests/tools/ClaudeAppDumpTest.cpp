/*
 * Runs the Claude app dump program on the fixtures and compares its output with files of expected
 * values. run() splits the output into header lines, which start with '#', and JSON values, one on
 * each line. expected() reads its files through the same parse(), so both sides can be compared as
 * JSON rather than as text.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QString fixtures = QStringLiteral(PURRLOT_FIXTURES "/claudeapp");

struct Dump {
    QStringList headers;
    std::vector<QJsonValue> values;
};

QJsonValue parse(const QByteArray& line)
{
    // The brackets make each line an array, since a JSON document in Qt holds an array or an
    // object, not a bare string or number. A line that fails to parse gives an undefined value.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + line + "]", &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
    return document.array().at(0);
}

Dump run(const QStringList& options)
{
    QProcess process;
    process.start(QStringLiteral(PURRLOT_CLAUDEAPPDUMP),
                  options + QStringList{fixtures + "/Claude"});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    Dump dump;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        // No JSON value starts with '#', so a header cannot be mistaken for one.
        if (line.startsWith('#')) {
            dump.headers.append(QString::fromUtf8(line));
        } else if (!line.isEmpty()) {
            dump.values.push_back(parse(line));
        }
    }
    return dump;
}

std::vector<QJsonValue> expected(const QString& name)
{
    QFile file(fixtures + "/expected/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    std::vector<QJsonValue> values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) {
            values.push_back(parse(line));
        }
    }
    return values;
}

// The same values, each as often, whatever the order (file dates decide it).
void expectSameValues(std::vector<QJsonValue> actual, std::vector<QJsonValue> wanted)
{
    // JSON values have no order of their own, so their compact text serves for sorting. The array
    // around the value is there because a document cannot hold a bare one.
    auto key = [](const QJsonValue& v) {
        return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    };
    auto byKey = [&](const QJsonValue& a, const QJsonValue& b) { return key(a) < key(b); };
    std::sort(actual.begin(), actual.end(), byKey);
    std::sort(wanted.begin(), wanted.end(), byKey);
    // Stops on different counts, as the loop uses one index for both lists.
    ASSERT_EQ(actual.size(), wanted.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i], wanted[i]) << key(actual[i]).constData() << "\n  vs\n"
                                        << key(wanted[i]).constData();
    }
}

} // namespace

TEST(ClaudeAppDump, ListsFilesWithTheirFormats)
{
    const Dump dump = run({});
    auto header = [&](const QString& file) {
        for (const QString& h : dump.headers) {
            // The tab ends the file name, so that asking for "1/00/2" does not match "1/00/20".
            // The format is the field after it.
            if (h.startsWith("# IndexedDB/" + file + "\t")) {
                return h.section(u'\t', 1, 1);
            }
        }
        // An unlisted file gives an empty string, which matches none of the formats below.
        return QString();
    };
    EXPECT_EQ(header("https_claude.ai_0.indexeddb.blob/1/00/2"), "snappyBlob");
    EXPECT_EQ(header("https_claude.ai_0.indexeddb.leveldb/000004.log"), "log");
    EXPECT_EQ(header("https_claude.ai_0.indexeddb.leveldb/000005.ldb"), "table");
    EXPECT_EQ(header("https_claude.ai_0.indexeddb.leveldb/CURRENT"), "raw");
}

TEST(ClaudeAppDump, ReadsEveryValueTheScriptWrote)
{
    expectSameValues(run({}).values, expected("values.jsonl"));
}

TEST(ClaudeAppDump, LogValues)
{
    const Dump dump = run({"--log"});
    EXPECT_EQ(dump.headers.size(), 2);
    expectSameValues(dump.values, expected("log.jsonl"));
}

TEST(ClaudeAppDump, ScannerFindsEveryString)
{
    const Dump dump = run({"--strings"});
    std::vector<QString> found;
    for (const QJsonValue& v : dump.values) {
        found.push_back(v.toString());
    }
    // Checks one direction only: the scan may find more strings than the expected ones.
    for (const QJsonValue& wanted : expected("strings.jsonl")) {
        EXPECT_NE(std::find(found.begin(), found.end(), wanted.toString()), found.end())
            << wanted.toString().toStdString();
    }
}
