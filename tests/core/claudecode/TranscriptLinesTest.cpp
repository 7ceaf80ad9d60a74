/*
 * Checks the functions that read transcript lines as raw bytes or text: finding a type, collecting
 * folders and branch, scanning and unescaping string values, and cleaning prompts. Tables pin
 * exact answers for chosen inputs, while other tests compare a quick reading with a slow and plain
 * one over seeded random or systematically placed input. The slow side is a byte loop for
 * quickType, cleanPrompt over the full content for prompt, and wholeValuePrompt for promptOfValue.
 * The prompt references call cleanPrompt themselves, so its own table is what fixes the meaning of
 * a clean prompt.
 */
#include "core/claudecode/TranscriptLines.h"

#include "core/claudecode/TranscriptLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <random>

using namespace purrlot;
using namespace purrlot::TranscriptLines;

namespace {

// Quotes go round a present value so that an empty string prints as a pair of quotes and cannot be
// mistaken for an absent one.
std::string show(const std::optional<QString>& s)
{
    return s ? "\"" + s->toStdString() + "\"" : std::string("nothing");
}

} // namespace

// The type counts when it is a member of the outermost object, written without spaces and with a
// string value. Nested objects, text inside strings and a value cut before its closing quote must
// not supply one. The last case closes three brackets before any opens, so its type stands at
// depth -3 and is passed over.
TEST(TranscriptLines, QuickTypeReadsOnlyTheCompactTopLevelMember)
{
    const struct {
        const char* line;
        std::optional<QString> type;
    } cases[] = {
        {R"({"type":"user","x":1})", QStringLiteral("user")},
        {R"({"message":{"type":"text"},"type":"assistant"})", QStringLiteral("assistant")},
        {R"({"a":[{"type":"inner"}],"type":"ai-title"})", QStringLiteral("ai-title")},
        {R"({"a":"say \"type\":\"fake\"","type":"system"})", QStringLiteral("system")},
        {R"({"a":"x\\","type":"summary"})", QStringLiteral("summary")},
        {R"({"type" : "user"})", std::nullopt},
        {R"({"type":"us)", std::nullopt},
        {R"({"message":{"type":"text"}})", std::nullopt},
        {R"({"type":5})", std::nullopt},
        {R"({"type":"caf\u00e9"})", QStringLiteral("caf\\u00e9")}, // not unescaped
        {"", std::nullopt},
        {"}}}\"type\":\"x\"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quickType(c.line), c.type) << c.line;
}

// The quick type passes over string bodies many bytes at a time; it must agree with reading
// them one byte at a time wherever escapes, quotes and block edges fall.
TEST(TranscriptLines, QuickTypeAgreesWithAByteAtATimeReading)
{
    // The reference walks the line keeping a bracket depth, and looks for the key where a string
    // opens at depth 1. For {"type":"user","x":1} the brace makes the depth 1, the key matches at
    // byte 1, the value starts at byte 9 and the next quote is at 13, giving user.
    const auto oneByteAtATime = [](QByteArrayView line) -> std::optional<QString> {
        // The value's opening quote is part of the key, so a spaced member or a number as value
        // does not match.
        static constexpr QByteArrayView key = "\"type\":\"";
        int depth = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                --depth;
            } else if (c == '"') {
                if (depth == 1 && line.sliced(i).startsWith(key)) {
                    const qsizetype start = i + key.size();
                    // The value ends at the next quote byte whatever stands before it, and its
                    // escapes are returned as written. The quick reading has to agree on both
                    // points.
                    const qsizetype end = line.indexOf('"', start);
                    if (end < 0)
                        return std::nullopt;
                    return QString::fromUtf8(line.sliced(start, end - start));
                }
                // Skipping the string body keeps brackets inside it out of the depth. A backslash
                // takes the following byte with it, so an escaped quote does not end the string.
                // The loop stops on the closing quote and the outer increment steps past it.
                for (++i; i < line.size() && line[i] != '"'; ++i) {
                    if (line[i] == '\\')
                        ++i;
                }
            }
        }
        return std::nullopt;
    };
    // The pieces are chosen to change the meaning of what follows them: a lone backslash escapes
    // the first byte of the next piece, a bare quote opens or closes a string, and the brackets
    // move the depth.
    static const char* const pieces[] = {"\\",
                                         "\\\\",
                                         "\"",
                                         "\\\"",
                                         "x",
                                         "abcdefghijklmnop",
                                         "{",
                                         "}",
                                         "\"type\":\"user\"",
                                         ",\"type\":\"t\"}",
                                         "\"a\":\"",
                                         "caf\xc3\xa9",
                                         "[",
                                         "]"};
    // A fixed seed, used through plain remainders, gives the same lines on each run, so a failure
    // can be repeated.
    std::mt19937 random{7};
    for (int n = 0; n < 5000; ++n) {
        // The string value is left open on purpose, so the random pieces begin inside a string
        // body. The 0 to 39 padding bytes then move them across the block edges.
        QByteArray line = "{\"a\":\"";
        line += QByteArray(int(random() % 40), 'p');
        const int count = int(random() % 24);
        for (int k = 0; k < count; ++k)
            line += pieces[random() % std::size(pieces)];
        // This tail is a real member or mere string content depending on the pieces. With no
        // pieces at all, its first quote closes the value of "a", the key is never seen whole, and
        // both readings must answer nothing.
        line += ",\"type\":\"end\"}";
        ASSERT_EQ(quickType(line), oneByteAtATime(line)) << line.toStdString();
        // A look bounded anywhere either leaves the answer open or gives the whole line's.
        for (const qsizetype limit : {qsizetype(0), qsizetype(random() % 120), line.size()}) {
            // The limit bounds how much of the line is looked at. An unsettled answer is
            // acceptable for a short limit, but a settled one may not differ from the answer for
            // the whole line, even when it says there is no type.
            const QuickType within = quickTypeWithin(line, limit);
            // With the limit at or past the end there is nothing left to wait for, so the answer
            // has to be settled.
            if (limit >= line.size()) {
                ASSERT_TRUE(within.settled) << line.toStdString();
            }
            if (within.settled) {
                const std::optional<QString> type =
                    within.type ? std::optional<QString>(QString::fromUtf8(*within.type))
                                : std::nullopt;
                ASSERT_EQ(type, oneByteAtATime(line)) << limit << ' ' << line.toStdString();
            }
        }
    }
}

