// What the report may show of a text: the scrubbing rules, the tags and the ages.
#include "core/report/Scrub.h"

#include "core/report/Tagger.h"
#include "core/report/Writer.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace purrlot;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

struct Case {
    QString in;
    QString out;
};

} // namespace

TEST(Scrub, Words)
{
    const Case cases[] = {
        {"running", "running"},
        {"needs_input", "needs_input"},
        {"claude-code-remote", "claude-code-remote"},
        {"hello", "<word>"},
        {"threeDays", "<text>"},
        {"Running", "<text>"},
        {"", "<text>"},
        {"abc1234", "<text>"},  // four digits in a row
        {"ab12cd34", "<word>"}, // passes the schema test, yet is no known word
        {"session_abc", "<text>"},
        {"local_x", "<text>"},
        {"sk-ant-api03", "<text>"},
        {"ghp_abcdef", "<text>"},
        {"my folder", "<text>"},
        {"café", "<text>"},
        {"a-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p-q", "<text>"}, // 33 characters
        {"headless", "headless"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scrub::word(c.in), c.out) << c.in.toStdString();
}

TEST(Scrub, LooksLikeSchema)
{
    struct Row {
        QString text;
        int max;
        bool passes;
    };
    const Row rows[] = {
        {"abcdefghijklmnopQ", 32, true},  // 17 letters, 1 capital
        {"aBCDEfghijklmnopq", 32, true},  // 4 capitals
        {"aBCDEFghijklmnopq", 32, false}, // 5 capitals, no separator
        {"aBCDEF_ghijklmnopq", 32, true}, // a separator allows any capitals
        {"aBCDEFghijklmno", 32, true},    // under 17 characters
        {"a1b2c3d4", 32, true},           // four digits, none adjacent
        {"a1b2c3d4e5", 32, false},        // five digits
        {"ab1234", 32, false},            // four in a row
        {"ab123", 32, true},
        {"1abc", 32, false}, // a digit first
        {"_abc", 32, false},
        {"abc.def", 32, false},
        {"abcdefgh", 8, true},
        {"abcdefghi", 8, false},
        {"cse_", 32, false},
        {"cshk_x", 32, false},
        {"CSE_1", 32, true}, // prefixes are matched as written
    };
    for (const Row& row : rows)
        EXPECT_EQ(Scrub::looksLikeSchema(row.text, row.max), row.passes) << row.text.toStdString();
}

TEST(Scrub, FolderVersionAndKey)
{
    const Case folders[] = {
        {"My Project", "My Project"},
        {"app.2.3", "app.2.3"},
        {QString(49, u'a'), "<name>"},
        {QString(48, u'a'), QString(48, u'a')},
        {"", "<name>"},
        {"build 1234567", "<name>"},
        {"ann@example.com", "<name>"},
        {"local_x", "<name>"},
        {"v1234", "v1234"},
        {"v12345", "<name>"},
        {"Ünïcode", "<name>"},
        {"a/b", "<name>"},
    };
    for (const Case& c : folders)
        EXPECT_EQ(Scrub::folder(c.in), c.out) << c.in.toStdString();

    const Case versions[] = {
        {"14.5 (23F79)", "14.5 (23F79)"},
        {"debian 12", "debian 12"},
        {"14.5-beta", "<version>"},
        {QString(41, u'1'), "<version>"},
        {QString(40, u'1'), QString(40, u'1')},
        {"Debian GNU/Linux 12", "<version>"},
        {"", ""},
    };
    for (const Case& c : versions)
        EXPECT_EQ(Scrub::version(c.in), c.out) << c.in.toStdString();

    const Case keys[] = {
        {"queryKey", "queryKey"},
        {"uuid", "uuid"},
        {"Conversation", "<key>"},
        {"1st", "<key>"},
        {"_private", "<key>"},
        {"", "<key>"},
        {"session_1", "<key>"},
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr_stu",
         "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr_stu"},
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr_stuv", "<key>"}, // 49
        {"ann smith", "<key>"},
    };
    for (const Case& c : keys)
        EXPECT_EQ(Scrub::key(c.in), c.out) << c.in.toStdString();
}

TEST(Scrub, TypesNameTheKindOnly)
{
    const std::pair<V8Value, QString> rows[] = {
        {V8Value::string("Ann's secret"), "text"},
        {V8Value::number(1.5), "number"},
        {V8Value::integer(3), "number"},
        {V8Value::boolean(true), "bool"},
        {V8Value::date(Date{5}), "date"},
        {V8Value::object({}), "object"},
        {V8Value::array({}), "array"},
        {V8Value::reference(1), "reference"},
        {V8Value::null(), "null"},
        {V8Value::undefined(), "undefined"},
        {V8Value::opaque(), "opaque"},
    };
    for (const auto& [value, name] : rows)
        EXPECT_EQ(Scrub::type(value), name);
}

TEST(Tagger, LettersByPrefixNumberedInOrderOfFirstSight)
{
    DiagnosticReport::Tagger tagger;
    QStringList tags;
    for (const char* id :
         {"cse_1", "x", "cse_2", "cse_1", "cshk_9", "session_3", "local_4", "CSE_1"})
        tags << tagger.tag(QString::fromUtf8(id));
    EXPECT_EQ(tags, (QStringList{"W1", "C1", "W2", "W1", "S1", "S2", "L1", "C2"}));
}

TEST(Writer, Ages)
{
    DiagnosticReport::Writer writer;
    writer.now = Date{1'000'000};
    const std::pair<double, QString> rows[] = {
        {0, "0s"},
        {119, "119s"},
        {120, "2m"},
        {7199, "119m"},
        {7200, "2h"},
        {172799, "47h"},
        {172800, "2d"},
        {-0.5, "0s"},
        {-1.5, "future"},
        {119.9, "119s"},
        {86400 * 400.0, "400d"},
    };
    for (const auto& [secondsAgo, text] : rows)
        EXPECT_EQ(writer.age(writer.now - secondsAgo), text) << secondsAgo;
    EXPECT_EQ(writer.age(Date::distantPast()), QStringLiteral("—"));
    EXPECT_EQ(writer.age(OptionalDate()), QStringLiteral("—"));
    EXPECT_EQ(writer.age(QStringLiteral("/nonexistent/file")), QStringLiteral("—"));
}

TEST(Writer, CountsMergesUnderOneVerdict)
{
    DiagnosticReport::Writer writer;
    writer.count("tile", "claude-chat");
    writer.count("merged into C2", "claude-chat");
    writer.count("merged with its pair", "claude-chat");
    writer.count("tile", "claude-code");
    EXPECT_EQ(writer.tally["claude-chat"]["merged with its pair"], 2);
    EXPECT_EQ(writer.tally["claude-chat"]["tile"], 1);
    EXPECT_EQ(writer.tally["claude-chat"].size(), 2u);
    EXPECT_EQ(writer.tally["claude-code"]["tile"], 1);
}
