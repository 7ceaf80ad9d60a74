#include "core/base/PageBuffer.h"

#include <cstdlib>
#include <sys/mman.h>
#include <utility>

namespace purrlot {

namespace {

// The size of a huge page on the machines we run on; a smaller buffer is left to the
// allocator as it is.
constexpr std::size_t hugePage = 2 * 1024 * 1024;

} // namespace

PageBuffer::PageBuffer(std::size_t capacity)
{
    if (capacity == 0)
        return;
    if (capacity < hugePage / 2) {
        m_data = static_cast<char*>(std::malloc(capacity));
    } else {
        capacity = (capacity + hugePage - 1) / hugePage * hugePage;
        m_data = static_cast<char*>(std::aligned_alloc(hugePage, capacity));
        // Only a hint: where huge pages are off, the memory works the same in small ones.
        if (m_data)
            ::madvise(m_data, capacity, MADV_HUGEPAGE);
    }
    m_capacity = m_data ? capacity : 0;
}

PageBuffer::~PageBuffer()
{
    std::free(m_data);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_capacity(std::exchange(other.m_capacity, 0))
{
}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept
{
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

} // namespace purrlot
