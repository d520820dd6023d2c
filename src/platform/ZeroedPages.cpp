/*
 * Maps private anonymous memory, which the system hands out zeroed, aligns it to 2 MB and advises
 * huge pages. Later it gives parts back by dropping whole pages. MapZeroedPages returns the
 * aligned block and its rounded size, which UnmapZeroedPages needs; ReleaseZeroedPages zeroes a
 * range inside the block again; TouchPages faults the pages in from the calling thread.
 */
#include "platform/ZeroedPages.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace kv {

namespace {
constexpr std::size_t kHugePage = std::size_t(1) << 21;
} // namespace

void* MapZeroedPages(std::size_t bytes, std::size_t& mapped)
{
    mapped = 0;
    // Keeps the round-up and the extra 2 MB below from wrapping around; zero bytes gives null.
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePage)
        return nullptr;
    const std::size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    // One huge page more than needed, so a 2 MB boundary with size bytes after it lies inside.
    // Example: 3 MB rounds to 4 MB and 6 MB are mapped; a start 1 MB past a boundary loses 1 MB at
    // the head and 1 MB at the tail.
    void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (kHugePage - (aligned - start) > 0)
        munmap(reinterpret_cast<void*>(aligned + size), kHugePage - (aligned - start));
    // Only advice: the result is not checked, and the block still works with small pages.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    mapped = size;
    return reinterpret_cast<void*>(aligned);
}

void UnmapZeroedPages(void* block, std::size_t mapped)
{
    if (block != nullptr && mapped != 0)
        munmap(block, mapped);
}

void ReleaseZeroedPages(void* at, std::size_t bytes)
{
    constexpr uintptr_t kSmallPage = 4096;
    const uintptr_t start = reinterpret_cast<uintptr_t>(at);
    const uintptr_t end = start + bytes;
    const uintptr_t pagesStart = (start + kSmallPage - 1) & ~(kSmallPage - 1);
    const uintptr_t pagesEnd = end & ~(kSmallPage - 1);
    // The range covers no whole small page (say 100 bytes inside one page), so all of it is
    // cleared by hand.
    if (pagesEnd <= pagesStart) {
        std::memset(at, 0, bytes);
        return;
    }
    std::memset(at, 0, pagesStart - start);
    std::memset(reinterpret_cast<void*>(pagesEnd), 0, end - pagesEnd);
    // Private anonymous pages read back as zero after MADV_DONTNEED; if the call fails they are
    // zeroed by hand. Example: 10000 bytes starting 100 past a page start clear 3996 head bytes
    // and 1908 tail bytes and drop the 4096-byte page between.
    if (madvise(reinterpret_cast<void*>(pagesStart), pagesEnd - pagesStart, MADV_DONTNEED) != 0)
        std::memset(reinterpret_cast<void*>(pagesStart), 0, pagesEnd - pagesStart);
}

void TouchPages(void* block, std::size_t bytes)
{
    constexpr std::size_t kSmallPage = 4096;
    // Volatile keeps each store, a zero over a zero, from being dropped as having no effect.
    volatile unsigned char* p = static_cast<unsigned char*>(block);
    for (std::size_t offset = 0; offset < bytes; offset += kSmallPage)
        p[offset] = 0;
}

} // namespace kv