TEST(TranscriptLines, ParseNoteAndTimestamp)
{
    // Parsing takes a complete JSON object and nothing else: an array or a cut line is refused,
    // while the spacing that quickType does not accept is fine here.
    EXPECT_FALSE(parse(R"([1,2])").has_value());
    EXPECT_FALSE(parse(R"({"a":1)").has_value());
    EXPECT_TRUE(parse(R"( {"a" : 1} )").has_value());

    // The list starts with a folder already in it so that the last call can show that a repeat is
    // not added.
    QStringList folders{QStringLiteral("/a")};
    std::optional<QString> branch, entrypoint;
    // A blank folder or branch counts as absent and leaves the earlier state alone, while the
    // entrypoint is taken.
    note(*parse(R"({"cwd":"  ","gitBranch":" ","entrypoint":"cli"})"), folders, branch, entrypoint);
    EXPECT_EQ(folders, QStringList{QStringLiteral("/a")});
    EXPECT_EQ(branch, std::nullopt);
    EXPECT_EQ(entrypoint, QStringLiteral("cli"));
    // Values that are not blank are kept with their spaces, as in "/b " and " main". The
    // entrypoint stays "cli" because the first one found wins.
    note(*parse(R"({"cwd":"/b ","gitBranch":" main","entrypoint":"x"})"), folders, branch,
         entrypoint);
    // The folder "/a" is already listed and the branch is already set, so this call must change
    // nothing.
    note(*parse(R"({"cwd":"/a","gitBranch":"dev"})"), folders, branch, entrypoint);
    EXPECT_EQ(folders, (QStringList{QStringLiteral("/a"), QStringLiteral("/b ")}));
    EXPECT_EQ(branch, QStringLiteral(" main"));
    EXPECT_EQ(entrypoint, QStringLiteral("cli"));

    // Only text can be a timestamp. The offset may lack its colon and the fraction may have a
    // single digit, but a number is refused even where it could be read as a time.
    EXPECT_TRUE(timestamp(QJsonValue(QStringLiteral("2025-10-09T08:00:00Z"))).has_value());
    EXPECT_TRUE(timestamp(QJsonValue(QStringLiteral("2025-10-09T08:00:00.1+0200"))).has_value());
    EXPECT_FALSE(timestamp(QJsonValue(1760000000.0)).has_value());
    EXPECT_FALSE(timestamp(QJsonValue(QJsonValue::Undefined)).has_value());
}

