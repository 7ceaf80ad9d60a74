/*
 * Seeds one Mersenne Twister engine and draws from it; an empty, reversed or NaN range gives `low`
 * without a draw.
 */
#include "core/cats/CatRandom.h"

namespace purrlot {

CatRandom::CatRandom() : m_engine(std::random_device{}()) {}

CatRandom::CatRandom(quint64 seed) : m_engine(seed) {}

double CatRandom::uniform(double low, double high)
{
    if (!(high > low))
        return low;
    return std::uniform_real_distribution<double>(low, high)(m_engine);
}

} // namespace purrlot
