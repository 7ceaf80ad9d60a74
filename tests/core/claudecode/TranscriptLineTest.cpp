#include "core/claudecode/TranscriptLine.h"

#include "core/claudecode/TranscriptLines.h"

#include <QDirIterator>
#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace purrlot;

namespace {

void expectMembers(const TranscriptLine& line, const QJsonObject& parsed, const std::string& shown);

// The byte pass must answer exactly as the parser does: the same verdict on every line, and
// for a line it takes, the same members with the same values.
void expectAsParser(QByteArrayView bytes, TranscriptLine& line)
{
    const std::optional<QJsonObject> parsed = TranscriptLines::parse(bytes);
    const std::string shown =
        bytes.first(std::min<qsizetype>(bytes.size(), 300)).toByteArray().toStdString();
    ASSERT_EQ(line.read(bytes), parsed.has_value()) << shown;
    if (parsed)
        expectMembers(line, *parsed, shown);
}

// The line holds `parsed`'s members with the same values.
void expectMembers(const TranscriptLine& line, const QJsonObject& parsed, const std::string& shown)
{
    EXPECT_EQ(line.size(), parsed.size()) << shown;
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        const QByteArray key = it.key().toLatin1();
        if (QString::fromLatin1(key) != it.key())
            continue; // the readers only ask for ASCII names
        const QLatin1StringView name(key);
        EXPECT_TRUE(line.contains(name)) << shown;
        EXPECT_EQ(line.value(name), it.value()) << shown << " at " << key.toStdString();
        EXPECT_EQ(line.string(name), it.value().isString()
                                         ? std::optional<QString>(it.value().toString())
                                         : std::nullopt)
            << shown;
        EXPECT_EQ(line.isTrue(name), it.value().isBool() && it.value().toBool()) << shown;
    }
    EXPECT_FALSE(line.contains(QLatin1StringView("no-such-member")));
    EXPECT_TRUE(line.value(QLatin1StringView("no-such-member")).isUndefined());
}

// Pieces of string bodies that stress the pass: escapes of every kind, the title markers and
// quotes inside strings, non-Latin text and emoji written raw.
const char* const bodies[] = {
    "plain words",
    R"(say \"type\":\"ai-title\" here)",
    R"(\"type\":\"custom-title\",\"customTitle\":\"x\")",
    R"(back\\slash\\)",
    R"(tab\tline\nreturn\r\/slash\b\f)",
    R"(\u00e9\u4e2d\u0041\u001b[31m)",
    "caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80",
    "\"type\":\"ai-title\"",
    "{\\\"nested\\\":[1,2]}",
    "",
    "-title\\\"",
    // Runs of two-byte characters long enough for the pass's widest stride, at both parities,
    // between escapes, and at the ends of the two-byte range.
    "x\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
    "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
    "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
    "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\\\"",
    "\\n\xc3\xa9\\n\xc2\x80\\t\xdf\xbf\\\"\xc3\xa9\\n\xc2\x80\\t\xdf\xbf\\\"\xc3\xa9"
    "\\n\xc2\x80\\t\xdf\xbf\\\"\xc3\xa9\\n\xc2\x80\\t\xdf\xbf\\\"",
};

