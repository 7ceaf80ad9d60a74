#pragma once

#include "core/marks/Nicknames.h"

#include <optional>

namespace purrlot {

// The two-line name editor inside a tile. The board says when a rename starts; the editor
// ends it in one of three ways: Return commits, Escape cancels, and focus that leaves both
// fields commits what was typed. Whatever way comes first wins; the others do nothing.
class TileRename {
public:
    enum class Line { title, subtitle };

    bool isRenaming() const { return m_renaming; }
    std::optional<Line> focused() const { return m_focused; }
    const CustomName& draft() const { return m_draft; }

    // The board started a rename of a tile showing `shown`: edit a copy of it, title first.
    void start(const CustomName& shown);
    // The user typed, or moved between the fields.
    void edit(Line line, const QString& text);
    void focus(std::optional<Line> line) { m_focused = line; }

    // Return: the name to store, once; none when the rename had already ended.
    std::optional<CustomName> commit();
    // Escape: back to the shown name, nothing stored.
    void cancel(const CustomName& shown);
    // Checked a moment after the focus left a field: still renaming with no field focused
    // means the user went elsewhere, and the draft is kept.
    std::optional<CustomName> commitIfAbandoned();

private:
    bool m_renaming = false;
    std::optional<Line> m_focused;
    CustomName m_draft;
};

} // namespace purrlot
