// Large tables in transparent huge pages where the kernel offers them.
#include "platform/files/largeAllocationU.h"

#include <cstdlib>
#include <sys/mman.h>

namespace tolvirak {
namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;

} // namespace

void* allocateLarge(std::size_t size) {
    if (size < hugePage) {
        if (void* memory = std::malloc(size == 0 ? 1 : size)) {
            return memory;
        }
        throw std::bad_alloc();
    }
    // Whole huge pages on a huge-page boundary, so the kernel can back them so.
    const std::size_t rounded = (size + hugePage - 1) / hugePage * hugePage;
    void* memory = std::aligned_alloc(hugePage, rounded);
    if (!memory) {
        throw std::bad_alloc();
    }
#ifdef MADV_HUGEPAGE
    ::madvise(memory, rounded, MADV_HUGEPAGE); // advice only: a refusal changes nothing
#endif
    return memory;
}

void freeLarge(void* memory, std::size_t) noexcept {
    std::free(memory);
}

} // namespace tolvirak
