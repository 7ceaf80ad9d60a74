#pragma once

#include <cstddef>

namespace purrlot {

// A block of memory for large reads, laid out so the system may back it with huge pages: a
// read that fills a megabyte then walks one page table entry instead of hundreds, and so do
// the passes over it. Move-only; the bytes are not initialised.
class PageBuffer {
public:
    PageBuffer() = default;
    // At least `capacity` bytes; empty when the memory cannot be had.
    explicit PageBuffer(std::size_t capacity);
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    char* data() const { return m_data; }
    std::size_t capacity() const { return m_capacity; }

private:
    char* m_data = nullptr;
    std::size_t m_capacity = 0;
};

} // namespace purrlot
