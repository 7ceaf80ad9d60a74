/*
 * Numbers searches as they start and lets results through only in rising order: after 3, 2 is
 * refused.
 */
#include "core/search/SearchRunOrder.h"

namespace purrlot {

int SearchRunOrder::start(bool fromKeystroke)
{
    ++started;
    if (fromKeystroke)
        newestKeystroke = started;
    return started;
}

bool SearchRunOrder::finish(int number, bool answersTheField)
{
    if (!answersTheField || number <= shown)
        return false;
    shown = number;
    return true;
}

} // namespace purrlot
