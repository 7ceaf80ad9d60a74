/*
 * Decides by scale and tile flags which parts show; later flags build on earlier ones, so the
 * order of assignments matters. At scale 0.55 an unrenamed tile has title and age, but no header
 * or subtitle.
 */
#include "core/board/TileElements.h"

namespace purrlot {

TileElements tileElements(const TileInputs& tile)
{
    const double s = tile.scale;
    TileElements shown;
    shown.fullLayout = s >= 0.3 || tile.isRenaming;
    shown.header = shown.fullLayout && s >= 0.62;
    shown.tag = shown.header && tile.showsTag;
    shown.title = shown.fullLayout && !tile.isRenaming;
    shown.subtitle = shown.title && s >= 0.75;
    shown.renameFields = tile.isRenaming;
    shown.age = shown.fullLayout && !tile.isRenaming && s >= 0.5;
    shown.pinMark = tile.isPinned && s >= 0.45;
    shown.highlightGlow = tile.isHighlighted;
    shown.dragLift = tile.isDragged();
    return shown;
}

} // namespace purrlot
