// The shape of a parsed cache file: query names, the schemas of session queries, key sets.
#include "core/report/DiagnosticReport.h"
#include "support/V8Bytes.h"

#include <gtest/gtest.h>

using namespace purrlot;
using namespace purrlot::DiagnosticReport;
using test::v8;
using test::v8Array;
using test::v8Object;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

V8Value query(const char* name, V8Value data)
{
    return v8Object({{"queryKey", v8Array({v8(name), v8("Ann's private id 123456")})},
                     {"state", v8Object({{"data", std::move(data)}, {"status", v8("success")}})}});
}

} // namespace

TEST(DiagnosticReportSchema, QueryRecordsAndTheirNames)
{
    const V8Value root = v8Array({
        query("conversations_v2", v8Array({})),
        query("conversations_v2", v8Array({})),
        query("Account", v8Object({})), // an upper-case name is no schema name
        query("1st", v8Object({})),
        v8Object({{"queryKey", v8Array({})}}), // no query record: empty key
        v8Object({{"queryKey", v8Array({V8Value::number(1)})}}),
        v8Object({{"queryKey", v8("settings")}}),
    });
    const Objects objects = root.allObjects();
    const std::vector<Counted> names = queryNames(objects);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], (Counted{"conversations_v2", 2}));
    EXPECT_EQ(names[1], (Counted{"<key>", 2}));
    EXPECT_FALSE(isAboutSessions(QStringLiteral("<key>")));
}

TEST(DiagnosticReportSchema, PathsOfTheStoredData)
{
    const V8Value root = v8Array({
        query(
            "chat_sessions",
            v8Object(
                {{"items", v8Array({v8Object({{"uuid", v8("cse_1")}, {"Title", v8("Ann")}}),
                                    v8Object({{"count", V8Value::integer(3)}}),
                                    v8Object({{"flag", v8(true)}}),
                                    v8Object({{"fourth", v8("not sampled")}}),
                                    v8Object({{"fifth", v8("not sampled")}})})},
                 {"empty", v8Array({})},
                 {"nothing", v8Object({})},
                 // Four levels down a value is still described; an object there is not entered.
                 {"deep",
                  v8Object(
                      {{"a",
                        v8Object({{"b", v8Object({{"c", v8("kept")},
                                                  {"d", v8Object({{"e", v8("lost")}})}})}})}})}})),
        query("plain_session", v8("just text")),
        query("empty_session", v8Array({})),
        query("hollow_session", v8Object({})),
        v8Object({{"queryKey", v8Array({v8("no_state_session")})}}),
        v8Object({{"queryKey", v8Array({v8("odd_state_session")})}, {"state", v8("x")}}),
    });
    const auto schemas = querySchemas(root.allObjects());
    ASSERT_EQ(schemas.size(), 4u);
    EXPECT_EQ(schemas[0].first, QStringLiteral("chat_sessions"));
    EXPECT_EQ(
        schemas[0].second,
        (QStringList{"data.deep.a.b.c: text", "data.empty[]: empty", "data.items[].<key>: text",
                     "data.items[].count: number", "data.items[].flag: bool",
                     "data.items[].uuid: text", "data.nothing: {}"}));
    EXPECT_EQ(schemas[1], (std::pair<QString, QStringList>{"empty_session", {"data[]: empty"}}));
    EXPECT_EQ(schemas[2], (std::pair<QString, QStringList>{"hollow_session", {"data: {}"}}));
    EXPECT_EQ(schemas[3], (std::pair<QString, QStringList>{"plain_session", {"data: text"}}));
}

TEST(DiagnosticReportSchema, PathsStopAtFourHundred)
{
    V8Value::Object wide;
    for (int i = 0; i < 500; ++i)
        wide.push_back(
            {QStringLiteral("k") + QString(QChar(u'a' + i % 26)) + QString(QChar(u'a' + i / 26)),
             v8("x")});
    std::set<QString> paths;
    collectPaths(V8Value::object(wide), QStringLiteral("data"), 0, paths);
    EXPECT_EQ(paths.size(), 400u);
}

TEST(DiagnosticReportSchema, WhichQueriesAreAboutSessions)
{
    const std::pair<QString, bool> rows[] = {
        {"conversations_v2", true}, {"cowork-local-sessions", true}, {"chat_list", true},
        {"taskQueue", true},        {"hub_transcript", true},        {"account", false},
        {"session_plugin", false},  {"sysprompt_session", false},    {"SysPrompt_session", true},
        {"ChatThing", true},
    };
    for (const auto& [name, about] : rows)
        EXPECT_EQ(isAboutSessions(name), about) << name.toStdString();
}

TEST(DiagnosticReportSchema, ShapesAndTheBlocks)
{
    V8Value::Object twelve;
    for (char c = 'l'; c >= 'a'; --c)
        twelve.push_back({QString(QChar(c)), v8("x")});
    V8Value::Array many;
    for (int i = 0; i < 3; ++i)
        many.push_back(v8Object({{"b", v8("1")}, {"a", v8("2")}}));
    many.push_back(v8Object({{"a", v8("1")}, {"b", v8("2")}}));
    many.push_back(V8Value::object(twelve));
    for (int i = 0; i < 9; ++i)
        many.push_back(V8Value::object({{QStringLiteral("only") + QChar(u'a' + i), v8("x")}}));
    many.push_back(query("chat_sessions", v8Array({v8Object({{"id", v8("Ann's chat")}})})));
    const V8Value root = V8Value::array(many);

    const std::vector<Counted> shapes = shapeHistogram(root.allObjects());
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(shapes[0], (Counted{"a b", 4}));
    const auto longest = std::find_if(shapes.begin(), shapes.end(), [](const Counted& shape) {
        return shape.text.startsWith(u"a b c");
    });
    ASSERT_NE(longest, shapes.end());
    EXPECT_EQ(longest->text, QStringLiteral("a b c d e f g h i j"));

    Writer writer;
    schemaBlocks(root.allObjects(), writer);
    ASSERT_GE(writer.lines.size(), 4);
    EXPECT_EQ(writer.lines[0], QStringLiteral("    queries: chat_sessions×1"));
    EXPECT_EQ(writer.lines[1], QStringLiteral("    chat_sessions schema:"));
    EXPECT_EQ(writer.lines[2], QStringLiteral("      data[].id: text"));
    EXPECT_EQ(writer.lines[3], QStringLiteral("    commonest shapes:"));
    EXPECT_EQ(writer.lines[4], QStringLiteral("      4×  a b"));
    EXPECT_EQ(writer.lines.size(), 4 + 8); // eight shapes of the many
    EXPECT_FALSE(writer.lines.join(u'\n').contains(QStringLiteral("Ann")));

    Writer empty;
    schemaBlocks({}, empty);
    EXPECT_TRUE(empty.lines.isEmpty());
}
