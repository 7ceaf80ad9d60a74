#include "app/cats/CatSheet.h"

#include <cstdio>
#include <cstdlib>

namespace purrlot::CatSheet {

namespace {

// The cats are not drawn by this build yet; an export asked for must not quietly start the
// program instead, so it ends with a message and a failing status.
void refuseIfAsked(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value)
        return;
    std::fprintf(stderr, "purrlot: %s is set, but this build has no cat drawing to export\n",
                 variable);
    std::exit(1);
}

} // namespace

void writeIfAsked()
{
    refuseIfAsked("PURRLOT_CAT_SHEET");
}

void writeSpritesIfAsked()
{
    refuseIfAsked("PURRLOT_CAT_SPRITES");
}

void writePortraitsIfAsked()
{
    refuseIfAsked("PURRLOT_CAT_PORTRAITS");
}

} // namespace purrlot::CatSheet
