#include "claudecode/T3Code.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(T3Code, OwnRuns)
{
    const QString home = QStringLiteral("/home/u");
    const std::optional<QString> t3 = QStringLiteral("t3-code");
    const std::optional<QString> cli = QStringLiteral("cli");
    const std::optional<QString> none;
    const auto path = [](const char* p) { return std::optional<QString>(QString::fromUtf8(p)); };
    const struct {
        std::optional<QString> entrypoint, name, folder;
        bool own;
    } cases[] = {
        {cli, QStringLiteral("t3code-claude-title-abc"), none, true},
        {t3, none, none, false},
        {cli, none, path("/tmp/t3code-claude-title-x1"), true},
        {cli, none, path("/tmp/t3code-claude-title-x1/"), true},
        {none, none, path("/tmp/t3code-claude-title-x1/sub"), false},
        {cli, none, path("/home/u/.t3"), false},
        {none, none, path("/home/u/.t3/worktrees/a"), false},
        {t3, none, path("/home/u/.t3"), true},
        {t3, none, path("/home/u/.t3/worktrees/a"), true},
        {t3, none, path("/home/u/.t3x"), false},
        {t3, none, path("/home/u/projects/app"), false},
        {QStringLiteral("T3-code"), none, path("/home/u/.t3"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(T3Code::isOwnRun(c.entrypoint, c.name, c.folder, home), c.own)
            << c.entrypoint.value_or(QString()).toStdString() << " "
            << c.folder.value_or(QString()).toStdString();
    EXPECT_TRUE(T3Code::isOwnRun(t3, none, path("/home/u/.t3/a"), QStringLiteral("/home/u/")));
}
