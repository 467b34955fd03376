#pragma once
// Memory for large tables that are filled at once: where the platform can, it
// comes in huge pages, so that filling it takes a few page faults, not one per
// 4 KiB.

#include <cstddef>
#include <new>

namespace tolvirak {

// At least size bytes, aligned for any object; throws std::bad_alloc.
void* allocateLarge(std::size_t size);
void freeLarge(void* memory, std::size_t size) noexcept;

template <class T> struct TlargeAllocator {
    using value_type = T;

    TlargeAllocator() = default;
    template <class U> TlargeAllocator(const TlargeAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(allocateLarge(count * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t count) noexcept { freeLarge(memory, count * sizeof(T)); }

    template <class U> bool operator==(const TlargeAllocator<U>&) const noexcept { return true; }
};

} // namespace tolvirak
