#include "platform/heap.h"

// Any C library header tells whether the library is glibc.
#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// About what the list of a million notes takes.
const std::size_t kListRoom = std::size_t(256) << 20;
const std::uintptr_t kLargePage = std::uintptr_t(2) << 20;

// Asks for large pages for the whole large pages between two addresses.
void adviseLargePagesBetween(std::uintptr_t from, std::uintptr_t to) {
    const auto start = (from + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = to & ~(kLargePage - 1);
    // An address made from a number costs the optimizer nothing here: madvise only names it.
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, // NOLINT(performance-no-int-to-ptr)
                MADV_HUGEPAGE);
}

// Grows the heap by kListRoom now and asks for large pages for that room. The room is only
// address space until it is used, and the heap keeps it, as it keeps freed memory.
void reserveRoomWithLargePages() {
    // A block the heap has no free room for makes it grow by the block and the top pad.
    mallopt(M_TOP_PAD, int(kListRoom));
    void* block = std::malloc(std::size_t(1) << 20);
    if (!block)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    adviseLargePagesBetween(start, reinterpret_cast<std::uintptr_t>(sbrk(0)));
    mallopt(M_TOP_PAD, 64 << 20);
}
} // namespace

void tuneHeap() {
    mallopt(M_TRIM_THRESHOLD, int(kListRoom));
    // The array of a million rows comes from the heap too, so that it is kept as well.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    reserveRoomWithLargePages();
}

void adviseLargePages(const void* block, std::size_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    adviseLargePagesBetween(start, start + size);
}
#else
void tuneHeap() {}

void adviseLargePages(const void*, std::size_t) {}
#endif