TEST(TranscriptLines, StringValueScan)
{
    // The content pattern is second in the list yet matches first, because the earliest place in
    // the text decides and not the order of the patterns.
    const QStringList patterns{QStringLiteral("\"text\":\""), QStringLiteral("\"content\":\"")};
    const QString text = QStringLiteral(R"({"content":"first \"q\"","text":"second"})");
    const auto found = firstStringValue(patterns, text, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value, QStringLiteral(R"(first \"q\")"));
    // The search resumes from the end of the previous find, which is how a caller walks through
    // successive values without meeting the same one again.
    const auto next = firstStringValue(patterns, text, found->end);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->value, u"second");
    EXPECT_FALSE(firstStringValue(patterns, text, next->end));

    // An escaped backslash escapes nothing further; a cut value runs to the end.
    const QString cut = QStringLiteral(R"("text":"a\\"b "text":"unfinished \")");
    // The two backslashes form one escaped backslash, so the quote after them closes the value. In
    // the second value the backslash does escape the last quote, so the value never closes and its
    // end is the size of the text.
    const auto a = firstStringValue(patterns, cut, 0);
    EXPECT_EQ(a->value, QStringLiteral(R"(a\\)"));
    const auto b = firstStringValue(patterns, cut, a->end);
    EXPECT_EQ(b->value, QStringLiteral(R"(unfinished \")"));
    EXPECT_EQ(b->end, cut.size());

    // Unlike firstStringValue, this returns the value unescaped. A value cut short still gives
    // what is there, but an empty one or a spaced member gives nothing.
    EXPECT_EQ(value(u"cwd", QStringLiteral(R"({"cwd":"/home/u/my \"app","x)")),
              QStringLiteral("/home/u/my \"app"));
    EXPECT_EQ(value(u"cwd", QStringLiteral(R"({"cwd":"/home/u/cut-of)")),
              QStringLiteral("/home/u/cut-of"));
    EXPECT_EQ(value(u"cwd", QStringLiteral(R"({"cwd":"","x":1})")), std::nullopt);
    EXPECT_EQ(value(u"cwd", QStringLiteral(R"({"cwd" : "/a"})")), std::nullopt);
}

