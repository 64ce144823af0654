#include "platform/allocator.h"

#include <cstdlib> // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace korva {

void tuneAllocator() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void prefaultForWrite(void* block, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kSmallest = 256 * 1024; // below this, faults cost too little to matter
    if (bytes < kSmallest)
        return;
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = (std::uintptr_t(block) + page - 1) & ~(page - 1);
    const auto end = (std::uintptr_t(block) + bytes) & ~(page - 1);
    if (end <= start)
        return;
    // A block the allocator reused from its heap is mapped in already; walking it again costs.
    unsigned char resident = 0;
    if (mincore(reinterpret_cast<void*>(start), page, &resident) == 0 && (resident & 1))
        return;
    // Huge pages where whole ones fit: a five-hundredth of the page-table work.
    constexpr std::uintptr_t kHuge = 2 * 1024 * 1024;
    const std::uintptr_t hugeStart = (start + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t hugeEnd = end & ~(kHuge - 1);
    if (hugeEnd > hugeStart)
        madvise(reinterpret_cast<void*>(hugeStart), hugeEnd - hugeStart, MADV_HUGEPAGE);
    // An older kernel refuses (EINVAL): the pages then fault in one by one as before.
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace korva
