#pragma once

#include "core/marks/Highlights.h"
#include "core/marks/Nicknames.h"
#include "core/marks/Pins.h"
#include "core/session/Session.h"

#include <QString>
#include <optional>
#include <vector>

namespace purrlot {

// The context menu of one tile, as data: which items it shows for the tile's session and in
// what order. The board turns each action into the model's operation on that session.
namespace TileMenu {

enum class Action {
    rename,
    useOriginalName,
    unpin,
    pinHere,
    removeHighlight,
    highlight,
    revealWindow,
    nagToggle,
    hide,
    hideProject,
};

struct Item {
    std::optional<Action> action; // none: a separator
    QString text;

    bool operator==(const Item&) const = default;
};

// "Use Original Name" only when the user named the session or its project; "Unpin" or
// "Pin Here", "Remove Highlight" or "Highlight" by the session's state; "Hide Everything in
// This Project" only for a session with a folder.
std::vector<Item> items(const Session& session, const Nicknames& names, const Pins& pins,
                        const Highlights& highlights);

} // namespace TileMenu

} // namespace purrlot
