/*
 * Pins down the short texts shown for a session: its label of title, subtitle and tag, its host
 * badge, its age and the reason it waits. The label tests share one path, in which a row of inputs
 * becomes a session through session(), and expectLabels compares the three parts of its label. The
 * remaining tests run tables of their own, and one of them checks that readTheSame agrees with how
 * ages are displayed.
 */
#include "core/session/SessionLabel.h"

#include "core/session/TrackedSession.h"
#include "support/SessionBuilder.h"

#include <gtest/gtest.h>
#include <limits>

using namespace purrlot;

namespace {

struct LabelRow {
    std::optional<QString> title;
    std::optional<QString> workingDirectory;
    std::optional<std::int32_t> processID;
    SessionLabel expected;
};

// The id is the same in each row, so a label of "SESS" and "ab" shows that neither the title nor
// the folder supplied the name.
Session session(const LabelRow& row)
{
    Session s = test::session(u"sess-ab");
    s.title = row.title;
    s.workingDirectory = row.workingDirectory;
    s.processID = row.processID;
    return s;
}

void expectLabels(const std::vector<LabelRow>& rows)
{
    for (const LabelRow& row : rows) {
        const SessionLabel label = session(row).label();
        // Names the row by its title in a failure message, as the three checks below would
        // otherwise not tell which row they belong to.
        SCOPED_TRACE(row.title.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(label.title, row.expected.title);
        EXPECT_EQ(label.subtitle, row.expected.subtitle);
        EXPECT_EQ(label.tag, row.expected.tag);
    }
}

// Stands for a missing title, folder or process id alike, since nullopt converts to an optional of
// either type.
const std::nullopt_t none = std::nullopt;

} // namespace

// The first word becomes the upper-case title and the rest the subtitle. A two-character ending
// such as "-k9" becomes the tag and wins over a process id: "refactor-db-x7" with process 501 is
// tagged "x7". Without such an ending the process id is the tag, or "0" if there is none.
TEST(SessionLabel, Examples)
{
    expectLabels({
        {QStringLiteral("fix-login-form"), none, none, {"FIX", "login form", "0"}},
        {QStringLiteral("my-task-k9"), none, none, {"MY", "task", "k9"}},
        {QStringLiteral("refactor-db-x7"), none, 501, {"REFACTOR", "db", "x7"}},
        {QStringLiteral("  #123 add tests"), none, 501, {"#123", "add tests", "501"}},
        {QStringLiteral("42_fix_the-thing"), none, none, {"#42", "fix the thing", "0"}},
        {none, QStringLiteral("/Users/me/code/my_app"), 7, {"MY", "app", "7"}},
    });
}

// A blank title counts as missing and the folder's last part is used. An empty folder, however,
// doesn't fall through to the id: it gives "?".
TEST(SessionLabel, FallsBackToFolderThenId)
{
    expectLabels({
        // Neither the folder nor the id goes through the suffix rule.
        {QStringLiteral("   "), none, none, {"SESS", "ab", "0"}},
        {QString(), none, 42, {"SESS", "ab", "42"}},
        {QStringLiteral("\t"), QStringLiteral("/code/web-ui-v2"), none, {"WEB", "ui v2", "0"}},
        {none, QStringLiteral("/code/my_app/"), none, {"MY", "app", "0"}},
        {none, QStringLiteral("/"), none, {"/", "", "0"}},
        {none, QString(), none, {"?", "", "0"}},
    });
}

// The ending must be two lower-case letters or digits, so "K9" and "k9x" stay in the subtitle. Of
// a longer process id the last three digits are shown, 12345 as "345". The ending also needs
// something before its hyphen: "-ab" is a name, while in "--ab" the first hyphen fills that place,
// which leaves "ab" as the tag and no name.
TEST(SessionLabel, SuffixTagAndProcessIdTag)
{
    expectLabels({
        {QStringLiteral("ab-cd"), none, none, {"AB", "", "cd"}},
        {QStringLiteral("my-task-K9"), none, 12345, {"MY", "task K9", "345"}},
        {QStringLiteral("my-task-k9x"), none, -7, {"MY", "task k9x", "-7"}},
        {QStringLiteral("-ab"), none, none, {"AB", "", "0"}}, // no name before the suffix
        {QStringLiteral("--ab"), none, none, {"?", "", "ab"}},
        {QStringLiteral("a-b-c-d9"), none, none, {"A", "b c", "d9"}}, // greedy: last hyphen
    });
}

// Only leading signs are dropped, so "(draft)" keeps its closing bracket. If dots are all there is
// they stay, while hyphens alone give "?". Upper-casing may lengthen a word, as the sharp s turns
// into "SS".
TEST(SessionLabel, LeadingNoiseAndEmptyNames)
{
    expectLabels({
        {QStringLiteral("..."), none, none, {"...", "", "0"}},
        {QStringLiteral("---"), none, none, {"?", "", "0"}},
        {QStringLiteral("** #12 fix"), none, none, {"#12", "fix", "0"}},
        {QStringLiteral("(draft) thing"), none, none, {"DRAFT)", "thing", "0"}},
        {QStringLiteral("\t fix it \t"), none, none, {"FIX", "it", "0"}},
        // A symbol outside the BMP is noise; a letter outside it is kept and upper-cased.
        {QStringLiteral("\U0001F642 party time"), none, none, {"PARTY", "time", "0"}},
        {QStringLiteral("..\U00010428ello"), none, none, {"\U00010400ELLO", "", "0"}},
        {QStringLiteral("\u00b7\u00e9t\u00e9 long"), none, none, {"\u00c9T\u00c9", "long", "0"}},
        {QStringLiteral("stra\u00dfe-x"), none, none, {"STRASSE", "x", "0"}},
        {QStringLiteral("\u2460-task"), none, none, {"\u2460", "task", "0"}}, // a number
    });
}

// One to six leading digits followed by a separator get a "#"; seven digits stay as they are. "7 "
// is trimmed to "7" first, so no separator is left and no "#" is added. In the subtitle a run of
// hyphens becomes one space, but double spaces are kept.
TEST(SessionLabel, IssueNumbers)
{
    expectLabels({
        {QStringLiteral("123456-fix"), none, none, {"#123456", "fix", "0"}},
        {QStringLiteral("1234567-fix"), none, none, {"1234567", "fix", "0"}},
        {QStringLiteral("#7"), none, none, {"#7", "", "0"}},
        {QStringLiteral("#7 "), none, none, {"#7", "", "0"}},
        {QStringLiteral("7 "), none, 3, {"7", "", "3"}}, // trimmed before matching
        {QStringLiteral("12 fix  the--thing_"), none, none, {"#12", "fix  the thing ", "0"}},
        {QStringLiteral("12-fix-ab"), none, none, {"#12", "fix", "ab"}},
        // \d takes any Unicode decimal digit, as ASCII ones.
        {QStringLiteral("\u0664\u0662-fix"), none, none, {"#\u0664\u0662", "fix", "0"}},
        {QStringLiteral("\uff11\uff12 fix"), none, none, {"#\uff11\uff12", "fix", "0"}},
    });
}

// A line break inside the title keeps the "-ab" ending from being taken as the tag, so the process
// id 9 is shown and "ab" goes to the subtitle. In the same way "12 fix" followed by a break gets
// no "#".
TEST(SessionLabel, LineBreaksAreNeitherTrimmedNorMatchedNorSplit)
{
    expectLabels({
        {QStringLiteral("fix\nit-ab"), none, 9, {"FIX\nIT", "ab", "9"}},
        {QStringLiteral("fix\rit-ab"), none, 9, {"FIX\rIT", "ab", "9"}},
        {QStringLiteral("fix\u2028it-ab"), none, 9, {"FIX\u2028IT", "ab", "9"}},
        {QStringLiteral("fix\u0085it-ab"), none, 9, {"FIX\u0085IT", "ab", "9"}},
        {QStringLiteral("fix\fit-ab"), none, 9, {"FIX\fIT", "ab", "9"}},
        {QStringLiteral("12 fix\nthis"), none, none, {"12", "fix\nthis", "0"}},
        {QStringLiteral("fix \n"), none, none, {"FIX", "\n", "0"}},
    });
}

// A folder name comes from another tool's file like a title does: the label shows it
// without controls or bidi overrides, while the path itself stays whole for resuming.
TEST(SessionLabel, AHostileFolderNameIsShownClean)
{
    // In the second row the literal is split after \x07 because a hex escape takes in each hex
    // digit that follows, and the "c" would become part of it.
    expectLabels({
        {none, QStringLiteral("/code/\u202Eexe.txt\n\x1B[2J"), none, {"EXE.TXT", "[2J", "0"}},
        {none,
         QStringLiteral("/code/a\u2066b\x07"
                        "c_d"),
         none,
         {"ABC", "d", "0"}},
    });
}

// The provider is looked at before the host: a claude-cowork session shows "WORK" even in a
// terminal. For claude-code the host decides, and a provider id in other letter case is treated
// the same way.
TEST(SessionLabel, HostBadge)
{
    struct Row {
        const char* provider;
        SessionHost host;
        QString badge;
    } rows[] = {
        {"claude-cowork", SessionHost::terminal, "WORK"},
        {"claude-design", SessionHost::vsCode, "DES"},
        {"claude-chat", SessionHost::desktop, "CHAT"},
        {"claude-code-remote", SessionHost::t3Code, "CODE"},
        {"claude-code", SessionHost::vsCode, "VS"},
        {"claude-code", SessionHost::desktop, "APP"},
        {"claude-code", SessionHost::terminal, "TERM"},
        {"claude-code", SessionHost::t3Code, "T3"},
        {"claude-code", SessionHost::other, QStringLiteral("\u2014")},
        {"Claude-Cowork", SessionHost::terminal, "TERM"}, // exact provider ids only
    };
    for (const Row& row : rows) {
        Session s;
        s.providerID = QString::fromUtf8(row.provider);
        s.host = row.host;
        EXPECT_EQ(s.hostBadge(), row.badge) << row.provider;
    }
}

TEST(SessionLabel, ShortDuration)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Ages are cut down to the largest whole unit, not rounded: 3599.99 is still "59m". Negative
    // zero counts as zero, but the smallest step below zero gives an empty text, as do infinities
    // and NaN.
    struct Row {
        double seconds;
        QString text;
    } rows[] = {
        {0, "0s"},
        {-0.0, "0s"},
        {59.9, "59s"},
        {60, "1m"},
        {119, "1m"},
        {3599.99, "59m"},
        {3600, "1h"},
        {86399, "23h"},
        {86400, "1d"},
        {2 * 86400, "2d"},
        {1e20, "1157407407407407d"},
        {1e300, "9223372036854775807d"}, // beyond 64 bits: the count saturates
        {std::numeric_limits<double>::max(), "9223372036854775807d"},
        {-1, ""},
        {-1e-9, ""},
        {inf, ""},
        {-inf, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(shortDuration(row.seconds), row.text) << row.seconds;
}

// Two looks of a session read the same when their ages show the same, and only when all else
// is alike.
TEST(SessionLabel, ReadTheSameWhereTheAgesShowTheSame)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The ages 5 and 5.9 both show "5s", while 59.9 and 60 show "59s" and "1m". Infinity and -1
    // both show nothing, and 1e300 and 1e301 both reach the largest count. Near 1e20 doubles lie
    // 16384 apart, so the last row adds 4096 whole days, a sum that is exact and changes the
    // count.
    struct Row {
        double a, b;
        bool same;
    } rows[] = {
        {5, 5, true},          {5, 5.9, true},
        {59.9, 60, false},     {60, 119.5, true},
        {119, 120, false},     {3599, 3600, false},
        {3600, 7199, true},    {86399, 86400, false},
        {86400, 172799, true}, {0, -0.0, true},
        {-1, -5, true},        {-1, 0, false},
        {inf, -1, true},       {inf, 1e300, false},
        {1e300, 1e301, true},  {1e20, 1e20 + 86400 * 4096, false},
    };
    TrackedSession look;
    look.session = test::session(QStringLiteral("s1"), SessionStatus::idle);
    look.state = TriageState::done;
    for (const Row& row : rows) {
        TrackedSession a = look;
        TrackedSession b = look;
        a.age = row.a;
        b.age = row.b;
        EXPECT_EQ(readTheSame(a, b), row.same) << row.a << " and " << row.b;
        // Asked both ways round, as the answer must not depend on the order of the two.
        EXPECT_EQ(readTheSame(b, a), row.same) << row.b << " and " << row.a;
        // With another state the answer is no, even in the rows where the ages show the same.
        b.state = TriageState::recent;
        EXPECT_FALSE(readTheSame(a, b)) << row.a << " and " << row.b << ", another state";
    }
}

TEST(SessionLabel, ShortReason)
{
    // Known reasons are matched in exact letter case, and other text passes through unchanged. A
    // missing reason gives "needs you", but one that is present and empty stays empty.
    struct Row {
        std::optional<QString> reason;
        QString text;
    } rows[] = {
        {std::nullopt, "needs you"},
        {QStringLiteral("permission prompt"), "approve?"},
        {QStringLiteral("input needed"), "input?"},
        {QStringLiteral("dialog open"), "dialog"},
        {QStringLiteral("sandbox request"), "sandbox?"},
        {QStringLiteral("worker request"), "worker?"},
        {QStringLiteral("goal proposal"), "goal?"},
        {QStringLiteral("Permission prompt"), "Permission prompt"},
        {QStringLiteral("waiting on CI"), "waiting on CI"},
        {QString(), ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(shortReason(row.reason), row.text);
}
