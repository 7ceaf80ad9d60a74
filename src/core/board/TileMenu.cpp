/*
 * Builds a tile's context menu as a flat list in display order, choosing the entries that vary
 * from the session's marks and folder, all of which it only reads.
 */
#include "core/board/TileMenu.h"

namespace purrlot::TileMenu {

std::vector<Item> items(const Session& session, const Nicknames& names, const Pins& pins,
                        const Highlights& highlights)
{
    std::vector<Item> items;
    auto add = [&items](Action action, const char* text) {
        items.push_back({action, QString::fromUtf8(text)});
    };
    // A separator carries no action, so code that handles a chosen item must check for one first.
    auto separator = [&items] { items.push_back({std::nullopt, QString()}); };

    add(Action::rename, "Rename…");
    // A project's nickname is enough, so the entry can appear for a session without a name of its
    // own.
    if (names.ownName(session) || names.projectName(session))
        add(Action::useOriginalName, "Use Original Name");
    if (pins.isPinned(session))
        add(Action::unpin, "Unpin");
    else
        add(Action::pinHere, "Pin Here");
    if (highlights.contains(session))
        add(Action::removeHighlight, "Remove Highlight");
    else
        add(Action::highlight, "Highlight");
    separator();
    add(Action::revealWindow, "Reveal Window");
    add(Action::nagToggle, "Doz Ava");
    separator();
    add(Action::hide, "Hide");
    if (session.workingDirectory)
        add(Action::hideProject, "Hide Everything in This Project");
    return items;
}

} // namespace purrlot::TileMenu
