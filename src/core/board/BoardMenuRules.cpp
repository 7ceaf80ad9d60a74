/*
 * Matches stored values against menu tags, exactly for the bounce count and with some tolerance
 * for the scale.
 */
#include "core/board/BoardMenuRules.h"

#include <cmath>

namespace purrlot::BoardMenuRules {

bool bounceTicked(int tag, qint64 bounceCount)
{
    return bounceCount == tag;
}

bool sizeTicked(int tag, double scale)
{
    // std::round takes halves away from zero.
    const double percent = std::round(scale * 100);
    // For tag 100, 98 to 102 percent are ticked and 97 is not.
    return std::abs(double(tag) - percent) < 3;
}

double scaleOf(int tag)
{
    return double(tag) / 100;
}

} // namespace purrlot::BoardMenuRules