// A line as Claude Code writes it, from a random mix of members; `twist` spoils it in one of
// several ways, some the parser takes and some it refuses.
QByteArray generatedLine(std::mt19937& random, int twist)
{
    std::uniform_int_distribution<int> pick(0, int(std::size(bodies)) - 1);
    const auto body = [&] { return QByteArray(bodies[pick(random)]); };
    const char* const types[] = {"user",         "assistant",   "system",  "ai-title",
                                 "custom-title", "last-prompt", "progress"};
    QByteArray line = "{\"parentUuid\":null,\"isSidechain\":";
    line += random() % 4 == 0 ? "true" : "false";
    line += ",\"cwd\":\"/home/dev/" + body() + "\",\"gitBranch\":\"" + body() + "\"";
    line += ",\"type\":\"" + QByteArray(types[random() % std::size(types)]) + "\"";
    line += ",\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"text\",\"text\":\"" + body() +
            "\"},{\"type\":\"tool_result\",\"content\":\"" + body() + "\"}]}";
    line += ",\"aiTitle\":\"" + body() + "\",\"customTitle\":\"" + body() + "\"";
    line += ",\"usage\":{\"input_tokens\":" + QByteArray::number(int(random() % 100000)) +
            ",\"ratio\":0." + QByteArray::number(int(random() % 1000)) + ",\"neg\":-3}";
    line += ",\"isMeta\":" + QByteArray(random() % 3 == 0 ? "true" : "null");
    line += ",\"timestamp\":\"2025-10-09T08:00:00.000Z\"}";
    switch (twist) {
    case 1:
        line.chop(int(random() % 40) + 1);
        break; // cut short
    case 2:
        line.insert(1, " \"cwd\" : \"/dup\", ");
        break; // duplicate name
    case 3:
        line.replace("\"neg\":-3", "\"neg\":1e400");
        break; // exponent
    case 4:
        line.replace("plain", "pl\x01in");
        break; // raw control byte
    case 5:
        line.replace("plain", "pl\xc3in");
        break; // broken UTF-8
    case 6:
        line.replace("plain", "pl\\ud83d\\ude00in");
        break; // escaped pair
    case 7:
        line.replace("plain", "pl\\ud83din");
        break; // lone surrogate
    case 8:
        line.replace("plain", "pl\\xin");
        break; // bad escape
    case 9:
        line.replace(",\"isMeta\"", " , \"isMeta\" ");
        break; // spacing
    case 10:
        line = "  " + line + " \r";
        break; // space around
    case 11:
        line.replace("\"cwd\"", "\"c\\u0077d\"");
        break; // escaped name
    case 12:
        line += ",";
        break; // garbage after
    case 13:
        line.replace("}]}", "},]}");
        break; // trailing comma
    case 14:
        line.replace("\"neg\":-3", "\"neg\":012");
        break; // leading zero
    case 15:
        line.replace("\"neg\":-3", "\"neg\":12345678901234567890");
        break;
    case 16:
        line.replace("null", "nul");
        break;
    case 17:
        line.replace("plain", "pl\\u0000in");
        break; // escaped NUL
    case 18:
        line.replace("plain", "pl\xef\xbf\xbfin");
        break; // noncharacter
    case 19:
        line.replace("plain", "pl\xed\xa0\x80in");
        break; // raw surrogate
    case 20:
        line = "[" + line + "]";
        break; // not an object
    case 21:
        line.replace("\xc3\xa9", "\xc1\xa9");
        break; // overlong two-byte form
    case 22:
        line.replace("\xc3\xa9", "\xc3\xc3");
        break; // lead without its second byte
    case 23:
        line.replace("\xc3\xa9", "\xc3\x7f");
        break; // lead before an ASCII byte
    default:
        break;
    }
    return line;
}

} // namespace

TEST(TranscriptLine, AnswersAsTheParserOnTheFixtures)
{
    TranscriptLine line;
    int lines = 0;
    QDirIterator files(QStringLiteral(PURRLOT_CLAUDECODE_FIXTURES),
                       {QStringLiteral("*.jsonl"), QStringLiteral("*.json")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const QByteArray& piece : bytes.split('\n')) {
            expectAsParser(piece, line);
            ++lines;
        }
    }
    EXPECT_GT(lines, 20); // the fixtures were found
}

TEST(TranscriptLine, AnswersAsTheParserOnGeneratedLines)
{
    std::mt19937 random(20251009);
    TranscriptLine line;
    int plainScanned = 0;
    int plain = 0;
    for (int i = 0; i < 4000; ++i) {
        const int twist = i % 2 == 0 ? 0 : int(random() % 24);
        const QByteArray bytes = generatedLine(random, twist);
        expectAsParser(bytes, line);
        if (twist == 0) {
            ++plain;
            plainScanned += line.scanned() ? 1 : 0;
        }
    }
    // The plain form is the pass's own business: it must never need the parser.
    EXPECT_EQ(plainScanned, plain);
}