TEST(TranscriptLines, Unescape)
{
    const struct {
        const char16_t* in;
        QString out;
    } cases[] = {
        {uR"(a\nb\tc\rd)", QStringLiteral("a\nb\tc\rd")},
        {uR"(\b\f)", QStringLiteral("  ")},
        {uR"(\"\\\/\q)", QStringLiteral("\"\\/q")},
        {uR"(caf\u00e9)", QStringLiteral("café")},
        {uR"(x\u00E9y)", QStringLiteral("xéy")},
        {uR"(ab\u12)", QStringLiteral("ab")},
        {uR"(ab\u12zz rest)", QStringLiteral("ab")},
        {uR"(ab\u+123rest)", QStringLiteral("ab")},
        {uR"(a\ud83d\ude00b)", QStringLiteral("ab")},
        {uR"(end\)", QStringLiteral("end")},
        {u"", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unescape(c.in), c.out) << QString::fromUtf16(c.in).toStdString();
}

TEST(TranscriptLines, CleanPrompt)
{
    const QString long400 = QString(400, u'x');
    // The thumb and its skin tone are two code points and four UTF-16 units, but one character to
    // a reader. The limit of 300 counts such characters: 301 of them, 1204 units, must come back
    // as 300, or 1200 units, with none split.
    const QString emoji = QStringLiteral("👍🏽"); // one grapheme
    QString manyEmoji;
    for (int i = 0; i < 301; ++i)
        manyEmoji += emoji;
    QString expectedEmoji;
    for (int i = 0; i < 300; ++i)
        expectedEmoji += emoji;

    // Closed tag blocks at the front are dropped, and once ordinary words begin later tags stay.
    // Left unclosed, tags such as system-reminder or bash-input leave no prompt, while an unclosed
    // <note> is kept as text. A scheduled-task is unwrapped instead: its body is kept, joined to
    // what follows and cleaned in turn. Something that is not a tag, such as <>x or < x>, is left
    // as it is.
    const struct {
        QString in;
        std::optional<QString> out;
    } cases[] = {
        {QStringLiteral("  Fix the bug \n"), QStringLiteral("Fix the bug")},
        {QStringLiteral(" \n\t "), std::nullopt},
        {QString(), std::nullopt},
        {long400, QString(300, u'x')},
        {manyEmoji, expectedEmoji},
        {QStringLiteral("<command-name>/clear</command-name>"), std::nullopt},
        {QStringLiteral("<command-name>/clear</command-name>\n<command-message>clear</"
                        "command-message>  "),
         std::nullopt},
        {QStringLiteral("<local-command-stdout>output"), std::nullopt},
        {QStringLiteral("<system-reminder>Files changed"), std::nullopt},
        {QStringLiteral("<ide_selection>x"), std::nullopt},
        {QStringLiteral("<bash-input>ls"), std::nullopt},
        {QStringLiteral("<user-prompt-submit-hook>x"), std::nullopt},
        {QStringLiteral("  <note>keep all of this "), QStringLiteral("<note>keep all of this")},
        {QStringLiteral("<a>x</a><b>y</b> words <c>z</c>"), QStringLiteral("words <c>z</c>")},
        {QStringLiteral("<system-reminder>r</system-reminder>Real prompt"),
         QStringLiteral("Real prompt")},
        {QStringLiteral("<scheduled-task name=\"n\">Run checks</scheduled-task> then <x>y</x>"),
         QStringLiteral("Run checks then <x>y</x>")},
        {QStringLiteral("<scheduled-task>\n<command-name>c</command-name>Body</scheduled-task>"),
         QStringLiteral("Body")},
        {QStringLiteral("<scheduled-task>unclosed body"), QStringLiteral("unclosed body")},
        {QStringLiteral("<scheduled-task</scheduled-task> after"), QStringLiteral("after")},
        {QStringLiteral("<scheduled-task"), QStringLiteral("<scheduled-task")},
        {QStringLiteral("<>x"), QStringLiteral("<>x")},
        {QStringLiteral("<ünïcode>a</ünïcode>b"), QStringLiteral("b")},
        {QStringLiteral("< x>"), QStringLiteral("< x>")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanPrompt(c.in), c.out)
            << c.in.left(60).toStdString() << " -> " << show(cleanPrompt(c.in));
}

TEST(TranscriptLines, PromptOfAMessageAndScheduledTrigger)
{
    // parse accepts only objects, so the message is wrapped as a member; that lets a bare string,
    // array or number be tried too. The result is dereferenced unchecked, so the text passed in
    // must be valid JSON.
    const auto message = [](const char* json) {
        return parse(QByteArray(R"({"m":)") + json + "}")->value(QLatin1String("m"));
    };
    EXPECT_EQ(prompt(message(R"({"role":"user","content":" Hi "})")), QStringLiteral("Hi"));
    EXPECT_EQ(prompt(message(R"("Direct")")), QStringLiteral("Direct"));
    // The first part is passed over for its type although it has text, and the second because it
    // cleans away to nothing. The prompt is the first text part that leaves something.
    EXPECT_EQ(
        prompt(message(
            R"({"content":[{"type":"tool_result","text":"no"},{"type":"text","text":"<command-name>x</command-name>"},{"type":"text","text":"Second part"}]})")),
        QStringLiteral("Second part"));
    EXPECT_EQ(prompt(message(R"([{"type":"text","text":"Array"}])")), QStringLiteral("Array"));
    EXPECT_EQ(prompt(message(R"({"content":5})")), std::nullopt);
    EXPECT_EQ(prompt(message(R"({"role":"user"})")), std::nullopt);
    EXPECT_EQ(prompt(message(R"(7)")), std::nullopt);

    // The subkind has to sit inside an origin object. The same word as the origin itself, or in a
    // subkind at the top level, does not count.
    EXPECT_TRUE(isScheduledTrigger(*parse(R"({"origin":{"subkind":"scheduled-trigger"}})")));
    EXPECT_FALSE(isScheduledTrigger(*parse(R"({"origin":{"subkind":"manual"}})")));
    EXPECT_FALSE(isScheduledTrigger(*parse(R"({"origin":"scheduled-trigger"})")));
    EXPECT_FALSE(isScheduledTrigger(*parse(R"({"subkind":"scheduled-trigger"})")));
}

// A prompt of many KB is decoded from its start; whatever lies around where the start ends
// (a tag block closing past it, escapes, characters of several bytes, spaces, marks), the
// prompt is the one the whole content gives.
TEST(TranscriptLines, ALongPromptIsReadFromItsStartAsFromTheWhole)
{
    // The order matters to the picks below: the first ten pieces are ordinary content and the last
    // seven are tags. Adding a piece means adjusting those index ranges.
    const QStringList pieces = {
        QStringLiteral("fix the parser "),
        QStringLiteral("\n"),
        QStringLiteral("\"quoted\" \\path\\ "),
        QStringLiteral("\t"),
        QStringLiteral("é"),
        QStringLiteral("\U0001F600"),
        QStringLiteral("e\u0301"),
        QStringLiteral("\u0301\u0301"),
        QStringLiteral("   "),
        QStringLiteral("\x01"),
        QStringLiteral("<system-reminder>"),
        QStringLiteral("</system-reminder>"),
        QStringLiteral("<scheduled-task name=\"x\">"),
        QStringLiteral("</scheduled-task>"),
        QStringLiteral("<ide_selection>"),
        QStringLiteral("<note>"),
        QStringLiteral("</note>"),
    };
    std::mt19937 random(5);
    // One line object serves all the rounds, so anything left over from an earlier read would show
    // up as a wrong prompt.
    TranscriptLine line;
    for (int round = 0; round < 400; ++round) {
        QString content;
        // Often a tag block first, as Claude Code writes them, its body long.
        if (random() % 2)
            content += pieces[10 + qsizetype(random() % 7)];
        const int length = 2000 + int(random() % 9000);
        // The main piece is never a tag, so tags come in only through the occasional random picks
        // and the opening one.
        const QString& main = pieces[qsizetype(random() % 10)];
        while (content.size() < length) {
            content +=
                random() % 5 == 0 ? pieces[qsizetype(random() % std::size_t(pieces.size()))] : main;
        }
        // A long run of spaces at the end must be trimmed without changing the prompt.
        if (random() % 3 == 0)
            content += QString(int(random() % 5000), u' ');
        const QByteArray bytes =
            QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("user")},
                                      {QStringLiteral("message"),
                                       QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                   {QStringLiteral("content"), content}}}})
                .toJson(QJsonDocument::Compact);
        // The prompt is asked of the line's current content, so the read has to succeed first.
        ASSERT_TRUE(line.read(bytes));
        ASSERT_EQ(prompt(line), cleanPrompt(content)) << round << " " << bytes.left(200).data();
    }
}

