/*
 * Keeps the renaming flag, the focused field and the draft in step, so that the ending that comes
 * first clears the flag and a later commit returns nothing.
 */
#include "core/board/TileRename.h"

namespace purrlot {

void TileRename::start(const CustomName& shown)
{
    m_renaming = true;
    m_draft = shown;
    m_focused = Line::title;
}

void TileRename::edit(Line line, const QString& text)
{
    if (line == Line::title)
        m_draft.title = text;
    else
        m_draft.subtitle = text;
}

std::optional<CustomName> TileRename::commit()
{
    if (!m_renaming)
        return std::nullopt;
    m_renaming = false;
    m_focused.reset();
    return m_draft;
}

void TileRename::cancel(const CustomName& shown)
{
    m_renaming = false;
    m_focused.reset();
    m_draft = shown;
}

std::optional<CustomName> TileRename::commitIfAbandoned()
{
    // A focused field means the user only moved between the two.
    if (!m_renaming || m_focused)
        return std::nullopt;
    return commit();
}

} // namespace purrlot
