#include "core/base/HeapPolicy.h"

#include <cstddef> // says whether the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace purrlot::HeapPolicy {

void keepFreedMemory()
{
#if defined(__GLIBC__)
    // Blocks up to 4 MiB come from the heap rather than from a mapping of their own that
    // is unmapped on release; the heap grows by 16 MiB at a time and its free top is handed
    // back only past 32 MiB.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
#endif
}

void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace purrlot::HeapPolicy
