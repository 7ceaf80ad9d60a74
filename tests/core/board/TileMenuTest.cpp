/*
 * Checks which entries TileMenu::items offers for a session, and in what order, given the user's
 * names, pins and highlights. The first test compares the visible texts, the second the actions
 * behind them. Both compare whole lists, so an added, dropped or moved entry fails.
 */
#include "core/board/TileMenu.h"

#include "support/SessionBuilder.h"

#include <gtest/gtest.h>

namespace purrlot {
namespace {

using TileMenu::Action;

// Entries that divide the menu have no action and stay in the list as nullopt, so their places are
// compared too.
std::vector<std::optional<Action>> actions(const std::vector<TileMenu::Item>& items)
{
    std::vector<std::optional<Action>> list;
    for (const TileMenu::Item& item : items)
        list.push_back(item.action);
    return list;
}

TEST(TileMenu, APlainSessionWithoutFolder)
{
    // With no working directory the list ends at Hide; a session with a folder gets hideProject
    // after it.
    const Session s = test::session(QStringLiteral("a"), SessionStatus::idle);
    const std::vector<TileMenu::Item> items = TileMenu::items(s, {}, {}, {});
    QStringList texts;
    for (const TileMenu::Item& item : items)
        texts << item.text;
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("Rename…"), QStringLiteral("Pin Here"),
                           QStringLiteral("Highlight"), QString(), QStringLiteral("Reveal Window"),
                           QStringLiteral("Doz Ava"), QString(), QStringLiteral("Hide")}));
}

TEST(TileMenu, ItemsFollowTheSessionsNamesPinsHighlightsAndFolder)
{
    Session s = test::session(QStringLiteral("a"), SessionStatus::idle);
    s.workingDirectory = QStringLiteral("/work/x");
    Nicknames own;
    own.set(CustomName{QStringLiteral("Mine"), {}}, s);
    Nicknames project;
    // Project names are looked up by folder, so this key must equal the session's
    // workingDirectory.
    project.names.insert(QStringLiteral("/work/x"), CustomName{QStringLiteral("Project"), {}});
    Pins pins;
    pins.pin(s, 3);
    Highlights highlights;
    highlights.highlight(s);

    // Compared with the plain list below, a name adds useOriginalName, a pin turns pinHere into
    // unpin, and a highlight turns highlight into removeHighlight.
    const std::vector<std::optional<Action>> full = {
        Action::rename, Action::useOriginalName, Action::unpin,     Action::removeHighlight,
        std::nullopt,   Action::revealWindow,    Action::nagToggle, std::nullopt,
        Action::hide,   Action::hideProject};
    EXPECT_EQ(actions(TileMenu::items(s, own, pins, highlights)), full);
    // A project's name alone offers the original name too.
    EXPECT_EQ(actions(TileMenu::items(s, project, pins, highlights)), full);

    const std::vector<std::optional<Action>> plain = {
        Action::rename, Action::pinHere,      Action::highlight,
        std::nullopt,   Action::revealWindow, Action::nagToggle,
        std::nullopt,   Action::hide,         Action::hideProject};
    EXPECT_EQ(actions(TileMenu::items(s, {}, {}, {})), plain);
}

} // namespace
} // namespace purrlot
