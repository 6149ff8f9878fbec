#include "MemoryAdvice.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryAdvice {

namespace {
constexpr std::size_t worthIt = 8 * 1024 * 1024;
} // namespace

void preferHugePages(const void* mallocBlock) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (mallocBlock == nullptr) {
        return;
    }
    const std::size_t usable = ::malloc_usable_size(const_cast<void*>(mallocBlock));
    if (usable < worthIt) {
        return;
    }
    // A block that glibc mapped on its own starts two words after the start of its mapping
    // and ends with it; anything else (a block in the heap) fails this test.
    const std::size_t header = 2 * sizeof(std::size_t);
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mallocBlock) - header;
    const std::size_t length = usable + header;
    if (page == 0 || start % page != 0 || length % page != 0) {
        return;
    }
    ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
#else
    (void)mallocBlock;
#endif
}

} // namespace MemoryAdvice
