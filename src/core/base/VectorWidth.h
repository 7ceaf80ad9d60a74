#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace purrlot {

// How many bytes at a time the byte scans compare. Every scan has a plain path, a byte at a
// time, that each wider one must agree with to the place.
enum class VectorWidth : std::uint8_t { scalar, sse2, avx2, avx512 };

namespace VectorWidths {

namespace detail {
extern std::atomic<VectorWidth> chosen;
} // namespace detail

// The width the scans use: the widest this processor runs, asked once; a test may narrow it.
inline VectorWidth current()
{
    return detail::chosen.load(std::memory_order_relaxed);
}

// The widest this processor runs.
VectorWidth widest();

// Every width this processor runs, narrowest first.
std::vector<VectorWidth> supported();

const char* toString(VectorWidth width);

// For tests: the scans use `width` (one the processor runs) while this object lives.
class Forced {
public:
    explicit Forced(VectorWidth width);
    ~Forced();
    Forced(const Forced&) = delete;
    Forced& operator=(const Forced&) = delete;

private:
    VectorWidth m_before;
};

} // namespace VectorWidths

} // namespace purrlot