TEST(TranscriptLine, AnswersAsTheParserOnEscapesAtEveryPlace)
{
    // Escape-dense bodies shifted through every place of the pass's blocks (32 or 64 bytes),
    // so each escape, doubled backslash, bad escape and odd byte falls at each block edge in
    // turn, the second block's edge too.
    const char* const texts[] = {
        R"(\"q\" line\n \t{\"type\":1} \/ \b\f\r \"q\" line\n \t{\"type\":1} \r end)",
        R"(a\\b \\\" \\\\n x\"y \\ z\n\n\\)",
        R"(ok\n fine\t then\"bad\q and\n more)",
        R"(\n\u00e9\n\"\t\ud83d\ude00\n)",
        "\\n raw\x01\\n \\t",
        "\\n caf\xc3\xa9 \\t \\\" \xe4\xb8\xad \\n",
        "\\n\\t\\n\\t\\n\\t\\n\\t\\n\\t\\n\\t\\n\\t\\n\\t\\n\\t\\n\\t\\n\\t",
        // Letters of two, three and four bytes, a noncharacter, and broken sequences: each
        // one met inside a block and across its edge.
        "caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x98\x80 \xc3\xa9\xc3\xa9\\n\xe2\x80\x94 done",
        "ok \xef\xbf\xbf then \xc3\xa9",
        "ok \xc3 then \xc3\xa9",
        "ok \xe2\x86 then",
        "ok \xf0\x9f\x98 then",
        "ok \xed\xa0\x80 then",
        "ok \xc0\xaf then",
        "ok \xf4\x90\x80\x80 then",
    };
    // The plain ones (every escape short, every letter well formed) are the pass's own
    // business wherever they fall: it must never need the parser for them.
    const std::set<int> plain = {0, 5, 6, 7};
    TranscriptLine line;
    for (int t = 0; t < int(std::size(texts)); ++t) {
        for (int shift = 0; shift < 140; ++shift) {
            const QByteArray bytes = "{\"a\":\"" + QByteArray(shift, 'x') + texts[t] +
                                     "\",\"b\":true,\"c\":\"" + texts[t] + "\"}";
            expectAsParser(bytes, line);
            if (plain.count(t) != 0) {
                EXPECT_TRUE(line.scanned()) << bytes.toStdString();
            }
        }
    }
}

TEST(TranscriptLine, TableOfOddLines)
{
    const char* const cases[] = {
        "{}",
        " { } ",
        "{\"a\":[]}",
        "{\"a\":[[[[{}]]]]}",
        "{\"a\":\"\\\"\"}",
        "{\"a\":true,\"b\":false,\"c\":null,\"d\":-0.5,\"e\":0}",
        "{\"a\":tru}",
        "{\"a\":1,}",
        "{\"a\"}",
        "{\"a\":\"x\"",
        "{\"a\":\"x\\",
        "{\"a\":\"\\u12\"}",
        "{'a':1}",
        "{\"a\":01}",
        "{\"a\":-}",
        "{\"a\":1.}",
        "{\"a\":.5}",
        "\xef\xbb\xbf{\"a\":1}",
        "",
        "x",
        "{\"\":\"empty name\"}",
        "{\"a\":\"\\u00e9\\u00E9\"}",
        "{\"a\":[1,2,{\"b\":[\"}\",\"]\"]}]}",
    };
    TranscriptLine line;
    for (const char* text : cases)
        expectAsParser(QByteArrayView(text, qsizetype(std::strlen(text))), line);
    expectAsParser(QByteArrayView("{\"a\":1}\0", 8), line);
    const QByteArray deep = QByteArray(600, '[') + QByteArray(600, ']');
    expectAsParser("{\"a\":" + deep + "}", line);
}

TEST(TranscriptLine, ReadsTheKeptObjectAsTheParserReadsIt)
{
    // The members the pass notes of the kept object must be those a read of its bytes gives:
    // generated objects, and ones a read of their own leaves to the parser (an escaped or a
    // repeated name), nested where the kept object lies and where another one does.
    std::mt19937 random(20251217);
    std::vector<QByteArray> objects;
    for (int i = 0; i < 600; ++i)
        objects.push_back(generatedLine(random, i % 2 == 0 ? 0 : int(random() % 24)));
    for (const char* odd : {"{}", "{\"con\\u0074ent\":\"x\",\"content\":\"y\"}",
                            "{\"content\":\"x\",\"role\":\"user\",\"content\":\"y\"}",
                            "{\"content\":[{\"type\":\"text\",\"text\":\"x\"}]}"})
        objects.emplace_back(odd);
    TranscriptLine kept("message");
    TranscriptLine into;
    for (const QByteArray& object : objects) {
        for (const QByteArray& bytes :
             {"{\"type\":\"user\",\"message\":" + object + ",\"uuid\":\"u\"}",
              "{\"other\":" + object + ",\"message\":\"text\"}",
              "{\"message\":" + object + ",\"message\":{}}"}) {
            const std::string shown =
                bytes.first(std::min<qsizetype>(bytes.size(), 300)).toStdString();
            const std::optional<QJsonObject> parsed = TranscriptLines::parse(bytes);
            ASSERT_EQ(kept.read(bytes), parsed.has_value()) << shown;
            if (!parsed)
                continue;
            const QJsonValue message = parsed->value(QLatin1StringView("message"));
            if (!message.isObject() || !kept.scanned()) {
                // A line the parser judged, or a message of another type, has no object to read.
                EXPECT_FALSE(kept.readObject(QLatin1StringView("message"), into)) << shown;
                continue;
            }
            ASSERT_TRUE(kept.readObject(QLatin1StringView("message"), into)) << shown;
            expectMembers(into, message.toObject(), shown);
        }
    }
}