namespace {

// The prompt of the value whose bytes begin `rest`, read the long way: every byte up to the
// closing quote decoded, unescaped and cleaned.
std::optional<QString> wholeValuePrompt(QByteArrayView rest)
{
    qsizetype end = 0;
    // A backslash counts together with the byte after it, so an escaped quote does not end the
    // value. If the backslash is the last byte, end passes the size by one, which is why it is
    // clamped before the bytes are taken.
    while (end < rest.size() && rest[end] != '"')
        end += rest[end] == '\\' ? 2 : 1;
    return cleanPrompt(unescape(QString::fromUtf8(rest.first(std::min(end, rest.size())))));
}

// Pieces of a value as a line holds them (escapes written out, raw bytes as they are) that
// make the place a start may end hard to tell.
const std::vector<QByteArray>& valuePieces()
{
    static const std::vector<QByteArray> pieces = {
        "e\xcc\x81",                               // a combining mark
        "\\u0301",                                 // the same, escaped
        "a" + QByteArray("\xcc\x81").repeated(40), // a flood of marks
        "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", // ZWJ family
        "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa",                                         // a flag
        "\\ud83d\\ude00", // an escaped pair, dropped
        "\\u00e9",
        "\xe4\xb8\xad\xe6\x96\x87",
        "\\n",
        "\\r\\n",
        "\\r",
        "\\t",
        "\\\"",
        "\\\\",
        "\\/",
        "\\x",
        "\\u12",   // too short: decoding ends
        "\\uZZZZ", // not hexadecimal: decoding ends
        "\\u001b",
        "\x01",
        "\x7f",
        "\xc2\x85", // NEL
        "\xe2\x80\xae",
        "\xc3",       // a character's first byte alone
        "\xe2\x82",   // a character cut short
        "\xff",       // never UTF-8
        "\x80\x80",   // stray continuation bytes
        "\\\xc3\xa9", // an escaped character beyond ASCII
        "      ",
        "\\n\\n\\n   \\t",
        "\"", // the closing quote
        "<note>",
        "</note>",
        "<system-reminder>",
        "</system-reminder>",
        "<scheduled-task>",
        "</scheduled-task>",
    };
    return pieces;
}

} // namespace

