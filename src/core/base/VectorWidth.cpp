/*
 * Picks the widest vector instructions the processor offers and keeps the choice in one atomic
 * that `current()` reads. The choice is made during static initialization; a Forced object
 * overwrites it and puts the earlier value back when destroyed.
 */
#include "core/base/VectorWidth.h"

namespace purrlot::VectorWidths {

VectorWidth widest()
{
#if defined(__x86_64__)
    // Answers correctly even when asked from a static initializer.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        return VectorWidth::avx512;
    if (__builtin_cpu_supports("avx2"))
        return VectorWidth::avx2;
#endif
#if defined(__SSE2__)
    return VectorWidth::sse2;
#else
    return VectorWidth::scalar;
#endif
}

namespace detail {
std::atomic<VectorWidth> chosen{widest()};
} // namespace detail

std::vector<VectorWidth> supported()
{
    std::vector<VectorWidth> widths;
    for (VectorWidth width :
         {VectorWidth::scalar, VectorWidth::sse2, VectorWidth::avx2, VectorWidth::avx512}) {
        // Relies on the enumerators running from narrowest to widest: where widest() is avx2,
        // scalar, sse2 and avx2 are kept.
        if (width <= widest())
            widths.push_back(width);
    }
    return widths;
}

const char* toString(VectorWidth width)
{
    switch (width) {
    case VectorWidth::scalar:
        return "scalar";
    case VectorWidth::sse2:
        return "sse2";
    case VectorWidth::avx2:
        return "avx2";
    case VectorWidth::avx512:
        return "avx512";
    }
    return "scalar";
}

Forced::Forced(VectorWidth width) : m_before(current())
{
    // A width beyond the processor's is cut to its widest: avx512 on an AVX2 machine stores avx2.
    detail::chosen.store(width <= widest() ? width : widest(), std::memory_order_relaxed);
}

Forced::~Forced()
{
    detail::chosen.store(m_before, std::memory_order_relaxed);
}

} // namespace purrlot::VectorWidths
