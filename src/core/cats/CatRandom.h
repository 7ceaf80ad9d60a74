#pragma once

#include <QtGlobal>
#include <random>

namespace purrlot {

// The cats' dice: when the next blink and tail swish come. Seeded from the system unless a
// seed is given, so that tests can replay a cat's idle life.
class CatRandom {
public:
    CatRandom();
    explicit CatRandom(quint64 seed);

    // A value from `low` up to (not including) `high`; `low` when the range is empty.
    double uniform(double low, double high);

private:
    std::mt19937_64 m_engine;
};

} // namespace purrlot