// A cut line's first prompt is decoded from a start of its value. Each piece is put at each
// place around where a start may end, as the 300th or 301st character or after characters
// that clean away: the prompt is the one the whole value gives.
TEST(TranscriptLines, AValuePromptFromItsStartIsTheWholeValuePrompt)
{
    // What comes before the kept characters and leaves none of its own: spaces trimmed off,
    // controls dropped, a tag block dropped whole.
    const auto lead = [](int kind, qsizetype bytes) {
        // Each kind fills exactly the requested number of bytes, or the piece would miss its
        // place. For 725 bytes, kind 1 writes 120 six-byte escapes and 5 spaces, and the tag block
        // holds 712 letters between its 13 bytes of tags.
        switch (kind) {
        case 0:
            return QByteArray(bytes, ' ');
        case 1:
            return QByteArray("\\u0001").repeated(bytes / 6) + QByteArray(bytes % 6, ' ');
        default: {
            QByteArray block = "<note>" + QByteArray(std::max<qsizetype>(0, bytes - 13), 'n');
            return block + "</note>";
        }
        }
    };
    for (const qsizetype boundary : {qsizetype(1024), qsizetype(8192)}) {
        for (const QByteArray& piece : valuePieces()) {
            // The limit is 300 characters, so the piece is either the last one that fits or the
            // first one beyond it. A combining mark on its own joins the letter before it instead,
            // and so still belongs to the 300th.
            for (const int kept : {299, 300}) {
                for (int kind = 0; kind < 3; ++kind) {
                    for (qsizetype shift = 0; shift < 9; ++shift) {
                        // The lead and the kept letters together fill boundary - shift bytes, so
                        // the piece begins there: at byte 1024 for shift 0 and at 1016 for shift
                        // 8. The 600 letters carry the value well past the boundary, and the
                        // member after the closing quote must not leak into the prompt.
                        const QByteArray value = lead(kind, boundary - shift - kept) +
                                                 QByteArray(kept, 'a') + piece +
                                                 QByteArray(600, 'b') + "\",\"uuid\":\"x\"}";
                        ASSERT_EQ(promptOfValue(value), wholeValuePrompt(value))
                            << boundary << " " << piece.toStdString() << " " << kept << " " << kind
                            << " " << shift;
                        // Cut short, as the end of a window cuts it.
                        const QByteArrayView cut = QByteArrayView(value).first(boundary + 4);
                        // Four bytes past the boundary the cut may fall inside the piece. At shift
                        // 0 the eight-byte flag loses its second half, and at shift 2 the family
                        // is cut within its first joiner.
                        ASSERT_EQ(promptOfValue(cut), wholeValuePrompt(cut))
                            << boundary << " " << piece.toStdString() << " " << kind;
                    }
                }
            }
        }
    }
}

// Where the test above places one piece exactly, this one mixes them freely, so that combinations
// nobody listed are met as well.
TEST(TranscriptLines, AValuePromptFromItsStartAgreesOnRandomValues)
{
    const std::vector<QByteArray>& pieces = valuePieces();
    std::mt19937 random(17);
    for (int round = 0; round < 1500; ++round) {
        QByteArray value;
        // Mostly one piece with a few others, and now and then plain words.
        const QByteArray& main = pieces[random() % pieces.size()];
        const qsizetype length = qsizetype(random() % 20000);
        // Six picks in eight repeat the main piece, which gives long runs of one awkward sequence.
        // A length of 0 leaves the value empty, and that is tested too.
        while (value.size() < length) {
            const unsigned pick = random() % 8;
            value += pick == 0   ? pieces[random() % pieces.size()]
                     : pick == 1 ? QByteArray("word ")
                                 : main;
        }
        // Adding one to the size lets the cut keep the whole value as well as nothing, and keeps
        // the remainder defined when the value is empty.
        const QByteArrayView cut =
            QByteArrayView(value).first(qsizetype(random() % (value.size() + 1)));
        ASSERT_EQ(promptOfValue(value), wholeValuePrompt(value)) << round;
        ASSERT_EQ(promptOfValue(cut), wholeValuePrompt(cut)) << round;
    }
}
