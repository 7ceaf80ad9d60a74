#include "core/search/SearchEntryCache.h"

namespace purrlot {

bool SearchEntryCache::Kept::matches(const Parts& parts) const
{
    // The cheap and most changeable parts first.
    if (mark != parts.mark || isHidden != parts.isHidden || folderExists != parts.folderExists ||
        tile.has_value() != (parts.tile != nullptr))
        return false;
    if (ownName != parts.ownName || projectName != parts.projectName)
        return false;
    if (tile && !(*tile == *parts.tile))
        return false;
    return row == *parts.row;
}

void SearchEntryCache::end()
{
    m_kept.removeIf([this](QHash<QString, std::shared_ptr<Kept>>::iterator it) {
        return it.value()->round != m_round;
    });
}

void SearchEntryCache::clear()
{
    m_kept.clear();
    m_kept.squeeze();
}

} // namespace purrlot
