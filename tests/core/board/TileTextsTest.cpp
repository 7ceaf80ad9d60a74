/*
 * Checks the strings shown on a tile and in its tooltip. The item helper builds a tracked session
 * with fixed names, and the tests vary state, age and reason. tileTexts also takes the user's name
 * for the session, while tileTooltip works from the tracked session alone.
 */
#include "core/board/TileTexts.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// The title's ending, "k9", is what the tag test expects to find.
TrackedSession item(TriageState state, double age, std::optional<QString> reason = std::nullopt)
{
    TrackedSession t;
    t.session.providerID = QStringLiteral("claude-code");
    t.session.id = QStringLiteral("abc");
    t.session.title = QStringLiteral("fix-login-k9");
    t.session.host = SessionHost::terminal;
    t.state = state;
    t.age = age;
    t.reason = std::move(reason);
    return t;
}

} // namespace

TEST(TileTexts, ABlockedTileSaysWhyItWaitsInsteadOfItsSubtitle)
{
    const CustomName name{QStringLiteral("Login"), QStringLiteral("my own line")};
    struct Row {
        TriageState state;
        std::optional<QString> reason;
        const char* subtitle;
    };
    // The reason counts only while blocked: the done row carries the same permission prompt and
    // still shows the user's line.
    const Row rows[] = {
        {TriageState::blocked, QStringLiteral("permission prompt"), "approve?"},
        {TriageState::blocked, std::nullopt, "needs you"},
        {TriageState::done, QStringLiteral("permission prompt"), "my own line"},
        {TriageState::working, std::nullopt, "my own line"},
        {TriageState::stale, std::nullopt, "my own line"},
    };
    for (const Row& row : rows) {
        const TileTexts texts = tileTexts(item(row.state, 125, row.reason), name);
        EXPECT_EQ(texts.title, QStringLiteral("Login"));
        EXPECT_EQ(texts.subtitle, QString::fromUtf8(row.subtitle))
            << toString(row.state).toStdString();
    }
    // Outside blocked, a name without a subtitle leaves that line empty; nothing stands in for it.
    EXPECT_EQ(
        tileTexts(item(TriageState::done, 1, {}), CustomName{QStringLiteral("A"), {}}).subtitle,
        QString());
}

TEST(TileTexts, AgeTagAndBadge)
{
    const TileTexts texts = tileTexts(item(TriageState::done, 3600, {}), CustomName{});
    EXPECT_EQ(texts.age, QStringLiteral("1h"));
    EXPECT_EQ(texts.tag, QStringLiteral("k9"));
    EXPECT_EQ(texts.hostBadge, QStringLiteral("TERM"));
    // A negative age gives no text at all, not "-1s".
    EXPECT_EQ(tileTexts(item(TriageState::done, -1, {}), CustomName{}).age, QString());
}

TEST(TileTexts, TooltipHasThreeLines)
{
    TrackedSession t = item(TriageState::done, 125);
    t.session.title = QStringLiteral("Fix login");
    t.session.workingDirectory = QStringLiteral("/tmp/x");
    // Ages are cut to whole units: 125 seconds is 2 minutes and 5 seconds, shown as 2m.
    EXPECT_EQ(tileTooltip(t), QString::fromUtf8("Fix login\nready \u00B7 2m\n/tmp/x"));

    // Without a title the id takes its place. Without a folder the third line is empty but its
    // line break stays. At 59 the age is still counted in seconds.
    t.session.title.reset();
    t.session.workingDirectory.reset();
    t.state = TriageState::blocked;
    t.age = 59;
    EXPECT_EQ(tileTooltip(t), QString::fromUtf8("abc\nneeds you \u00B7 59s\n"));

    t.state = TriageState::stale;
    t.age = 86400 * 6;
    EXPECT_EQ(tileTooltip(t), QString::fromUtf8("abc\nidle \u00B7 6d\n"));

    // A folder named by someone else adds no line and turns nothing around.
    t.session.workingDirectory = QStringLiteral("/tmp/\u202Eexe.txt\n\x1B[2J");
    // The right-to-left override disappears, and the newline and escape character together leave
    // one space, so the tooltip keeps its three lines.
    EXPECT_EQ(tileTooltip(t), QString::fromUtf8("abc\nidle \u00B7 6d\n/tmp/exe.txt [2J"));
}
