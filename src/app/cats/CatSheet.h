#pragma once

namespace purrlot {

// The developer's image exports of the cats, asked for through the environment at start-up
// (PURRLOT_CAT_SHEET, PURRLOT_CAT_SPRITES, PURRLOT_CAT_PORTRAITS). Each returns at once when
// its variable is not set; when it is set, the export ends the process.
namespace CatSheet {

void writeIfAsked();
void writeSpritesIfAsked();
void writePortraitsIfAsked();

} // namespace CatSheet

} // namespace purrlot
