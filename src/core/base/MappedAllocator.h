#pragma once

#include <cstddef>
#include <new>
#include <sys/mman.h>

namespace purrlot {

// An allocator whose large blocks are mappings of their own, handed back whole when freed,
// whatever the heap's mapping threshold (HeapPolicy keeps blocks of up to a few MiB in the
// heap). For arrays made anew many times a second, each replacing the one before, while other
// work fills the heap with what it keeps: from the heap, each such array leaves room among
// the kept blocks that stays resident after the last one goes.
template <typename T> struct MappedAllocator {
    using value_type = T;
    // Smaller blocks come from the heap: a mapping costs a system call and its pages' faults.
    static constexpr std::size_t mappedFrom = 256 * 1024;

    MappedAllocator() = default;
    template <typename U> MappedAllocator(const MappedAllocator<U>&) {}

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < mappedFrom)
            return static_cast<T*>(::operator new(bytes));
        void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (room == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(room);
    }
    void deallocate(T* at, std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < mappedFrom)
            ::operator delete(at);
        else
            munmap(at, bytes);
    }

    template <typename U> bool operator==(const MappedAllocator<U>&) const { return true; }
};

} // namespace purrlot
