// Large tables on Windows: huge pages need a privilege that users lack, so
// these come from the heap.
#include "platform/files/largeAllocationU.h"

#include <cstdlib>

namespace tolvirak {

void* allocateLarge(std::size_t size) {
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void freeLarge(void* memory, std::size_t) noexcept {
    std::free(memory);
}

} // namespace tolvirak
